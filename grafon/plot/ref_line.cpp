/*
 * Turns a shape stored in data values into pixels in three steps that build on each other.
 * DeterminePlotParams compares the shape's columns with the plot's and sets shows_ and swapped_;
 * InitDraw reads the values, swapped if need be, and scales them with the two axes; Draw uses the
 * resulting pixels and the pen. Running InitDraw before DeterminePlotParams would use the swap
 * state of an earlier plot. Without a pen no shape is drawn.
 */
#include "grafon/plot/ref_line.h"

#include <cmath>
#include <cstring>

#include "grafon/drawing/drawing.h"
#include "grafon/drawing/intersect.h"
#include "grafon/plot/plot_axis.h"

Pen& ReferencePen() {
  static Pen pen(0xFFFFFF, 1, PS_SOLID, TRANSPARENT);
  return pen;
}

RefLine::RefLine(const _IPT& point, float angle) : secondFlag_(true), angle_(angle), point1_(point) {}

void RefLine::SetLine(float x, float y, float angle) {
  kind_ = kRefLine;
  values_[0] = x, values_[1] = y, angle_ = angle;
}

void RefLine::SetRectangle(float x1, float y1, float x2, float y2) {
  kind_ = kRefRectangle;
  values_[0] = x1, values_[1] = y1, values_[2] = x2, values_[3] = y2;
}

void RefLine::SetOval(float cx, float cy, float rx, float ry) {
  kind_ = kRefOval;
  values_[0] = cx, values_[1] = cy, values_[2] = rx, values_[3] = ry;
}

// Pen, font and plot rectangle stay this shape's own. shows_ and swapped_ are not copied either,
// so DeterminePlotParams has to run before the copy is drawn.
void RefLine::CopyShape(const RefLine& other) {
  kind_ = other.kind_;
  std::memcpy(values_, other.values_, sizeof values_);
  angle_ = other.angle_;
  xColumn_ = other.xColumn_, yColumn_ = other.yColumn_;
}

void RefLine::DeterminePlotParams(UINT xColumn, UINT yColumn) {
  if (kind_ == kRefLine) CalculateLineParams(xColumn, yColumn);
  else CalculateRectParams(xColumn, yColumn);
}

void RefLine::CalculateLineParams(UINT x, UINT y) {
  // A wildcard fits either position. With xColumn_ any and yColumn_ 2, a plot of columns 2 against
  // 3 fails the direct test but passes the crossed one, so the line shows swapped.
  bool anyX = xColumn_ == kAnyColumn, anyY = yColumn_ == kAnyColumn;
  bool direct = (xColumn_ == x || anyX) && (yColumn_ == y || anyY);
  bool crossed = (xColumn_ == y || anyX) && (yColumn_ == x || anyY);
  shows_ = direct || crossed;
  // A direct match is never swapped, also on a plot of a column against itself.
  swapped_ = !direct && crossed;
}

void RefLine::CalculateRectParams(UINT x, UINT y) {
  shows_ = (xColumn_ == x && yColumn_ == y) || (xColumn_ == y && yColumn_ == x);
  swapped_ = shows_ && !(xColumn_ == x && yColumn_ == y);
}

void RefLine::GetRefPoint(float& x, float& y) const {
  x = swapped_ ? values_[1] : values_[0];
  y = swapped_ ? values_[0] : values_[1];
}

// Exchanging the axes mirrors the line about the diagonal: a horizontal 0 becomes 90, and 30
// becomes 60.
float RefLine::GetRefAngle() const { return swapped_ ? 90 - angle_ : angle_; }

void RefLine::GetRefRectangle(float& left, float& top, float& right, float& bottom) const {
  // Swapping exchanges the corners as well as the coordinates: values 1, 2, 3, 4 come back as left
  // 4, top 3, right 2, bottom 1.
  if (swapped_) left = values_[3], top = values_[2], right = values_[1], bottom = values_[0];
  else left = values_[0], top = values_[1], right = values_[2], bottom = values_[3];
}

void RefLine::GetRefOvalExtremes(float& xmin, float& xmax, float& ymin, float& ymax) const {
  float cx = values_[0], cy = values_[1], rx = values_[2], ry = values_[3];
  if (swapped_) xmin = cy - ry, xmax = cy + ry, ymin = cx - rx, ymax = cx + rx;
  else xmin = cx - rx, xmax = cx + rx, ymin = cy - ry, ymax = cy + ry;
}

