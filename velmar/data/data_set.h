#pragma once
// A named node whose children are named values: the root of a packed tree read back whole. It
// has no archive block of its own.
#include "platform/kernel/types.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

class VELMAR_API DataSet : public DataType {
 public:
  explicit DataSet(const char* name = nullptr);
  // Reads a packed tree of size bytes: the set takes the root entry's name and the nodes below
  // it. A block that breaks the format, or a leaf whose block is refused, leaves an empty,
  // unnamed set with the error declared: never part of a tree.
  DataSet(const unsigned char* packed, ULONG size);
  // The instantiator's form: an empty unnamed set; both arguments are ignored.
  DataSet(const unsigned char* typeField, BoundedReader& block);

  // The value area of the first DataValueType of that name anywhere below the set, depth first;
  // nodes of other types that carry the name are passed over. Null when there is none.
  void* GetValue(const char* name);
};
