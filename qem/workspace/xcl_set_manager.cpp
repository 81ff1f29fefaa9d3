/*
 * Manages the exclusion sets on top of OrderedSet, which stores them and supplies the walk. Every
 * new set passes through CreateExclude, whether it is the full data set or a merged copy of
 * another. Callers hold handles, and Get turns one into a set only if that set is a member. The
 * walks inside the class open with Begin(true) and must reach End(), so their loops stop by
 * condition and not by an early return.
 */
#include "qem/workspace/xcl_set_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

// created_ is the sequence number the next set will get; lastFound_ is the outcome of the latest
// FindAlgResult, null after a miss.
XclSetManager::XclSetManager() : created_(0), lastFound_(nullptr) {}

// Reset has to run here, while this class's part of the object still exists, because it walks the
// sets and uses the fields above.
XclSetManager::~XclSetManager() { Reset(); }

// Makes the name unique, builds the set and adds it to the container. created_ rises only after
// success, so a failed attempt uses up no sequence number. Removal does not lower it, so numbers
// do not repeat until Reset.
ULONG XclSetManager::CreateExclude(const char* name, DataBitmap* rows, DataBitmap* cols) {
  MvName* unique = GenUniqueName(name ? name : "");
  if (!unique) return kNoHandle;
  unique->AddRef();
  Exclude* set = new Exclude(unique->Text(), created_, rows, cols);
  // A set without its roots is unusable; turning it into null lets the check below treat it like a
  // failed allocation.
  if (set && !set->Roots()) {
    delete set;
    set = nullptr;
  }
  if (NoMemoryFor(set, "XclSetManager::CreateExclude")) {
    unique->Release();
    return kNoHandle;
  }
  bool added = OrderedSet::Add(set, unique->Text());
  unique->Release();
  // The container did not take the set, so it still belongs to this function.
  if (!added) {
    delete set;
    return kNoHandle;
  }
  ++created_;
  return set->GetHandle();
}

ULONG XclSetManager::CreateNewFullData() {
  // Without this test CreateExclude would make the name unique and add a second full data set
  // under another name.
  if (Find(kFullDataName)) return kNoHandle;
  return CreateExclude(kFullDataName, nullptr, nullptr);
}

Exclude* XclSetManager::Get(ULONG handle) const { return Get(Exclude::FromHandle(handle)); }

Exclude* XclSetManager::Get(Exclude* set) const { return set && OrderedSet::Get(set) ? set : nullptr; }

Exclude* XclSetManager::RemoveExclude(Exclude* set) {
  if (!Get(set)) return nullptr;
  // Cleared before the removal, so that the field cannot go on pointing at a set that has left the
  // manager.
  if (lastFound_ == set) lastFound_ = nullptr;
  return static_cast<Exclude*>(OrderedSet::Remove(set));
}

Exclude* XclSetManager::Begin(bool push) { return static_cast<Exclude*>(OrderedSet::Begin(push)); }

Exclude* XclSetManager::Next() { return static_cast<Exclude*>(OrderedSet::Next()); }

Exclude* XclSetManager::Current() const { return static_cast<Exclude*>(OrderedSet::Current()); }

Exclude* XclSetManager::Find(const char* name) const { return name ? static_cast<Exclude*>(Seek(name)) : nullptr; }

ULONG XclSetManager::GetHandle() const {
  Exclude* set = Current();
  return set ? set->GetHandle() : kNoHandle;
}

// The results go first, since discarding them walks the sets, which must still be in the
// container. Sequence numbers then start again from 0.
void XclSetManager::Reset() {
  DiscardAllAlgResults();
  created_ = 0;
  lastFound_ = nullptr;
  OrderedSet::Reset();
}

void XclSetManager::DiscardAllAlgResults() {
  for (Exclude* set = Begin(true); set; set = Next()) set->DiscardAllAlgResults();
  End();
}

bool XclSetManager::AlgResultsExist() {
  bool any = false;
  for (Exclude* set = Begin(true); set && !any; set = Next()) any = set->AlgResultsExist();
  End();
  return any;
}

bool XclSetManager::AddAlgResultRoot(ULONG setHandle, ULONG datumHandle) {
  Exclude* set = Get(setHandle);
  return set && set->AddAlgResRoot(datumHandle);
}

// Gives the first set that holds the result, and through datumHandle the handle of the matching
// root; on a miss they are null and kNoHandle. The hit is kept in its own variable because Next()
// runs once more before the loop condition ends the walk.
Exclude* XclSetManager::FindAlgResult(DataType* result, ULONG& datumHandle) {
  datumHandle = kNoHandle;
  Exclude* found = nullptr;
  for (Exclude* set = Begin(true); set && !found; set = Next())
    if (Datum* root = set->FindAlgRes(result)) {
      found = set;
      datumHandle = root->GetHandle();
    }
  End();
  return lastFound_ = found;
}

Exclude* XclSetManager::FindAlgResult(ULONG datumHandle) {
  Exclude* found = nullptr;
  for (Exclude* set = Begin(true); set && !found; set = Next())
    if (set->FindAlgRes(datumHandle)) found = set;
  End();
  return lastFound_ = found;
}

