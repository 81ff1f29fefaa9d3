/*
 * Keeps a reference line as a point and an angle in degrees, finds where it crosses a level or
 * upright side, draws it with its label, and widens a plot range until a level line shows.
 * ComputeIntercept works in the units of the stored point, while Draw takes pixel ends from its
 * caller and clips to the rectangle SetRect stored, so that must be set first. RefLineTable owns
 * its lines and offers one range to each in turn.
 */
#include "ondrel/plot/ref_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/views/view_context.h"
#include "velmar/numerics/distributions.h"

namespace ondrel {

namespace {
constexpr double kPi = 3.14159265359;
constexpr double kNearlyZero = 1e-5;

bool between(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }
}  // namespace

void RefLine::SetLine(float x, float y, float angle) {
  refX_ = x;
  refY_ = y;
  angle_ = angle;
}

void RefLine::GetRefPoint(float& x, float& y) const {
  x = refX_;
  y = refY_;
}

void RefLine::SetLabel(const char* text) {
  if (!text) text = "";
  std::strncpy(label_, text, kLabelChars);
  // strncpy writes no terminator when the text fills all kLabelChars.
  label_[kLabelChars] = 0;
}

void RefLine::SetFlags(unsigned flags) {
  showLabel_ = (flags & kShowLabel) != 0;
  labelBelow_ = (flags & kLabelBelow) != 0;
}

void RefLine::SetRect(MvRect& r) { clip_ = MvRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1); }

double RefLine::radians() const { return angle_ * kPi / 180; }

// A slanted side gives false. A line through (0, 1) at 45 degrees meets the side x = 2, y 0 to 5,
// at (2, 3). A false answer can still leave out filled, with a crossing beyond the side's ends.
bool RefLine::ComputeIntercept(RPOINT& a, RPOINT& b, RPOINT* out) const {
  RPOINT unused;
  if (!out) out = &unused;
  const double t = radians(), s = std::fabs(std::sin(t));
  if (s < kNearlyZero) {
    if (a.x != b.x) return false;
    *out = {a.x, refY_};
    return between(refY_, a.y, b.y);
  }
  // The sine is flat near 90 degrees, so lines within about a quarter of a degree count as
  // upright, 89.8 among them.
  if (std::fabs(s - 1) < kNearlyZero) {
    if (a.y != b.y) return false;
    *out = {refX_, a.y};
    return between(refX_, a.x, b.x);
  }
  const double m = std::tan(t), c = refY_ - refX_ * m;
  if (a.x == b.x) {
    *out = {a.x, m * a.x + c};
    return between(out->y, a.y, b.y);
  }
  if (a.y == b.y) {
    *out = {(a.y - c) / m, a.y};
    return between(out->x, a.x, b.x);
  }
  return false;
}

CSize RefLine::GetLabelExtent(MvDC& dc, ViewContext* ctx) const {
  if (angle_ != 0 || !ctx) return CSize(0, 0);
  MvFont* font = ctx->GetFont(5, 1);
  if (!font) return CSize(0, 0);
  CFont* previous = dc.SelectObject(font);
  CSize extent = dc.GetTextExtent(label_);
  if (previous) dc.SelectObject(previous);
  delete font;
  return extent;
}

void RefLine::Draw(MvDC& dc, ViewContext* ctx, MvPoint& p1, MvPoint& p2) {
  MvRgn clip(clip_);
  dc.SelectObject(&clip);
  int oldMode = dc.SetBkMode(TRANSPARENT);
  MvPen* pen = ctx ? ctx->GetPen(5, 1) : nullptr;
  if (pen) {
    ctx->SelectPen(dc, pen);
    dc.MoveTo(p1);
    dc.LineTo(p2);
    ctx->ReturnPen(dc);
    delete pen;
  }
  if (showLabel_ && ctx) drawLabel(dc, ctx, p1, p2);
  dc.SetBkMode(oldMode);
}

void RefLine::drawLabel(MvDC& dc, ViewContext* ctx, MvPoint& p1, MvPoint& p2) {
  MvFont* font = ctx->GetFont(5, 1);
  if (!font) return;
  MvFont* rotated = font->GenRotatedFont(Round(angle_ * 10.0));
  if (!rotated) {
    delete font;
    return;
  }
  const double t = radians();
  float o = static_cast<float>(font->GetHeight(dc) / 2 + 1);
  if (!labelBelow_) o = -o;
  // The offset is perpendicular to the line, in pixels with y growing downwards: at angle 0 a
  // height of 16 puts the anchor 9 below, or 9 above when o is negated.
  MvPoint anchor((p1.x + p2.x) / 2 + Round(o * std::sin(t)), (p1.y + p2.y) / 2 + Round(o * std::cos(t)));
  UINT oldAlign = dc.SetTextAlign(labelBelow_ ? TA_CENTER | TA_TOP : TA_CENTER | TA_BOTTOM);
  COLORREF oldColour = dc.SetTextColor(ctx->GetColor(5, 1));
  ctx->SelectFont(dc, rotated);
  dc.TextOutA(anchor, label_);
  dc.SetTextColor(oldColour);
  ctx->ReturnFont(dc);
  // The alignment is the DC's state too; nobody asked for it to stay changed.
  dc.SetTextAlign(oldAlign);
  delete rotated;
  delete font;
}

void RefLine::ExpandPlotRectangleToDisplayReferenceLine(float&, float& yLow, float&, float& yHigh) const {
  if (!forceDisplay_ || angle_ != 0) return;
  const float c = (yHigh - yLow) / 20;
  // With 0 to 100, c is 5: a line at -10 moves yLow to -15, or to -20 when a label hangs below,
  // and one at 50 changes nothing.
  if (yLow + c >= refY_) {
    yLow = std::min(yLow, refY_) - ((showLabel_ && labelBelow_) ? 2 * c : c);
  } else if (yHigh - c <= refY_) {
    yHigh = std::max(yHigh, refY_) + ((showLabel_ && !labelBelow_) ? 2 * c : c);
  }
}

RefLineTable::~RefLineTable() {
  // Lines answered by Add stay the table's, so callers must not delete them.
  for (UINT i = 0; i < lines_.Size(); ++i) delete lines_[static_cast<INT>(i)];
}

RefLine* RefLineTable::Add(float x, float y, float angle) {
  RefLine* line = new RefLine;
  line->SetLine(x, y, angle);
  lines_[static_cast<INT>(lines_.Size())] = line;
  return line;
}

void RefLineTable::ExpandRangeForRefLineDisplay(float& xLow, float& yLow, float& xHigh, float& yHigh) {
  // Each line sees the range its predecessors widened, and its margin grows with that range, so
  // the order of Add can change the result.
  for (UINT i = 0; i < lines_.Size(); ++i)
    lines_[static_cast<INT>(i)]->ExpandPlotRectangleToDisplayReferenceLine(xLow, yLow, xHigh, yHigh);
}

}  // namespace ondrel
