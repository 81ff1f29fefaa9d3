/*
 * Works out the value ranges the axes should cover and redraws the plot for a zoomed range. Ranges
 * come from the source matrix or from its included cells, are reconciled with the current limits,
 * widened by visible reference shapes and, on request, made equally long. CalcPlotRanges only
 * returns its result; DrawZoom is what changes the axes.
 */
#include "grafon/plot/plot_frame.h"

#include <algorithm>
#include <cmath>

#include "grafon/plot/ref_line.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

// Definitely below / above: beyond the relative tolerance of the larger magnitude.
bool DefinitelyLess(float a, float b) {
  // At a magnitude of 100 the tolerance is about 0.00012, so 100.0001 does not count as above 100
  // but 100.001 does.
  return b - a > 1.1920929e-6 * std::fmax(std::fabs(a), std::fabs(b));
}

// Starts inside out, so the first value added becomes both ends. A range that meets only missing
// values stays inverted.
struct Range {
  float lo = kMissingFloat, hi = -kMissingFloat;
  void Add(float v) {
    if (v == kMissingFloat) return;
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
};

// One source column (0: every column) of the matrix under the view, empty cells left out.
Range SourceRange(Matrix* m, ULONG column) {
  Range r;
  if (!m) return r;
  ULONG first = column ? column : 1, last = column ? column : m->GetCols();
  // A column beyond the matrix yields the empty range instead of a read past the end.
  for (ULONG c = first; c <= last && c <= m->GetCols(); ++c)
    for (ULONG row = 1; row <= m->GetRows(); ++row) r.Add(m->Get(c, row));
  return r;
}

// One mapped column (0: every column) over the included cells.
Range MappedRange(MappedMatrix* m, ULONG column) {
  Range r;
  ULONG first = column ? column : 1, last = column ? column : m->GetCols();
  for (ULONG c = first; c <= last; ++c)
    for (ULONG row = 1; row <= m->GetRows(); ++row) r.Add(m->Get(c, row));
  return r;
}

}  // namespace

void ImPlot::DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) {
  // Axes and base graph both hold limits, so both are set before Open maps the new range to
  // pixels.
  x_.SetLimits(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  y_.SetLimits(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  SetLimitsX(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  SetLimitsY(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  Open(dc);
  SetPlotPenColors();
  PlotCurve(dc, nullptr);
  // PlotCurve frees the pens itself, except when it returns early.
  FreePens();
}

void ImPlot::WidenByShapes(float& xMin, float& xMax, float& yMin, float& yMax) {
  const float gx = 0, gy = 0;
  auto widen = [](float& lo, float& hi, float a, float b) {
    lo = std::min({lo, a, b});
    hi = std::max({hi, a, b});
  };
  for (UINT i = 0; i < refLines_.Count(); ++i) {
    RefLine* shape = refLines_.At(i);
    if (!shape->WillShow()) continue;
    float a, b, c, d;
    switch (shape->GetKind()) {
      case kRefLine:
        shape->GetRefPoint(a, b);
        // A level line only fixes a y value and an upright one only an x value; lines at other
        // angles widen nothing.
        if (shape->GetRefAngle() == 0) widen(yMin, yMax, b - gy, b + gy);
        if (shape->GetRefAngle() == 90) widen(xMin, xMax, a - gx, a + gx);
        break;
      case kRefRectangle:
        shape->GetRefRectangle(a, b, c, d);
        widen(xMin, xMax, a - gx, c + gx);
        widen(yMin, yMax, b - gy, d + gy);
        break;
      case kRefOval:
        // The x extremes arrive in a and c, the y extremes in b and d, matching the rectangle's
        // layout.
        shape->GetRefOvalExtremes(a, c, b, d);
        widen(xMin, xMax, a - gx, c + gx);
        widen(yMin, yMax, b - gy, d + gy);
        break;
    }
  }
}

PlotRanges ImPlot::CalcPlotRanges(ScaleType scale, OriginScalingMode origin, PointScalingMode xPoints,
                                  PointScalingMode yPoints, int fixX, float xValue, int fixY, float yValue) {
  PlotRanges out{x_.GetMin(), x_.GetMax(), y_.GetMin(), y_.GetMax()};
  // Without data the current axis limits are returned unchanged.
  if (!yData_) return out;
  auto columnRange = [&](UINT column, PointScalingMode mode) {
    if (mode == kPointsIncluded) return MappedRange(yData_, column);
    Matrix* m = yData_->GetMatrix();
    // When the mapped matrix shows a different number of columns, the column number is translated
    // to its source column before the full matrix is scanned.
    bool remapped = m && yData_->GetCols() != m->GetCols();
    return SourceRange(m, remapped ? yData_->GetSourceCol(column) : column);
  };
  Range rx, ry;
  if (xData_) {
    rx = xPoints == kPointsIncluded ? MappedRange(xData_, 0) : SourceRange(xData_->GetMatrix(), 0);
    ry = yPoints == kPointsIncluded ? MappedRange(yData_, 0) : SourceRange(yData_->GetMatrix(), 0);
  } else {
    // Row numbers serve as coordinates here; 10 points give 0.6 to 10.4, which leaves room around
    // the first and last.
    const Range counted{0.6f, static_cast<float>(numPoints_) + 0.4f};
    rx = xColumn_ ? columnRange(xColumn_, xPoints) : counted;
    ry = yColumn_ ? columnRange(yColumn_, yPoints) : counted;
  }
  // The axes carry no margin of their own here.
  const float gx = 0;
  if (fixX) rx.hi = gx != 0 ? xValue + 0.4f : xValue;
  if (fixY) ry.hi = yValue + 0.4f;
  if (origin == kOriginGrowOnly) {
    // An old limit gives way only to data definitely beyond it: limits 0 to 10 with data from 2 to
    // 12 become 0 to 12.
    if (!DefinitelyLess(rx.lo, x_.GetMin())) rx.lo = x_.GetMin();
    if (!DefinitelyLess(x_.GetMax(), rx.hi)) rx.hi = x_.GetMax();
    if (!DefinitelyLess(ry.lo, y_.GetMin())) ry.lo = y_.GetMin();
    if (!DefinitelyLess(y_.GetMax(), ry.hi)) ry.hi = y_.GetMax();
  }
  // Shapes come after the limits are settled and before equal scaling, so their extent counts in
  // the common width.
  WidenByShapes(rx.lo, rx.hi, ry.lo, ry.hi);
  if (scale == kScaleEqual && xColumn_ && yColumn_) {
    double wx = rx.hi - rx.lo, wy = ry.hi - ry.lo;
    // The shorter range grows evenly at both ends to match the longer: widths 4 and 10 add 3 on
    // each side of the first.
    double w = DefinitelyLess(static_cast<float>(wx), static_cast<float>(wy)) ? wy : wx;
    rx.lo -= static_cast<float>((w - wx) / 2), rx.hi += static_cast<float>((w - wx) / 2);
    ry.lo -= static_cast<float>((w - wy) / 2), ry.hi += static_cast<float>((w - wy) / 2);
  }
  return PlotRanges{rx.lo, rx.hi, ry.lo, ry.hi};
}
