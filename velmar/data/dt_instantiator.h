#pragma once
// Makes velmar's own leaf values from the entries of a packed tree. The function lives in the
// velmar namespace because the bare name is the instantiator's pointer type.
#include "platform/kernel/types.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

namespace velmar {

// The node (count 0) for the entry whose type id typeField points at: a Vector (2), Matrix (3),
// DataBitmap (15), MvName (28) or DataValueType (36) restored from block, or an empty DataSet
// (29). Null for any other type, and null for a leaf whose block is refused (the leaf declares
// why, and the tree holding it is refused whole): a damaged block never yields a half-read value.
VELMAR_API DataType* DT_Instantiator(const unsigned char* typeField, BoundedReader& block);

// As DT_Instantiator; refused tells a type it makes whose block was refused apart from a type it
// does not make.
VELMAR_API DataType* InstantiateLeaf(const unsigned char* typeField, BoundedReader& block, bool& refused);

}  // namespace velmar