void RefLine::InitDraw(PlotAxis& x, PlotAxis& y) {
  if (kind_ == kRefLine) InitLine(x, y);
  else if (kind_ == kRefRectangle) InitRect(x, y);
  else InitOval(x, y);
}

void RefLine::InitLine(PlotAxis& x, PlotAxis& y) {
  float px, py;
  GetRefPoint(px, py);
  point1_ = _IPT{x.ScaleCoord(px), y.ScaleCoord(py)};
  ScaleAngle(x.GetScale(), y.GetScale());
}

void RefLine::InitRect(PlotAxis& x, PlotAxis& y) {
  float l, t, r, b;
  GetRefRectangle(l, t, r, b);
  point1_ = _IPT{x.ScaleCoord(l), y.ScaleCoord(t)};
  point2_ = _IPT{x.ScaleCoord(r), y.ScaleCoord(b)};
}

void RefLine::InitOval(PlotAxis& x, PlotAxis& y) {
  float cx = swapped_ ? values_[1] : values_[0], cy = swapped_ ? values_[0] : values_[1];
  float rx = swapped_ ? values_[3] : values_[2], ry = swapped_ ? values_[2] : values_[3];
  point1_ = _IPT{x.ScaleCoord(cx), y.ScaleCoord(cy)};
  radiusX_ = x.GetScale() * rx;
  radiusY_ = y.GetScale() * ry;
}

void RefLine::ScaleAngle(float xScale, float yScale) {
  float a = GetRefAngle();
  // The tangent has no usable value at 90 degrees, and the arctangent would turn 180 into 0. These
  // angles stay on their axis under scaling, so they pass unchanged.
  if (a == 0 || a == 90 || a == -90 || a == 180) {
    screenAngle_ = a;
    return;
  }
  double radians = a * 3.14159265358979323846 / 180;
  // Slopes scale by yScale / xScale: 45 degrees with a ratio of 2 gives atan(2), about 63.4. The
  // result lies between -90 and 90, which is enough for a line without a direction: 135 at equal
  // scales becomes -45.
  screenAngle_ = static_cast<float>(std::atan(std::tan(radians) * yScale / xScale) * 180 * 0.3183098861837697);
}

void RefLine::Draw(MvDC dc) {
  if (kind_ == kRefLine) DrawLines(dc);
  else if (kind_ == kRefRectangle) DrawRectangle(dc);
  else DrawOval(dc);
}

void RefLine::DrawLines(MvDC& dc) {
  _IPT a, b;
  if (!pen_ || !IntersectRect(plotRect_, point1_, screenAngle_, a, b)) return;
  pen_->Use(dc);
  Line(dc, a, b);
  pen_->Return(dc);
}

void RefLine::DrawRectangle(MvDC& dc) {
  if (!pen_) return;
  _IPT o[6];
  unsigned n = 0;
  // n is the number of visible pieces, with two points each in o. Four is drawn as the whole frame
  // from its two corners; one to three pieces are drawn as separate lines.
  IntersectRect(plotRect_, point1_, point2_, o[0], o[1], o[2], o[3], o[4], o[5], n);
  if (n == 4) {
    FrameRect(dc, tagRECT{point1_.x, point1_.y, point2_.x, point2_.y}, *pen_);
    return;
  }
  if (n == 0 || n > 3) return;
  pen_->Use(dc);
  for (unsigned i = 0; i < n; ++i) Line(dc, o[2 * i], o[2 * i + 1]);
  pen_->Return(dc);
}

void RefLine::DrawOval(MvDC& dc) {
  if (pen_)
    Ellipse(dc, *pen_, static_cast<float>(point1_.x), static_cast<float>(point1_.y), radiusX_, radiusY_, 0);
}

void RefLine::DrawTextA(MvDC& dc) {
  labelFlag_ = std::strlen(label_) > 3;
  if (!labelFlag_ || !font_) return;
  font_->Use(dc);
  HDC h = dc.GetHDC();
  UINT old = SetTextAlign(h, TA_LEFT);
  int y = point1_.y - (static_cast<int>(font_->GetHeight()) / 2 + 1);
  TextOutA(h, point1_.x, y, label_, static_cast<int>(std::strlen(label_)));
  SetTextAlign(h, old);
  font_->Return(dc);
}
