/*
 * Sorts point ordinals into one list per colour and answers which colour or group an ordinal has.
 * Allocate gives each colour a list with room for all points, AssignPoints fills the lists, and
 * Compact drops the empty ones and trims the others. A list holds its member count, then the
 * ordinals, then its colour index, so the colour is still found after the list has moved to
 * another slot.
 */
#include "grafon/plot/color_points.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "velmar/data/color_buffer.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/vector.h"

ColorPoints::ColorPoints(ColorBuffer* colours, UINT points) {
  if (colours) {
    colours_ = new ColorBuffer(*colours);
    if (colours_) colours_->AddRef();
  }
  Allocate(points);
}

ColorPoints::ColorPoints(ULONG colour, UINT points) {
  colours_ = new ColorBuffer(1, 0, 1, 0);
  if (colours_) {
    colours_->AddRef();
    colours_->Add(colour);
  }
  Allocate(points);
}

ColorPoints::~ColorPoints() {
  FreeGroups();
  if (colours_) colours_->Release();
}

void ColorPoints::Allocate(UINT points) {
  UINT n = colours_ ? colours_->GetTotal() : 0;
  if (points == 0 || n == 0) return;
  // Zeroed, so that FreeGroups can run over slots not filled yet.
  groups_ = static_cast<UINT**>(std::calloc(n, sizeof(UINT*)));
  if (!groups_) return;
  groupCount_ = n;
  for (UINT g = 0; g < n; ++g) {
    // The two extra entries hold the count in front and the colour index behind.
    groups_[g] = static_cast<UINT*>(std::calloc(size_t(points) + 2, sizeof(UINT)));
    if (!groups_[g]) return FreeGroups();
  }
}

void ColorPoints::FreeGroups() {
  if (groups_)
    for (UINT g = 0; g < groupCount_; ++g) std::free(groups_[g]);
  std::free(groups_);
  groups_ = nullptr;
  groupCount_ = 0;
}

namespace {
// A class value that does not fit a 32-bit integer counts as class 0.
int classOf(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int>(std::trunc(v));
}
}  // namespace

unsigned long ColorPoints::NextSerial() {
  static std::atomic<unsigned long> last{0};
  return ++last;
}

// points[0] is the count and the entries follow from 1. Expects lists fresh from Allocate, with
// room for that many.
bool ColorPoints::AssignPoints(const UINT* points, Vector* classes) {
  if (!groups_ || !points) return true;
  serial_ = NextSerial();
  const int groups = static_cast<int>(groupCount_);
  for (UINT k = 1; k <= points[0]; ++k) {
    UINT p = points[k];
    int c = static_cast<int>(p);
    if (classes) c = p >= 1 && p <= classes->Size() ? classOf(classes->Get(p)) : 0;
    // Zero and negative classes wrap round: with 4 groups, 0 becomes 4, -1 becomes 3 and -4
    // becomes 4. The 64-bit negation keeps the smallest int from overflowing.
    if (c < 1) c = groups - static_cast<int>((-static_cast<int64_t>(c)) % groups);
    // Classes above the group count wrap too: 5 of 4 lands in slot 0.
    UINT* group = groups_[(c - 1) % groups];
    // Stores the position k, not the point number p, which only picked the colour.
    group[++group[0]] = k;
  }
  return Compact(points[0]);
}

bool ColorPoints::AssignPoints(MappedMatrix* matrix, Vector* classes) {
  if (!groups_ || !matrix) return true;
  ULONG* map = matrix->IsTransposed() ? matrix->GenColumnIndexMap() : matrix->GenRowIndexMap();
  if (!map) return false;
  bool ok = AssignPoints(reinterpret_cast<const UINT*>(map), classes);
  delete[] map;
  return ok;
}

bool ColorPoints::Compact(UINT count) {
  UINT kept = 0;
  bool ok = true;
  for (UINT g = 0; g < groupCount_; ++g) {
    UINT* group = groups_[g];
    UINT members = group[0];
    if (members == 0) {
      std::free(group);
      continue;
    }
    group[members + 1] = g;  // the colour index, before the list shrinks to fit it
    if (members < count) {
      // A list that cannot shrink keeps its room; the groups stay right.
      UINT* smaller = static_cast<UINT*>(std::realloc(group, (size_t(members) + 2) * sizeof(UINT)));
      if (smaller) group = smaller;
      else ok = false;
    }
    // kept never passes g, so a list moves only into a slot already dealt with.
    groups_[kept++] = group;
  }
  // Set before FreeGroups can run, as the dropped lists are already freed.
  groupCount_ = kept;
  if (kept == 0) {
    FreeGroups();
    return ok;
  }
  if (UINT** smaller = static_cast<UINT**>(std::realloc(groups_, kept * sizeof(UINT*)))) groups_ = smaller;
  return ok;
}

ULONG ColorPoints::GetPtColor(UINT ordinal) const {
  if (!groups_ || !colours_) return 0;
  for (UINT g = 0; g < groupCount_; ++g) {
    const UINT* group = groups_[g];
    for (UINT m = 1; m <= group[0]; ++m)
      if (group[m] == ordinal) return (*colours_)[group[group[0] + 1]];
  }
  return 0;
}

void ColorPoints::FillColors(std::vector<ULONG>& out, UINT n, ULONG fallback) const {
  out.assign(static_cast<size_t>(n) + 1, fallback);
  if (!groups_ || !colours_) return;
  // The first group that names a point gives its colour, as GetPtColor answers.
  std::vector<bool> done(static_cast<size_t>(n) + 1, false);
  for (UINT g = 0; g < groupCount_; ++g) {
    const UINT* group = groups_[g];
    ULONG colour = (*colours_)[group[group[0] + 1]];
    for (UINT m = 1; m <= group[0]; ++m)
      if (group[m] <= n && !done[group[m]]) out[group[m]] = colour, done[group[m]] = true;
  }
}

void ColorPoints::FillGroups(std::vector<UINT>& out, UINT n) const {
  // An ordinal in no group gets groupCount_, one past the last index.
  out.assign(static_cast<size_t>(n) + 1, groupCount_);
  if (!groups_) return;
  // Runs backwards so that the first group naming an ordinal writes last and wins, as in
  // FillColors.
  for (UINT g = groupCount_; g-- > 0;) {
    const UINT* group = groups_[g];
    for (UINT m = 1; m <= group[0]; ++m)
      if (group[m] <= n) out[group[m]] = g;
  }
}
