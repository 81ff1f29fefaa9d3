#pragma once
// The registry of the workspace's data nodes, by handle and optionally by name.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/data/ordered_set.h"

class DataType;
class Datum;
class MvName;

class QEM_API DataSetManager : public OrderedSet {
 public:
  DataSetManager() = default;
  ~DataSetManager() override;
  // The node's handle; kNoHandle for null or a refused node.
  ULONG Add(Datum* datum, MvName* name = nullptr);
  // A new savable, unnamed node over the data, registered under the name.
  ULONG Create(DataType* data, MvName* name);
  Datum* Get(ULONG handle) const;
  Datum* Get(Datum* datum) const;
  // Recursive removes every descendant first. Answers the node when it is still alive.
  Datum* Remove(Datum* datum, bool recursive);
  Datum* Remove(ULONG handle) { return Remove(Get(handle), false); }
  Datum* Remove() { return Remove(static_cast<Datum*>(Current()), false); }
  Datum* Begin(bool byName = false);
  Datum* Next();
  Datum* Current() const;
  Datum* SetCurrent(Datum* datum);
  Datum* Find(const char* name) const;
  ULONG GetHandle() const;
  // Lets every node forget its children, then empties the set.
  void Reset() override;
};
