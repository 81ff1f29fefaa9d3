/*
 * Finds where a line through a point, or the box between two points, meets a rectangle, in whole
 * pixels. The angle form of IntersectRect tries all four edges with IntersectHorzLine and
 * IntersectVertLine and gathers the distinct hits. The two-point form compares coordinates only.
 */
#include "grafon/drawing/intersect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "velmar/numerics/distributions.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kFloatTolerance = 1.1920929e-7;

double tanDegrees(float angle) { return std::tan(angle * kPi / 180); }
// Floats around 90 lie about 7.6e-6 apart, so there only exactly 90 passes.
bool near(float a, float b) { return std::fabs(a - b) < kFloatTolerance; }

}  // namespace

// With p (10, 20), angle 45 and a.y 50, x is 10 + 30 / 1 = 40. The point is stored even when it
// misses the segment. The tangent must not be 0.
bool IntersectHorzLine(const _IPT& a, const _IPT& b, const _IPT& p, float angle, _IPT& out) {
  int32_t x = p.x + Round((a.y - p.y) / tanDegrees(angle));
  out = {x, a.y};
  return std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x);
}

bool IntersectVertLine(const _IPT& a, const _IPT& b, const _IPT& p, float angle, _IPT& out) {
  int32_t y = p.y + Round(tanDegrees(angle) * (a.x - p.x));
  out = {a.x, y};
  return std::min(a.y, b.y) <= y && y <= std::max(a.y, b.y);
}

bool IntersectRect(const tagRECT& r, const _IPT& p, float angle, _IPT& out1, _IPT& out2) {
  if (near(angle, 0) || near(angle, 180)) {
    out1 = {r.left, p.y};
    out2 = {r.right, p.y};
    return true;
  }
  if (near(angle, 90) || near(angle, 270)) {
    out1 = {p.x, r.top};
    out2 = {p.x, r.bottom};
    return true;
  }
  std::vector<_IPT> hits;
  // A line through a corner hits two edges at one point. From (5, 5) at 45 degrees in a 0 to 10
  // square, four hits reduce to (0, 0) and (10, 10).
  auto add = [&](bool hit, const _IPT& q) {
    if (!hit) return;
    for (const auto& h : hits)
      if (h.x == q.x && h.y == q.y) return;
    hits.push_back(q);
  };
  _IPT q;
  // q is taken by reference, so add sees the point stored by the call in its first argument.
  add(IntersectHorzLine({r.left, r.top}, {r.right, r.top}, p, angle, q), q);
  add(IntersectVertLine({r.right, r.top}, {r.right, r.bottom}, p, angle, q), q);
  add(IntersectHorzLine({r.left, r.bottom}, {r.right, r.bottom}, p, angle, q), q);
  add(IntersectVertLine({r.left, r.top}, {r.left, r.bottom}, p, angle, q), q);
  if (hits.size() > 0) out1 = hits[0];
  if (hits.size() > 1) out2 = hits[1];
  return hits.size() == 2;
}

bool IntersectRect(const tagRECT& r, const _IPT& p1, const _IPT& p2, _IPT& o1, _IPT& o2, _IPT& o3, _IPT& o4,
                   _IPT& o5, _IPT& o6, unsigned& n) {
  bool A = r.left <= p1.x && p1.x <= r.right, B = r.top <= p1.y && p1.y <= r.bottom;
  bool C = r.left <= p2.x && p2.x <= r.right, D = r.top <= p2.y && p2.y <= r.bottom;
  // Counts coordinates in range, not points. At 4 both points are inside, and the answer is true
  // with no output written.
  n = A + B + C + D;
  if (n >= 1 && n <= 3) {
    // An outside coordinate is replaced by the edge of r on its side.
    int32_t x1 = A ? p1.x : r.left, y1 = B ? p1.y : r.top, x2 = C ? p2.x : r.right, y2 = D ? p2.y : r.bottom;
    // Each coordinate in range adds one side as two points. For a 0 to 10 square with (5, 5) and
    // (15, 15), n is 2 and the sides are (5, 10) to (5, 5) and (5, 5) to (10, 5).
    std::vector<_IPT> seg;
    if (A) seg.insert(seg.end(), {{x1, y2}, {x1, y1}});
    if (B) seg.insert(seg.end(), {{x1, y1}, {x2, y1}});
    if (C) seg.insert(seg.end(), {{x2, y1}, {x2, y2}});
    if (D) seg.insert(seg.end(), {{x2, y2}, {x1, y2}});
    _IPT* outs[6] = {&o1, &o2, &o3, &o4, &o5, &o6};
    size_t used = n == 1 ? 2 : std::min<size_t>(seg.size(), 2 * n);
    for (size_t i = 0; i < used && i < seg.size(); ++i) *outs[i] = seg[i];
  }
  return n != 0;
}
