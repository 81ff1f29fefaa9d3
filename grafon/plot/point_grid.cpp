/*
 * Sorts points into a square grid with a counting sort, so that each cell's points lie side by
 * side in flat arrays. Build finds the range of the usable points, counts them per cell, turns the
 * counts into offsets and then places them; Visit reads a cell from start_[cell] up to start_[cell
 * + 1].
 */
#include "grafon/plot/point_grid.h"

#include <algorithm>
#include <cmath>

void PointGrid::Clear() {
  side_ = 0;
  start_.clear(), order_.clear(), xs_.clear(), ys_.clear();
}

void PointGrid::Build(const std::vector<float>& x, const std::vector<float>& y, float missing) {
  Clear();
  auto usable = [missing](float v) { return v == v && v != missing && std::fabs(v) < 3.0e38f; };
  size_t n = std::min(x.size(), y.size()), kept = 0;
  bool first = true;
  for (size_t k = 0; k < n; ++k) {
    if (!usable(x[k]) || !usable(y[k])) continue;
    if (first) x0_ = x1_ = x[k], y0_ = y1_ = y[k], first = false;
    x0_ = std::min(x0_, x[k]), x1_ = std::max(x1_, x[k]);
    y0_ = std::min(y0_, y[k]), y1_ = std::max(y1_, y[k]);
    ++kept;
  }
  if (!kept) return;
  side_ = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(kept))));
  // When all values are equal the scale is 0, which avoids a division by zero and puts them in
  // cell 0 of that axis.
  sx_ = x1_ > x0_ ? side_ / (x1_ - x0_) : 0;
  sy_ = y1_ > y0_ ? side_ / (y1_ - y0_) : 0;
  size_t cells = static_cast<size_t>(side_) * side_;
  std::vector<uint32_t> cellOf(n, UINT32_MAX);
  start_.assign(cells + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    if (!usable(x[k]) || !usable(y[k])) continue;
    cellOf[k] = static_cast<uint32_t>(static_cast<size_t>(cellY(y[k])) * side_ + cellX(x[k]));
    // Counting one slot higher lets the running sum yield starts: counts 2, 0, 3 become 0, 2, 2,
    // 5.
    ++start_[cellOf[k] + 1];
  }
  for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
  order_.resize(kept), xs_.resize(kept), ys_.resize(kept);
  std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
  // A counting sort keeps the row order within every cell.
  for (size_t k = 0; k < n; ++k) {
    if (cellOf[k] == UINT32_MAX) continue;
    uint32_t at = next[cellOf[k]]++;
    order_[at] = static_cast<uint32_t>(k + 1), xs_[at] = x[k], ys_[at] = y[k];
  }
}
