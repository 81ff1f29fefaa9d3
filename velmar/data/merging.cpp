/*
 * Describes new data as up to three blocks with their names, then works out the table's size after
 * the merge. One constructor cuts the blocks out of a single matrix, the other wraps existing
 * stores; both run Init first and take a reference on whatever they keep, which the destructor
 * drops. GetNewDataParams depends on SetOldDataParams having been called, since the old sizes
 * start at 0.
 */
#include "velmar/data/merging.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

template <class T>
T* held(T* object) {
  if (object) object->AddRef();
  return object;
}

template <class T>
void drop(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

ULONG cols(const Matrix* m) { return m ? m->GetCols() : 0; }

}  // namespace

Merging::Merging(Matrix* data, MvNames* sampleNames, MvNames* variableNames, ULONG nx, ULONG nc, ULONG ny,
                 MergeDir direction)
    : InfoPacket(INFO_MERGING) {
  Init();
  // Summed in 64 bits, because 32-bit counts such as 4294967295 + 2 would wrap to 1 and match a
  // one-column matrix.
  if (!data || uint64_t(nx) + nc + ny != data->GetCols()) return;
  ULONG f = variableNames ? variableNames->GetBaseIndex() : 0;
  // Columns count from 1, names from the list's base index. With nx 3, nc 1, ny 2 and base 1, x
  // takes columns 1 to 3, c column 4 and y columns 5 to 6, with names starting at 1, 4 and 5.
  Split(data, variableNames, 1, nx, f, x_, xNames_);
  Split(data, variableNames, nx + 1, nc, f + nx, c_, cNames_);
  Split(data, variableNames, nx + nc + 1, ny, f + nx + nc, y_, yNames_);
  sampleNames_ = held(sampleNames);
  direction_ = direction;
}

Merging::Merging(NVectorFloat* x, NVectorFloat* c, NVectorFloat* y, NStringChar* sampleNames, NStringChar* xNames,
                 NStringChar* cNames, NStringChar* yNames, MergeDir direction)
    : InfoPacket(INFO_MERGING) {
  Init();
  Hold(x, xNames, x_, xNames_);
  Hold(c, cNames, c_, cNames_);
  Hold(y, yNames, y_, yNames_);
  if (sampleNames) sampleNames_ = held(new MvNames(sampleNames, 1, false));
  direction_ = direction;
}

Merging::~Merging() {
  drop(x_);
  drop(c_);
  drop(y_);
  drop(sampleNames_);
  drop(xNames_);
  drop(cNames_);
  drop(yNames_);
}

// Overwrites the pointers without releasing them, so it must run before the packet holds anything.
void Merging::Init() {
  x_ = c_ = y_ = nullptr;
  sampleNames_ = xNames_ = cNames_ = yNames_ = nullptr;
  direction_ = MergeSamples;
  oldX_ = oldC_ = oldY_ = oldSamples_ = 0;
}

void Merging::Split(Matrix* data, MvNames* names, ULONG first, ULONG n, ULONG from, Matrix*& block,
                    MvNames*& blockNames) {
  // An empty block stays null, which the getters report as absent and cols counts as 0.
  if (n == 0) return;
  block = held(new Matrix(n, data->GetRows()));
  if (NoMemoryFor(block, "Merging::Split")) return;
  block->CopyColumns(data, first, first + n - 1, 1);
  if (!names) return;
  blockNames = held(new MvNames(n, ULONG(0)));
  if (NoMemoryFor(blockNames, "Merging::Split")) return;
  blockNames->CopyRange(names, from, 0, n);
}

void Merging::Hold(NVectorFloat* store, NStringChar* names, Matrix*& block, MvNames*& blockNames) {
  if (!store) return;
  block = held(new Matrix(store, true, true));
  if (names) blockNames = held(new MvNames(names, 1, false));
}

ULONG Merging::GetSampleCount() const {
  for (const Matrix* block : {x_, c_, y_})
    if (block) return block->GetRows();
  return sampleNames_ ? sampleNames_->Size() : 0;
}

void Merging::GetVariableCounts(ULONG& x, ULONG& c, ULONG& y) const {
  x = cols(x_);
  c = cols(c_);
  y = cols(y_);
}

void Merging::SetOldDataParams(ULONG x, ULONG c, ULONG y, ULONG samples) {
  oldX_ = x;
  oldC_ = c;
  oldY_ = y;
  oldSamples_ = samples;
}

void Merging::GetOldDataParams(ULONG& x, ULONG& c, ULONG& y, ULONG& samples) const {
  x = oldX_;
  c = oldC_;
  y = oldY_;
  samples = oldSamples_;
}

void Merging::GetNewDataParams(ULONG& x, ULONG& c, ULONG& y, ULONG& samples) const {
  ULONG nx, nc, ny;
  GetVariableCounts(nx, nc, ny);
  ULONG n = GetSampleCount();
  // With old sizes 3, 0, 1 and 10 samples, merging 3, 0, 1 with 5 samples gives 3, 0, 1 and 15 by
  // samples, or 6, 0, 2 and 10 by variables.
  if (direction_ == MergeSamples) {
    x = std::max(oldX_, nx);
    c = std::max(oldC_, nc);
    y = std::max(oldY_, ny);
    samples = oldSamples_ + n;
  } else if (direction_ == MergeVariables) {
    x = oldX_ + nx;
    c = oldC_ + nc;
    y = oldY_ + ny;
    samples = std::max(oldSamples_, n);
  }
}
