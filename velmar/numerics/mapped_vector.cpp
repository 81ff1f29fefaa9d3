/*
 * Turns positions of a view into rows of a column through maps with 1-based entries, where 0
 * stands for a position outside the map. The base class borrows its map, so whoever made it must
 * keep it alive, while the derived class counts references on its two. Min, Max and HasEmpties go
 * through the virtual Extent and Get, so both classes share them.
 */
#include "velmar/numerics/mapped_vector.h"

#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/no_memory.h"

namespace {

void hold(Buffer<ULONG>* map) {
  if (map) map->AddRef();
}

void drop(Buffer<ULONG>* map) {
  if (map) map->Release();
}

}  // namespace

ULONG MapEntry(Buffer<ULONG>* map, ULONG i) {
  if (!map || i > 0x7FFFFFFFu || !map->InBounds(static_cast<INT>(i))) return 0;
  return (*map)[static_cast<INT>(i)];
}

ULONG LimitMap(Buffer<ULONG>* map, ULONG n) {
  if (!map) return 0;
  // The scan stops at the first entry above n even if later ones are smaller: {1, 3, 4, 7} with n
  // = 4 keeps 3 entries.
  ULONG kept = 0;
  while (kept < map->Size() && MapEntry(map, map->Begin() + kept) <= n) ++kept;
  if (kept < map->Size()) map->Resize(kept);
  return map->Size();
}

Buffer<ULONG>* NewIdentityMap(ULONG n) {
  auto* map = new Buffer<ULONG>(n, 1, 0);
  if (NoMemoryFor(map, "NewIdentityMap")) return nullptr;
  for (ULONG i = 1; i <= n; ++i) (*map)[static_cast<INT>(i)] = i;
  return map;
}

bool IsExcluded(DataBitmap* x, ULONG position) {
  if (!x || position == 0) return false;
  // The sum is made in 64 bits: base 0xFFFFFFFF with position 2 would wrap to bit 0 in 32 bits,
  // but here it counts as outside.
  uint64_t index = uint64_t(x->GetBaseIndex()) + position - 1;
  return index <= 0xFFFFFFFFu && x->IsBit(ULONG(index)) && x->TestBit(ULONG(index));
}

Buffer<ULONG>* NewClearBitMap(DataBitmap* x) {
  ULONG n = x ? x->NumBits() : 0;
  // The size is the number of clear bits written below: 5 bits with positions 2 and 5 set give {1,
  // 3, 4}.
  auto* map = new Buffer<ULONG>(n - (x ? x->TotalSet() : 0), 1, 0);
  if (NoMemoryFor(map, "NewClearBitMap")) return nullptr;
  INT at = 1;
  for (ULONG p = 1; p <= n; ++p)
    if (!IsExcluded(x, p)) (*map)[at++] = p;
  return map;
}

MappedVector::MappedVector() : vector_(nullptr), map_(nullptr), condensed_(false) {}

MappedVector::MappedVector(Vector* v, Buffer<ULONG>* map) : vector_(v), map_(map), condensed_(false) {
  if (vector_) vector_->AddRef();
}

MappedVector::~MappedVector() {
  if (vector_) vector_->Release();
}

ULONG MappedVector::Row(ULONG i) { return map_ && !condensed_ ? MapEntry(map_, i) : i; }

ULONG MappedVector::Extent() { return Size(); }

float MappedVector::Get(ULONG i) { return vector_ ? vector_->Get(Row(i)) : kMissingFloat; }

bool MappedVector::Set(ULONG i, float v) { return vector_ && vector_->Set(Row(i), v); }

ULONG MappedVector::Size() {
  if (map_) return map_->Size();
  return vector_ ? vector_->Size() : 0;
}

float MappedVector::Min() {
  ULONG n = Extent();
  float best = kMissingFloat;
  for (ULONG i = 1; i <= n; ++i) {
    float v = Get(i);
    if (i == 1 || v < best) best = v;
  }
  return best;
}

float MappedVector::Max() {
  ULONG n = Extent();
  float best = kMissingFloat;
  for (ULONG i = 1; i <= n; ++i) {
    float v = Get(i);
    if (i == 1 || v > best) best = v;
  }
  return best;
}

void MappedVector::SetMap(Buffer<ULONG>* map) { map_ = map; }

bool MappedVector::HasEmpties() {
  ULONG n = Extent();
  for (ULONG i = 1; i <= n; ++i)
    if (Get(i) == kMissingFloat) return true;
  return false;
}

NewMappedVector::NewMappedVector(Vector* v, Buffer<ULONG>* rowRef, Buffer<ULONG>* rowIdx)
    : MappedVector(v, nullptr), rowRef_(rowRef), rowIdx_(rowIdx) {
  hold(rowRef_);
  hold(rowIdx_);
}

NewMappedVector::~NewMappedVector() {
  drop(rowRef_);
  drop(rowIdx_);
}

// Counts the reference map, while Extent counts the rows shown: with 10 and 4 entries, Size is 10
// and Min looks at 4.
ULONG NewMappedVector::Size() {
  if (rowRef_) return rowRef_->Size();
  return GetVector() ? GetVector()->Size() : 0;
}

void NewMappedVector::SetMap(Buffer<ULONG>* map) {
  // Held before the old one is dropped, so setting the same map again does not free it.
  hold(map);
  drop(rowRef_);
  rowRef_ = map;
}
