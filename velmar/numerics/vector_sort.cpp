/*
 * Sorts a range of the column by recursive merging, on request with a record of where each value
 * came from. Sort works straight on contiguous cells and otherwise on a gathered copy; SortPlusIdx
 * works on a copy, and SortIdx runs it on a duplicate vector so that this one keeps its order.
 */
#include <vector>

#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/vector.h"

namespace {

// An order other than SortDescending counts as ascending.
bool before(float a, float b, ULONG order) { return order == SortDescending ? a > b : a < b; }

template <class T>
T* workArea(ULONG n) {
  // One element more would make the byte count 2^32, which wraps to 0 in 32 bits.
  if (n > 0x3FFFFFFFu) return nullptr;
  return static_cast<T*>(i_malloc(n * static_cast<ULONG>(sizeof(T)), 0));
}

}  // namespace

// Ascending, the runs {1, 4} and {2, 4} with positions 1 to 4 give positions 1, 3, 4, 2.
void Vector::Merge(float* a, ULONG n1, ULONG n, ULONG order, ULONG* idx, float* work, ULONG* workIdx) {
  ULONG i = 0, j = n1, k = 0;
  auto take = [&](ULONG& from) {
    work[k] = a[from];
    if (idx) workIdx[k] = idx[from];
    ++k;
    ++from;
  };
  while (i < n1 && j < n) take(before(a[i], a[j], order) ? i : j);
  while (i < n1) take(i);
  while (j < n) take(j);
  for (k = 0; k < n; ++k) {
    a[k] = work[k];
    if (idx) idx[k] = workIdx[k];
  }
}

bool Vector::MergeSort(float* a, ULONG n, ULONG order, ULONG* idx, float* work, ULONG* workIdx) {
  // A missing work area marks the top call. Inner calls get slices of it, so numbering, allocation
  // and freeing happen once.
  bool top = !work;
  // Every top call numbers its positions, also for the one- and two-element cases.
  if (top && idx)
    for (ULONG i = 0; i < n; ++i) idx[i] = i + 1;
  if (n <= 1) return true;
  // Equal values stay in place here but change runs in Merge, so the order of ties is not to be
  // relied on.
  if (n == 2) {
    if (before(a[1], a[0], order)) {
      std::swap(a[0], a[1]);
      if (idx) std::swap(idx[0], idx[1]);
    }
    return true;
  }
  if (top) {
    work = workArea<float>(n);
    workIdx = idx ? workArea<ULONG>(n) : nullptr;
    if (!work || (idx && !workIdx)) {
      i_free(work);
      i_free(workIdx);
      return false;
    }
  }
  ULONG n1 = (n + 1) / 2;
  // The inner results can be ignored, since only the top call allocates and can fail.
  MergeSort(a, n1, order, idx, work, workIdx);
  MergeSort(a + n1, n - n1, order, idx ? idx + n1 : nullptr, work + n1, workIdx ? workIdx + n1 : nullptr);
  Merge(a, n1, n, order, idx, work, workIdx);
  if (top) {
    i_free(work);
    i_free(workIdx);
  }
  return true;
}

bool Vector::Sort(ULONG order, ULONG first, ULONG last) {
  if (!FixRange(first, last)) return false;
  ULONG n = last - first + 1;
  MatrixColumn x = Cells().From(first - 1);
  if (x.stride == 1) return MergeSort(x.p, n, order);
  std::vector<float> run(n);
  for (ULONG k = 0; k < n; ++k) run[k] = x[k];
  if (!MergeSort(run.data(), n, order)) return false;
  for (ULONG k = 0; k < n; ++k) x[k] = run[k];
  return true;
}

bool Vector::SortPlusIdx(ULONG order, ULONG* idx, ULONG first, ULONG last) {
  if (!idx || !FixRange(first, last)) return false;
  // The caller's array needs one slot more than the range. Slot 0 is cleared and the positions
  // follow, counted from first: the range 4..6 yields 1 to 3.
  idx[0] = 0;
  ULONG n = last - first + 1;
  std::vector<float> run(n);
  CopyContents(run.data(), first, last);
  if (!MergeSort(run.data(), n, order, idx + 1)) return false;
  return Copy(run.data(), first, last);
}

bool Vector::SortIdx(ULONG order, ULONG* idx, ULONG first, ULONG last) {
  Vector copy(this);
  return copy.SortPlusIdx(order, idx, first, last);
}
