#include "velmar/data/dt_instantiator.h"

#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_set.h"
#include "velmar/data/data_value_type.h"
#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace velmar {

namespace {

// Out of memory or a damaged block: the leaf is not made, and the tree that holds it is refused.
DataType* refuse(bool& refused) {
  refused = true;
  DataType::RefuseNodeBlock();
  return nullptr;
}

// The leaf's own constructors from a block drop the restore's answer, so the leaf is made empty
// and restored here, where a refusal can still be seen.
DataType* restored(DataType* leaf, BoundedReader& block, bool& refused) {
  if (NoMemoryFor(leaf, "InstantiateLeaf")) return refuse(refused);
  if (leaf->Restore(block)) return leaf;
  delete leaf;
  return refuse(refused);
}

}  // namespace

DataType* InstantiateLeaf(const unsigned char* typeField, BoundedReader& block, bool& refused) {
  refused = false;
  uint32_t type = 0;
  BoundedReader field(typeField, typeField ? 4 : 0);
  if (!field.ReadU32(type)) return nullptr;
  switch (type) {
    case DT_Vector:
      return restored(new Vector(), block, refused);
    case DT_Matrix:
      return restored(new Matrix(true), block, refused);
    case DT_BitMap:
      return restored(new DataBitmap(), block, refused);
    case DT_MvName:
      return restored(new MvName(), block, refused);
    case DT_DataValueType:
      return restored(new DataValueType(ULONG(0)), block, refused);
    case DT_DataSet:
      return restored(new DataSet(typeField, block), block, refused);
    default:
      return nullptr;
  }
}

DataType* DT_Instantiator(const unsigned char* typeField, BoundedReader& block) {
  bool refused;
  return InstantiateLeaf(typeField, block, refused);
}

}  // namespace velmar
