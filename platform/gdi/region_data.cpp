/*
 * Builds, queries and combines regions held as sorted bands of rows with sorted spans. Combine
 * cuts both inputs into strips at their band edges, merges the spans of each strip with a sweep,
 * and passes the result to append, which joins equal neighbours. That keeps one form for each set
 * of pixels, and comparison, lookup and complexity depend on it.
 */
#include "platform/gdi/region_data.h"

#include <algorithm>

#include "platform/gdi/gdi.h"

namespace gdi {
namespace {

bool inside(bool a, bool b, RegionOp op) {
  switch (op) {
    case RegionOp::And: return a && b;
    case RegionOp::Or: return a || b;
    case RegionOp::Xor: return a != b;
    case RegionOp::Diff: return a && !b;
  }
  return false;
}

// One row of spans of a and b combined by a sweep over their edges.
std::vector<Span> combineSpans(const std::vector<Span>* a, const std::vector<Span>* b, RegionOp op) {
  static const std::vector<Span> none;
  const auto& sa = a ? *a : none;
  const auto& sb = b ? *b : none;
  std::vector<Span> out;
  // These count edges, not spans: an even index is the x0 of span index / 2, an odd one its x1.
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false;
  LONG start = 0;
  bool open = false;
  while (ia < sa.size() * 2 || ib < sb.size() * 2) {
    // A list that has run out reports the largest LONG, so the other list's edges come first.
    LONG xa = ia < sa.size() * 2 ? (ia % 2 ? sa[ia / 2].x1 : sa[ia / 2].x0) : 0x7FFFFFFF;
    LONG xb = ib < sb.size() * 2 ? (ib % 2 ? sb[ib / 2].x1 : sb[ib / 2].x0) : 0x7FFFFFFF;
    LONG x = std::min(xa, xb);
    // Edges at the same x are both taken before the test, so [0, 5) And [5, 9) never sees both
    // inside and yields nothing.
    if (xa == x) { inA = !inA; ++ia; }
    if (xb == x) { inB = !inB; ++ib; }
    // For [0, 10) Diff [4, 6), the state opens at 0, closes at 4, opens at 6 and closes at 10,
    // giving [0, 4) and [6, 10).
    bool now = inside(inA, inB, op);
    if (now && !open) { start = x; open = true; }
    else if (!now && open) {
      // A span that starts where the last one ended extends it, so the output holds no touching
      // spans.
      if (!out.empty() && out.back().x1 == start) out.back().x1 = x;
      else if (x > start) out.push_back({start, x});
      open = false;
    }
  }
  return out;
}

}  // namespace

RegionData RegionData::FromRect(LONG left, LONG top, LONG right, LONG bottom) {
  RegionData r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) r.bands_.push_back({top, bottom, {{left, right}}});
  return r;
}

RegionData RegionData::FromRows(LONG firstRow, const std::vector<std::vector<Span>>& rows) {
  RegionData r;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    auto spans = rows[i];
    r.append(firstRow + static_cast<LONG>(i), firstRow + static_cast<LONG>(i) + 1, std::move(spans));
  }
  return r;
}

// Bands must arrive from top to bottom, as only the last one is checked for merging: rows 3 and 4
// with equal spans become one band [3, 5). Empty rows are dropped, so box can take the front and
// back span of every band.
void RegionData::append(LONG top, LONG bottom, std::vector<Span>&& spans) {
  if (spans.empty() || top >= bottom) return;
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back({top, bottom, std::move(spans)});
}

int RegionData::complexity() const {
  if (bands_.empty()) return NULLREGION;
  return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void RegionData::box(LONG& left, LONG& top, LONG& right, LONG& bottom) const {
  left = top = right = bottom = 0;
  if (bands_.empty()) return;
  top = bands_.front().top;
  bottom = bands_.back().bottom;
  left = bands_[0].spans.front().x0;
  right = bands_[0].spans.back().x1;
  // Bands are sorted by row only, so the widest extent may lie in any of them.
  for (const auto& b : bands_) {
    left = std::min(left, b.spans.front().x0);
    right = std::max(right, b.spans.back().x1);
  }
}

const std::vector<Span>* RegionData::row(LONG y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](LONG v, const Band& b) { return v < b.bottom; });
  // The search finds the first band ending below y, which may start below it too: with bands [0,
  // 2) and [5, 8), row 3 finds the second and is in the gap.
  if (it == bands_.end() || y < it->top) return nullptr;
  return &it->spans;
}

bool RegionData::contains(LONG x, LONG y) const {
  const auto* spans = row(y);
  if (!spans) return false;
  for (const auto& s : *spans)
    if (x >= s.x0 && x < s.x1) return true;
  return false;
}

void RegionData::offset(LONG dx, LONG dy) {
  for (auto& b : bands_) {
    b.top += dy;
    b.bottom += dy;
    for (auto& s : b.spans) {
      s.x0 += dx;
      s.x1 += dx;
    }
  }
}

bool RegionData::operator==(const RegionData& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].top != o.bands_[i].top || bands_[i].bottom != o.bands_[i].bottom ||
        bands_[i].spans != o.bands_[i].spans)
      return false;
  return true;
}

RegionData RegionData::Combine(const RegionData& a, const RegionData& b, RegionOp op) {
  // Two rectangles meet in a rectangle: clips are mostly that, set again for every item drawn.
  if (op == RegionOp::And && (a.empty() || b.empty())) return RegionData();
  if (op == RegionOp::And && a.complexity() == SIMPLEREGION && b.complexity() == SIMPLEREGION) {
    const Band &p = a.bands_[0], &q = b.bands_[0];
    LONG left = std::max(p.spans[0].x0, q.spans[0].x0), right = std::min(p.spans[0].x1, q.spans[0].x1);
    LONG top = std::max(p.top, q.top), bottom = std::min(p.bottom, q.bottom);
    return left < right && top < bottom ? FromRect(left, top, right, bottom) : RegionData();
  }
  // Neither input changes between two neighbouring edges, so the first row of a strip speaks for
  // all of it. Rows [0, 10) and [5, 15) give strips [0, 5), [5, 10) and [10, 15); if Or yields the
  // same spans in each, append joins them into [0, 15).
  std::vector<LONG> edges;
  for (const auto* r : {&a, &b})
    for (const auto& band : r->bands_) {
      edges.push_back(band.top);
      edges.push_back(band.bottom);
    }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  RegionData out;
  for (size_t i = 0; i + 1 < edges.size(); ++i)
    out.append(edges[i], edges[i + 1], combineSpans(a.row(edges[i]), b.row(edges[i]), op));
  return out;
}

}  // namespace gdi
