// The generic algorithm for centroid and median, which can invert, and flexible, whose distances
// depend on the order of the earlier merges: each row i keeps a
// nearest neighbour among the live j > i and a lower bound of that row's least distance; a
// priority queue gives the row of the least bound, which is the next join once its bound is
// exact. A join lowers bounds where distances fall and leaves stale rows to be mended lazily.
#include <algorithm>
#include <cmath>
#include <limits>

#include "components/algservers/hca/hca_linkage.h"

namespace hca {

namespace {

// A binary min-heap of rows by their key (ties to the lower row), with each row's place kept so
// a key can move either way and a row can leave.
class RowHeap {
 public:
  RowHeap(const std::vector<double>& key, size_t rows) : key_(key), heap_(rows), place_(rows) {
    for (size_t r = 0; r < rows; ++r) heap_[r] = place_[r] = static_cast<uint32_t>(r);
    for (size_t p = rows / 2; p-- > 0;) Down(p);
  }
  uint32_t Top() const { return heap_[0]; }
  void Update(uint32_t row) {
    Up(place_[row]);
    Down(place_[row]);
  }
  void Remove(uint32_t row) {
    const size_t p = place_[row];
    Put(p, heap_.back());
    heap_.pop_back();
    if (p < heap_.size()) {
      Up(p);
      Down(place_[heap_[p]]);
    }
  }

 private:
  bool Less(uint32_t x, uint32_t y) const { return key_[x] < key_[y] || (key_[x] == key_[y] && x < y); }
  void Put(size_t p, uint32_t row) { heap_[p] = row, place_[row] = static_cast<uint32_t>(p); }
  void Up(size_t p) {
    const uint32_t row = heap_[p];
    for (; p > 0 && Less(row, heap_[(p - 1) / 2]); p = (p - 1) / 2) Put(p, heap_[(p - 1) / 2]);
    Put(p, row);
  }
  void Down(size_t p) {
    const uint32_t row = heap_[p];
    for (;;) {
      size_t c = 2 * p + 1;
      if (c >= heap_.size()) break;
      if (c + 1 < heap_.size() && Less(heap_[c + 1], heap_[c])) ++c;
      if (!Less(heap_[c], row)) break;
      Put(p, heap_[c]);
      p = c;
    }
    Put(p, row);
  }

  const std::vector<double>& key_;
  std::vector<uint32_t> heap_, place_;
};

}  // namespace

std::vector<Join> GenericJoins(std::vector<double>& triangle, size_t n, Linkage linkage) {
  auto at = [&](size_t i, size_t j) -> double& {
    return i < j ? triangle[TriangleIndex(n, i, j)] : triangle[TriangleIndex(n, j, i)];
  };
  const bool squared = UsesSquaredDistances(linkage);
  const size_t rows = n - 1;  // the last object has no j above it; it is always live
  std::vector<char> alive(n, 1);
  std::vector<uint32_t> live(n), place(n);
  for (size_t i = 0; i < n; ++i) live[i] = place[i] = static_cast<uint32_t>(i);
  std::vector<double> size(n, 1.0), bound(rows);
  std::vector<uint32_t> nearest(rows);
  auto rescan = [&](size_t i) {
    double least = std::numeric_limits<double>::infinity();
    uint32_t pick = static_cast<uint32_t>(n - 1);
    const double* row = &triangle[TriangleIndex(n, i, i + 1)];
    for (size_t j = i + 1; j < n; ++j)
      if (alive[j] && row[j - i - 1] < least) least = row[j - i - 1], pick = static_cast<uint32_t>(j);
    bound[i] = least, nearest[i] = pick;
  };
  for (size_t i = 0; i < rows; ++i) rescan(i);
  RowHeap heap(bound, rows);
  std::vector<Join> joins;
  joins.reserve(rows);
  for (size_t step = 0; step < rows; ++step) {
    uint32_t i = heap.Top(), j = nearest[i];
    while (bound[i] != at(i, j)) {
      rescan(i);
      heap.Update(i);
      i = heap.Top(), j = nearest[i];
    }
    const double dij = at(i, j), ni = size[i], nj = size[j];
    joins.push_back(Join{i, j, squared ? std::sqrt(std::max(dij, 0.0)) : dij, static_cast<double>(step)});
    alive[i] = 0;
    const uint32_t moved = live.back();
    live[place[i]] = moved, place[moved] = place[i];
    live.pop_back();
    heap.Remove(i);
    for (uint32_t k : live) {
      if (k == j) continue;
      const double v = LanceWilliams(linkage, at(k, i), at(k, j), dij, ni, nj, size[k]);
      at(k, j) = v;
      if (k > j) continue;
      if (nearest[k] == i) nearest[k] = j;
      if (v < bound[k]) bound[k] = v, nearest[k] = j, heap.Update(k);
    }
    size[j] = ni + nj;
    if (j < rows) {
      rescan(j);
      heap.Update(j);
    }
  }
  return joins;
}

}  // namespace hca
