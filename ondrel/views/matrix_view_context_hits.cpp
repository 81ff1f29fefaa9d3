/*
 * Answers what lies under the pointer or inside a rectangle, working in pixels. A test narrows the
 * plot to the few positions near the pointer, turns those into pixel points and measures the
 * segments between neighbours. Curves and positions count from 1, so a curve number of 0 means
 * nothing was found. The nearest curve found this way also supplies the text and colour of the
 * info drag, whose pack is filled here with its lines, font, brush and box.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ondrel/views/drag_info_pack.h"
#include "ondrel/views/matrix_view_context.h"

namespace ondrel {

namespace {
constexpr double kDegrees = 57.29577951307855;
constexpr float kMissingValue = 1e38f;

// A missing value is marked in y alone; x stays valid, so a lone neighbour can still be compared
// by pixel column.
bool present(const MvPoint& p) { return p.y != MatrixViewContext::kMissingPixel; }

MvRect bounds(const MvPoint& a, const MvPoint& b) { return MvRect(a, b); }

// Where segment a-b and line c-d cross, when they are not parallel.
bool crossing(const MvPoint& a, const MvPoint& b, const MvPoint& c, const MvPoint& d, MvPoint& out) {
  // Solves a + t * (b - a) for the unbounded lines: t is not held to 0..1, so callers must check
  // the result against their own boxes. For (0,0)-(10,10) and (0,10)-(10,0), det is -200 and t is
  // -100 / -200 = 0.5, giving (5,5).
  double r1 = b.x - a.x, s1 = b.y - a.y, r2 = d.x - c.x, s2 = d.y - c.y;
  double angle1 = std::atan(s1 / r1) * kDegrees, angle2 = std::atan(s2 / r2) * kDegrees;
  if (angle1 - angle2 == 0) return false;
  double det = r1 * s2 - s1 * r2;
  if (det == 0) return false;
  double t = ((c.x - a.x) * s2 - (c.y - a.y) * r2) / det;
  out = MvPoint(static_cast<int>(a.x + t * r1), static_cast<int>(a.y + t * s1));
  return true;
}
}  // namespace

// All four edges count as inside, so a rectangle without width or height still contains the points
// on it.
bool MatrixViewContext::IsPointInRect(const MvPoint& p, const MvRect& r) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// With whole set, the position is rounded to the nearest integer, halves upwards: 2.5 becomes 3.
double MatrixViewContext::GetXIndexFromPixel(const MvPoint& p, bool whole) const {
  double v = xAxis_->UnscaleCoord(p.x);
  return whole ? std::floor(v + 0.5) : v;
}

// Only the positions under the span are walked: a hit test costs what the pointer covers.
void MatrixViewContext::GetVertexRange(int a, int b, ULONG& first, ULONG& last) const {
  // With no vertices the result is first 1 and last 0, on which the callers' loops do not run.
  ULONG n = GetMaxNumPlotVertices();
  first = 1, last = n;
  if (n == 0) return;
  double s;
  if (a == b) {
    s = GetXIndexFromPixel(MvPoint(a, 0), false);
  } else {
    double u = GetXIndexFromPixel(MvPoint(a, 0), false), v = GetXIndexFromPixel(MvPoint(b, 0), false);
    // An axis never scaled maps no pixel to a position: every position is under the span.
    if (!std::isfinite(u) || !std::isfinite(v)) return;
    // The span covers at most one position step, so the range comes straight from the fractions:
    // 3.2 to 3.8 gives 3..4. If a whole position lies between the ends, lo meets hi and both are
    // widened: 3.2 to 4.1 gives 4 and 4, then 3..5.
    if (v - u <= 1) {
      double lo = std::floor(v), hi = std::ceil(u);
      // lo is overwritten first, which is why floor(v) is computed again for hi.
      if (lo >= hi) lo = std::min(lo, hi) - 1, hi = std::max(std::floor(v), hi) + 1;
      first = static_cast<ULONG>(std::clamp(lo, 1.0, static_cast<double>(n)));
      last = static_cast<ULONG>(std::clamp(hi, 1.0, static_cast<double>(n)));
      return;
    }
    s = GetXIndexFromPixel(MvPoint(a + static_cast<int>(0.5 * (b - a)), 0), false);
  }
  // Both walks start at the middle position and move outwards. If it is outside the vertices, or
  // not a number, they start at the ends instead and the whole range results.
  bool inside = s > 1 && s < n;
  ULONG start = inside ? static_cast<ULONG>(s) : 1, end = inside ? static_cast<ULONG>(s) : n;
  // The strict comparison keeps one vertex left of the span, so the segment entering it is tested
  // too. With vertices 10 pixels apart and position 5 at the pointer's pixel, the result is 4..6.
  first = 1;
  for (ULONG i = start; i >= 1; --i)
    if (vertexPixel(i) < a) {
      first = i;
      break;
    }
  last = n;
  for (ULONG i = end; i <= n; ++i)
    if (vertexPixel(i) > b) {
      last = i;
      break;
    }
}

MvPoint MatrixViewContext::GetVertexPoint(ULONG curve, ULONG position) const {
  // The point starts out as missing and gets a y only if the map gives a usable row and that row
  // holds a value. Without a map the row is 0, so the point stays missing.
  MvPoint p(vertexPixel(position), kMissingPixel);
  float row = vertexMap_ ? vertexMap_->Get(position) : 0;
  if (row <= 0 || row >= kMissingValue) return p;
  float v = viewData_->GetPointYCoord(static_cast<ULONG>(row), curve);
  if (v != kMissingValue) p.y = yAxis_->ScaleCoord(v);
  return p;
}

// Sloping lines are measured by horizontal or vertical distance, whichever fits, and without
// regard to the segment's ends. For (0,10)-(10,30), m is 2 and k is 10; the point (5,22) is 1
// pixel off sideways and 2 in height. A slope of 0 must return early because the sideways distance
// divides by m.
bool MatrixViewContext::IsPointNearSegment(const MvPoint& a, const MvPoint& b, const MvPoint& p, int t) {
  double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, px = p.x, py = p.y;
  if (x1 != x2) {
    double m = (y2 - y1) / (x2 - x1);
    if (m == 0) return std::fabs(y2 - py) <= t;
    double k = (x2 * y1 - x1 * y2) / (x2 - x1);
    return std::fabs((py - k) / m - px) <= t || std::fabs(m * px + k - py) <= t;
  }
  if (py < std::min(y1, y2) || py > std::max(y1, y2)) return false;
  return std::max(std::fabs(y1 - py), std::fabs(y2 - py)) <= t;
}

bool MatrixViewContext::withinVertices(const MvPoint& p) const {
  ULONG n = GetMaxNumPlotVertices();
  if (n == 0 || !IsPointInRect(p, plotRect_)) return false;
  // min and max make the test work whichever end of the axis holds position 1.
  LONG a = vertexPixel(1), b = vertexPixel(n);
  return p.x >= std::min(a, b) && p.x <= std::max(a, b);
}

bool MatrixViewContext::IsCurveUnderPoint(ULONG curve, const MvPoint& p) const {
  if (!withinVertices(p) || !IsCurveVisible(curve)) return false;
  ULONG first, last;
  GetVertexRange(p.x, p.x, first, last);
  for (ULONG i = std::max<ULONG>(first, 1); i < last; ++i) {
    MvPoint a = GetVertexPoint(curve, i), b = GetVertexPoint(curve, i + 1);
    bool hit = false;
    if (present(a) && present(b)) {
      // A level or upright segment has a box without thickness, which would defeat the tolerance,
      // so it skips the box test. Sloping ones need it because the distance test ignores their
      // ends.
      if (a.x == b.x || a.y == b.y || IsPointInRect(p, bounds(a, b))) hit = IsPointNearSegment(a, b, p, kHitTolerance);
    } else if (present(a) || present(b)) {
      // A vertex beside a missing one has no segment to measure, so it can be hit only in its own
      // pixel column.
      const MvPoint& v = present(a) ? a : b;
      if (p.x == v.x) hit = IsPointNearSegment(v, v, p, kHitTolerance);
    }
    if (hit) return true;
  }
  return false;
}

bool MatrixViewContext::IsCurveInRect(ULONG curve, const MvRect& r) const {
  if (!IsCurveVisible(curve)) return false;
  ULONG first, last;
  GetVertexRange(r.left, r.right, first, last);
  // A vertex inside the rectangle settles the question before any crossing is computed.
  for (ULONG i = first + 1; i + 1 <= last; ++i) {
    MvPoint v = GetVertexPoint(curve, i);
    if (present(v) && IsPointInRect(v, r)) return true;
  }
  // A line that passes right through a rectangle must cross one of its diagonals, so two tests
  // replace four against the sides.
  const MvPoint corners[2][2] = {{MvPoint(r.left, r.bottom), MvPoint(r.right, r.top)},
                                 {MvPoint(r.left, r.top), MvPoint(r.right, r.bottom)}};
  for (ULONG i = first; i < last; ++i) {
    MvPoint a = GetVertexPoint(curve, i), b = GetVertexPoint(curve, i + 1);
    if (!present(a) || !present(b) || a.x == b.x) continue;
    for (const auto& diagonal : corners) {
      MvPoint c;
      // Both box checks are needed, since the crossing may lie beyond the end of the segment or of
      // the diagonal.
      if (crossing(a, b, diagonal[0], diagonal[1], c) && IsPointInRect(c, bounds(a, b)) && IsPointInRect(c, r))
        return true;
    }
  }
  return false;
}

ULONG MatrixViewContext::FindNearestCurve(const MvPoint& p) const {
  if (!withinVertices(p)) return 0;
  ULONG n = GetMaxNumPlotVertices(), first, last;
  GetVertexRange(p.x, p.x, first, last);
  // One more position on either side lets a segment that ends just beside the pointer compete.
  first = first > 1 ? first - 1 : 1;
  last = last < n ? last + 1 : n;
  ULONG best = 0;
  double smallest = 0;
  for (ULONG c = 1; c <= viewData_->GetMaxNumCurves(); ++c) {
    if (!IsCurveVisible(c)) continue;
    for (ULONG i = first; i < last; ++i) {
      MvPoint a = GetVertexPoint(c, i), b = GetVertexPoint(c, i + 1);
      double d;
      if (!present(a) || !present(b)) {
        // A gap gets a distance so large that a real segment beats it and the final tolerance
        // check rejects it.
        d = 1e20;
      } else {
        double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        auto dist = [&](double x, double y) { return std::hypot(p.x - x, p.y - y); };
        if (len2 == 0) {
          d = dist(a.x, a.y);
        } else {
          // t places the foot of the perpendicular along the segment. For (0,0)-(10,0) and the
          // pointer at (4,3), t is 40 / 100 = 0.4, the foot is (4,0) and the distance 3. Outside
          // 0..1 the nearer end counts.
          double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
          if (t >= 0 && t <= 1)
            d = dist(static_cast<int>(a.x + t * dx), static_cast<int>(a.y + t * dy));
          else
            d = std::min(dist(a.x, a.y), dist(b.x, b.y));
        }
      }
      // The strict comparison leaves a tie with the lower curve number.
      if (best == 0 || d < smallest) best = c, smallest = d;
    }
  }
  return best && std::sqrt(smallest) <= kHitTolerance ? best : 0;
}

void MatrixViewContext::FillInfoDragPack(_DragStructTag* pack) {
  if (!pack || !pack->DC) return;
  ULONG curve = FindNearestCurve(pack->point);
  MvNames* lines = new MvNames(ULONG{2}, ULONG{0});
  if (curve) {
    char number[24];
    std::snprintf(number, sizeof number, "# %u", static_cast<unsigned>(curve));
    const char* label = GetCurveLabel(curve);
    lines->Set(0, label ? label : "");
    lines->Set(1, number);
    pack->textColor = GetCurveColor(curve);
  } else {
    lines->Set(0, "");
    lines->Set(1, "");
    pack->textColor = GetColor(PC_INTERIOR, 0);
  }
  pack->SetLines(lines);
  // The pack owns its font and brush, so the old ones are freed before new ones replace them.
  delete pack->font;
  pack->font = GetFont(PC_LINE_LABEL, 0);
  delete pack->brush;
  pack->brush = GetBrush(PC_INTERIOR, 0);
  MvDC& dc = *pack->DC;
  // The text is measured in the font stored in the pack, and the previous font is put back
  // afterwards.
  CFont* previous = pack->font ? dc.SelectObject(pack->font) : nullptr;
  CSize first = dc.GetTextExtent(lines->Ref(0)), second = dc.GetTextExtent(lines->Ref(1));
  if (pack->font) dc.SelectObject(previous);
  pack->show = true;
  int w = std::max(first.cx, second.cx), h = first.cy;
  const MvPoint& p = pack->point;
  // The box starts half a line below and right of the pointer and is two lines high. With the
  // pointer at (100,50), h 10 and w 60 it is (105,55)-(165,75).
  MvRect box(p.x + h / 2, p.y + h / 2, p.x + h / 2 + w, p.y + 2 * h + h / 2);
  // A box that overhangs the plot is moved back by the overhang, not shrunk.
  if (box.right > plotRect_.right) box.OffsetRect(plotRect_.right - box.right, 0);
  if (box.bottom > plotRect_.bottom) box.OffsetRect(0, plotRect_.bottom - box.bottom);
  pack->box = box;
}

// Writes the curve's label at the vertex and its number one text height below; a missing vertex
// draws nothing.
void MatrixViewContext::ShowInfoInOptionPlot(MvDC& dc, ULONG curve, ULONG position) {
  MvPoint at = GetVertexPoint(curve, position);
  if (!present(at)) return;
  MvFont* font = GetFont(PC_LINE_LABEL, 0);
  CFont* previous = font ? dc.SelectObject(font) : nullptr;
  dc.SetTextColor(GetCurveColor(curve));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(0);
  const char* label = GetCurveLabel(curve);
  if (!label) label = "";
  int h = dc.GetTextExtent(label).cy;
  dc.TextOutA(at.x, at.y, label);
  char number[24];
  std::snprintf(number, sizeof number, "# %u", static_cast<unsigned>(curve));
  dc.TextOutA(at.x, at.y + h, number);
  // The previous font must be selected again before this one is deleted, because a GDI font must
  // not be deleted while a device context holds it.
  if (font) dc.SelectObject(previous);
  delete font;
}

}  // namespace ondrel