// The first parameter is ignored. Unsorted, the handles follow the container's order; sorted, sets
// with sequence numbers 2, 0, 1 come out as 0, 1, 2. With no sets the buffer has size zero, while
// null means that memory ran out.
Buffer<ULONG>* XclSetManager::EnumExcludes(bool, bool sorted) {
  std::vector<Exclude*> sets;
  for (Exclude* set = Begin(true); set; set = Next()) sets.push_back(set);
  End();
  if (sorted && sets.size() >= 2)
    std::stable_sort(sets.begin(), sets.end(), [](Exclude* a, Exclude* b) { return a->GetSequence() < b->GetSequence(); });
  Buffer<ULONG>* handles = new Buffer<ULONG>(static_cast<UINT>(sets.size()), 0, 1);
  if (NoMemoryFor(handles, "XclSetManager::EnumExcludes")) return nullptr;
  for (UINT k = 0; k < sets.size(); ++k) (*handles)[static_cast<INT>(k)] = sets[k]->GetHandle();
  return handles;
}

MvNames* XclSetManager::EnumNames() {
  MvNames* names = new MvNames(0u, 0u);
  if (NoMemoryFor(names, "XclSetManager::EnumNames")) return nullptr;
  for (Exclude* set = Begin(true); set; set = Next()) names->Add(set->GetName());
  End();
  names->AddRef();
  return names;
}

// The result tells whether the handle was known, not whether the merge changed anything.
bool XclSetManager::MergeExclude(ULONG handle, DataBitmap* rows, DataBitmap* cols) {
  Exclude* set = Get(handle);
  if (set) set->MergeExclude(rows, cols);
  return set != nullptr;
}

bool XclSetManager::MergeInclude(ULONG handle, DataBitmap* rows, DataBitmap* cols) {
  Exclude* set = Get(handle);
  if (set) set->MergeInclude(rows, cols);
  return set != nullptr;
}

namespace {

// The base set's own bitmap wins, and the given one serves only when there is none. The result is
// a new copy, so merging into the new set leaves the source bitmap alone.
DataBitmap* copyOf(DataBitmap* own, DataBitmap* given) {
  DataBitmap* source = own ? own : given;
  return source ? new DataBitmap(*source) : nullptr;
}

}  // namespace

// Rows and columns are chosen separately, so a base with only a row bitmap takes its columns from
// the argument. The references taken here hold the copies during CreateExclude and are dropped
// whether or not it succeeds.
ULONG XclSetManager::createCopy(Exclude* base, DataBitmap* rows, DataBitmap* cols, const char* name) {
  DataBitmap* r = copyOf(base ? base->GetRowBitmap() : nullptr, rows);
  DataBitmap* c = copyOf(base ? base->GetColBitmap() : nullptr, cols);
  if (r) r->AddRef();
  if (c) c->AddRef();
  ULONG handle = CreateExclude(name, r, c);
  if (r) r->Release();
  if (c) c->Release();
  return handle;
}

ULONG XclSetManager::MergeCreateExclude(Exclude* base, DataBitmap* rows, DataBitmap* cols, const char* name) {
  ULONG handle = createCopy(base, rows, cols, name);
  if (Exclude* set = Get(handle)) set->MergeExclude(rows, cols);
  return handle;
}

// An unknown handle is no error here: the base becomes null and the new set starts from copies of
// the given bitmaps.
ULONG XclSetManager::MergeCreateExclude(ULONG handle, DataBitmap* rows, DataBitmap* cols) {
  return MergeCreateExclude(Get(handle), rows, cols, kUnnamedSetName);
}

ULONG XclSetManager::MergeCreateInclude(ULONG handle, DataBitmap* rows, DataBitmap* cols) {
  ULONG made = createCopy(Get(handle), rows, cols, kUnnamedSetName);
  if (Exclude* set = Get(made)) set->MergeInclude(rows, cols);
  return made;
}

// Takes the columns first and the rows second, the reverse of the merge methods. Both have the
// same type, so the compiler will not notice a swap.
void XclSetManager::AdjustXclSetsForDeletion(DataBitmap* cols, DataBitmap* rows) {
  for (Exclude* set = Begin(true); set; set = Next()) {
    set->DeleteCols(cols);
    set->DeleteRows(rows);
  }
  End();
}

char* XclSetManager::MakeName(const char* prefix, const char* base) {
  char number[16];
  std::snprintf(number, sizeof number, "%04u", static_cast<unsigned>(std::rand() % 10000));
  // The extra 2 covers the slash and the terminator. Base "Set", prefix "X" and number 42 give
  // "Set/X0042", nine characters in a buffer of 3 + 1 + 4 + 2 = 10.
  size_t n = std::strlen(base ? base : "") + std::strlen(prefix ? prefix : "") + std::strlen(number) + 2;
  char* text = new char[n];
  std::snprintf(text, n, "%s/%s%s", base ? base : "", prefix ? prefix : "", number);
  return text;
}
