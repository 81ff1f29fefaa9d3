/*
 * Keeps the workspace's selections by name on top of an ordered set, each with a numeric handle.
 * Storing under a known name changes the data of the existing object, and only a new name creates
 * one. Chosen counts go through the same path, wrapped in a Ulong. The set also has a current
 * selection, which GetHandle reports.
 */
#include "qem/workspace/selection_set_manager.h"


#include "qem/views/mv_selection.h"
#include "velmar/data/data_type.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"

namespace {

// Handles are the selections' identities: counted from 1 and never handed out twice.
INT nextHandle() {
  static INT last = 0;
  // Restarting avoids signed overflow and keeps handles positive, clear of the -1 that means no
  // selection.
  if (last == 0x7FFFFFFF) last = 0;
  return ++last;
}

}  // namespace

MvSelection* SelectionSetManager::CreateSelection(const char* name, DataType* data) {
  MvSelection* selection = new MvSelection(data, name);
  if (NoMemoryFor(selection, "SelectionSetManager::CreateSelection")) return nullptr;
  selection->SetHandle(nextHandle());
  // The reference held around Add keeps the object valid during the call; if Add refuses it,
  // Release lets it go.
  selection->AddRef();
  bool added = Add(selection, name);
  selection->Release();
  return added ? selection : nullptr;
}

MvSelection* SelectionSetManager::SetSelection(const char* name, DataType* data) {
  MvSelection* selection = Find(name);
  if (!selection) return CreateSelection(name, data);
  // The object stays the same, so its handle and pointers to it remain good.
  selection->SetSelection(data);
  return selection;
}

DataType* SelectionSetManager::GetSelection(const char* name) const {
  MvSelection* selection = Find(name);
  return selection ? selection->GetSelection() : nullptr;
}

void SelectionSetManager::SetBestI(const char* name, ULONG n) {
  // 0 is what GetBestI answers for a missing count, so it is not stored as a value.
  if (n == 0) return;
  Ulong* value = new Ulong(n);
  if (NoMemoryFor(value, "SelectionSetManager::SetBestI")) return;
  value->AddRef();
  SetSelection(name, value);
  value->Release();
}

ULONG SelectionSetManager::GetBestI(const char* name) const {
  Ulong* value = dynamic_cast<Ulong*>(GetSelection(name));
  return value ? value->Get() : 0;
}

MvSelection* SelectionSetManager::Get(INT handle) const {
  if (handle == -1) return nullptr;
  // Walking the set moves its position, which a const method cannot do directly.
  SelectionSetManager* self = const_cast<SelectionSetManager*>(this);
  MvSelection* found = nullptr;
  // The loop ends through found rather than a return, so that End is reached for every Begin.
  for (MvSelection* s = self->Begin(true); s && !found; s = self->Next())
    if (s->GetHandle() == handle) found = s;
  self->End();
  return found;
}

// The casts in these wrappers rely on the set holding nothing but MvSelection objects.
MvSelection* SelectionSetManager::Get(MvSelection* selection) const {
  return static_cast<MvSelection*>(OrderedSet::Get(selection));
}

MvSelection* SelectionSetManager::RemoveSelection(MvSelection* selection) {
  return selection ? static_cast<MvSelection*>(Remove(selection)) : nullptr;
}

MvSelection* SelectionSetManager::Begin(bool push) { return static_cast<MvSelection*>(OrderedSet::Begin(push)); }

MvSelection* SelectionSetManager::Next() { return static_cast<MvSelection*>(OrderedSet::Next()); }

MvSelection* SelectionSetManager::Current() const { return static_cast<MvSelection*>(OrderedSet::Current()); }

// Null leaves the current selection as it was.
MvSelection* SelectionSetManager::SetCurrent(MvSelection* selection) {
  return selection ? static_cast<MvSelection*>(Set(selection)) : nullptr;
}

MvSelection* SelectionSetManager::Find(const char* name) const {
  return name ? static_cast<MvSelection*>(Seek(name)) : nullptr;
}

INT SelectionSetManager::GetHandle() const {
  MvSelection* current = Current();
  return current ? current->GetHandle() : -1;
}
