/*
 * Reads a packed tree into a set through DataType::Unzip and looks values up by name in the
 * result. The instantiator passed to Unzip records a refused leaf in a flag kept per thread, and
 * the constructor checks that flag once Unzip returns.
 */
#include "velmar/data/data_set.h"

#include <cstring>

#include "velmar/data/data_value_type.h"
#include "velmar/data/dt_instantiator.h"
#include "velmar/errors/error_manager.h"

namespace {

// Unzip passes over any node the instantiator does not make; while a set reads its tree, a leaf
// refused for its block is remembered here so that the whole tree can be refused.
thread_local bool leafRefused = false;

DataType* instantiateInSet(const unsigned char* typeField, BoundedReader& block) {
  // After one refusal the tree will be dropped, so no further leaves are made.
  if (leafRefused) return nullptr;
  bool refused;
  DataType* node = velmar::InstantiateLeaf(typeField, block, refused);
  leafRefused = refused;
  return node;
}

DataValueType* findValue(DataType* node, const char* name) {
  List* children = node->GetDataTypeChildren();
  for (ListNode* n = children ? children->FirstListNode() : nullptr; n; n = n->NxtNode()) {
    DataType* child = static_cast<DataType*>(n->Content());
    const char* childName = child->GetName();
    auto* value = dynamic_cast<DataValueType*>(child);
    if (value && childName && std::strcmp(childName, name) == 0) return value;
    // A child's subtree is searched before its next sibling, so a nested match wins over a later
    // one higher up.
    if (DataValueType* found = findValue(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

DataSet::DataSet(const char* name) : DataType(DT_DataSet, name) {}

DataSet::DataSet(const unsigned char*, BoundedReader&) : DataType(DT_DataSet) {}

DataSet::DataSet(const unsigned char* packed, ULONG size) : DataType(DT_DataSet) {
  // Saved and put back so that a read nested inside another on this thread does not disturb the
  // outer one's flag.
  bool outer = leafRefused;
  leafRefused = false;
  // The result is no test of failure: a tree with only a root entry returns false but still sets
  // the name.
  Unzip(packed, size, instantiateInSet);
  if (leafRefused) {
    ReleaseDataTypeChildren();
    SetName(nullptr);
    err_Declare("DataSet::DataSet", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
                "Packed tree: a node's archive block is damaged");
  }
  leafRefused = outer;
}

void* DataSet::GetValue(const char* name) {
  DataValueType* value = name ? findValue(this, name) : nullptr;
  return value ? value->Value() : nullptr;
}
