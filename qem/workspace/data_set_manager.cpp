/*
 * Keeps data nodes in an ordered set and finds them by handle, name or position. A handle is first
 * turned into a node by the handle table and then checked against the set, so a live node that was
 * not added here still answers null. Removal and Reset take care of the links between parents and
 * children.
 */
#include "qem/workspace/data_set_manager.h"

#include <vector>

#include "qem/workspace/datum.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

// Called here because the base class destructor can no longer reach this class's Reset.
DataSetManager::~DataSetManager() { Reset(); }

ULONG DataSetManager::Add(Datum* datum, MvName* name) {
  if (!datum || !OrderedSet::Add(datum, name ? name->Text() : nullptr)) return kNoHandle;
  return datum->GetHandle();
}

ULONG DataSetManager::Create(DataType* data, MvName* name) {
  Datum* datum = new Datum(data, nullptr, true);
  if (NoMemoryFor(datum, "DataSetManager::Create")) return kNoHandle;
  if (data) data->SetDataSource(datum);
  ULONG handle = Add(datum, name);
  // Deleting the refused node also drops the reference to the data that its constructor took.
  if (handle == kNoHandle) delete datum;
  return handle;
}

Datum* DataSetManager::Get(ULONG handle) const { return Get(Datum::FromHandle(handle)); }

Datum* DataSetManager::Get(Datum* datum) const {
  return datum && OrderedSet::Get(datum) ? datum : nullptr;
}

Datum* DataSetManager::Remove(Datum* datum, bool recursive) {
  if (!Get(datum)) return nullptr;
  if (recursive) {
    // Works on a copy of the list: a child destroyed by its removal erases itself from the
    // parent's list, which would shift the indices.
    std::vector<Datum*> children;
    for (ULONG k = 0; k < datum->NumChildren(); ++k) children.push_back(datum->Child(k));
    for (Datum* child : children) Remove(child, true);
  }
  return static_cast<Datum*>(OrderedSet::Remove(datum));
}

Datum* DataSetManager::Begin(bool) { return static_cast<Datum*>(OrderedSet::Begin()); }

Datum* DataSetManager::Next() { return static_cast<Datum*>(OrderedSet::Next()); }

Datum* DataSetManager::Current() const { return static_cast<Datum*>(OrderedSet::Current()); }

Datum* DataSetManager::SetCurrent(Datum* datum) { return static_cast<Datum*>(OrderedSet::Set(datum)); }

Datum* DataSetManager::Find(const char* name) const { return static_cast<Datum*>(Seek(name)); }

ULONG DataSetManager::GetHandle() const {
  Datum* current = Current();
  return current ? current->GetHandle() : kNoHandle;
}

void DataSetManager::Reset() {
  // The links go while all nodes are still present, so no node destroyed by the emptying reaches
  // for a parent already gone.
  for (RefClass* member = OrderedSet::Begin(); member; member = OrderedSet::Next())
    static_cast<Datum*>(member)->FreeChildren();
  OrderedSet::Reset();
}
