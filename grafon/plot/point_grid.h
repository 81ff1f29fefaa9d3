#pragma once
// Points bucketed in a uniform grid over their data coordinates, about one point a cell, so that
// drawing, searching and rectangle tests visit only the cells a range meets. Within a cell the
// points keep their row order.
#include "grafon/grafon_api.h"
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#pragma GCC visibility push(default)

class GRAFON_API PointGrid {
 public:
  // Rows 1..n at (x[k], y[k]) for k = row - 1; a missing value (NaN or beyond the float range)
  // leaves its row out.
  void Build(const std::vector<float>& x, const std::vector<float>& y, float missing);
  void Clear();
  bool Empty() const { return order_.empty(); }
  // The rows whose cells meet the range, cell by cell; f(row, x, y). An f answering bool ends
  // the visit when it answers true.
  template <class F>
  void Visit(float xMin, float xMax, float yMin, float yMax, F f) const {
    if (order_.empty() || xMax < x0_ || yMax < y0_ || xMin > x1_ || yMin > y1_) return;
    int c0 = cellX(xMin), c1 = cellX(xMax), r0 = cellY(yMin), r1 = cellY(yMax);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        size_t cell = static_cast<size_t>(r) * side_ + c;
        for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
          if constexpr (std::is_same_v<decltype(f(order_[k], xs_[k], ys_[k])), bool>) {
            if (f(order_[k], xs_[k], ys_[k])) return;
          } else {
            f(order_[k], xs_[k], ys_[k]);
          }
        }
      }
  }

 private:
  int cellX(float v) const { return clampCell((v - x0_) * sx_); }
  int cellY(float v) const { return clampCell((v - y0_) * sy_); }
  int clampCell(float t) const {
    if (!(t > 0)) return 0;
    return t >= side_ ? side_ - 1 : static_cast<int>(t);
  }
  int side_ = 0;
  float x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, sx_ = 0, sy_ = 0;
  std::vector<uint32_t> start_, order_;
  std::vector<float> xs_, ys_;
};

#pragma GCC visibility pop
