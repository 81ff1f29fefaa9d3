#pragma once
// Regions as bands of rows: each band covers rows [top, bottom) and holds sorted, disjoint,
// non-touching spans [x0, x1). Bands are sorted, disjoint, and two touching bands never hold the
// same spans, so equal regions have equal data.
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace gdi {

struct Span {
  LONG x0;
  LONG x1;
  bool operator==(const Span& o) const { return x0 == o.x0 && x1 == o.x1; }
};

struct Band {
  LONG top;
  LONG bottom;
  std::vector<Span> spans;
};

enum class RegionOp { And, Or, Xor, Diff };

class RegionData {
 public:
  RegionData() = default;
  static RegionData FromRect(LONG left, LONG top, LONG right, LONG bottom);
  // Rows of spans sampled at pixel centres, one vector per row from firstRow; rows are merged.
  static RegionData FromRows(LONG firstRow, const std::vector<std::vector<Span>>& rows);

  bool empty() const { return bands_.empty(); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int complexity() const;
  void box(LONG& left, LONG& top, LONG& right, LONG& bottom) const;
  bool contains(LONG x, LONG y) const;
  // The spans of row y, or null when the row holds none.
  const std::vector<Span>* row(LONG y) const;
  const std::vector<Band>& bands() const { return bands_; }
  void offset(LONG dx, LONG dy);
  bool operator==(const RegionData& o) const;

  static RegionData Combine(const RegionData& a, const RegionData& b, RegionOp op);

 private:
  void append(LONG top, LONG bottom, std::vector<Span>&& spans);
  std::vector<Band> bands_;
};

}  // namespace gdi

#pragma GCC visibility pop
