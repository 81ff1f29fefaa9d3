/*
 * Draws the data of an opened plot, as lines through the vertices and as point symbols. Both
 * routes turn values into pixels with the axes' ScaleCoord and do nothing unless Open found the
 * plot usable. With an x matrix, its first column is shared by every curve; without one, points
 * come from the chosen columns of the y matrix. Clipping is left out when printing.
 */
#include "grafon/plot/plot_frame.h"

#include <algorithm>

#include "grafon/drawing/clip_region.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"

namespace {

// Rejects both axis clamps: the low clamp lies one below -kPixelClampHigh, and the upper
// comparison is strict.
bool InPixelRange(int v) { return v >= -kPixelClampHigh && v < kPixelClampHigh; }

}  // namespace

// Adds pens until each curve has one, which PlotCurve relies on when it indexes the list. Group
// colours, if there are any, override the pens' own.
void ImPlot::SetPlotPenColors() {
  for (UINT c = 0; c < numCurves_; ++c) {
    if (c >= curvePens_.size()) AddCurvePen(ptColor_, 0, PS_SOLID, 0);
    if (GetColorPoints() && !GetColorPoints()->IsEmpty()) curvePens_[c]->SetColor(GroupColor(c + 1));
  }
}

void ImPlot::FreePens() {
  for (Pen* pen : curvePens_) delete pen;
  curvePens_.clear();
  curveWords_.clear();
}

void ImPlot::PlotCurve(MvDC& dc, DataBitmap*) {
  if (!usable_ || !yData_ || !xData_ || pointSymbols_.Count() > 1) return;
  tagRECT area = plotRect_;
  ++area.left, ++area.top;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : area);
  if (!printing_) clip.Use(dc);
  SetPlotPenColors();
  // A vertex whose underlying row does not follow the previous one starts a new stretch. A
  // curve's vertices are rows whichever way the matrix is marked, so the rows' map decides.
  ULONG* map = yData_->GenRowIndexMap();
  // Element 0 of the map holds the row count and the rows follow from 1; a null map gives zero
  // rows and nothing is drawn.
  ULONG rows = std::min<ULONG>(numPoints_, map ? map[0] : 0);
  HDC h = dc.GetHDC();
  for (UINT c = 1; c <= numCurves_ && rows; ++c) {
    Pen& pen = *curvePens_[c - 1];
    pen.Use(dc);
    COLORREF colour = pen.GetColor();
    auto pixel = [&](ULONG r, int& px, int& py) {
      px = x_.ScaleCoord(xData_->Get(1, r));
      py = y_.ScaleCoord(yData_->Get(c, r));
    };
    int px, py, lastX, lastY;
    pixel(1, lastX, lastY);
    MoveToEx(h, lastX, lastY, nullptr);
    SetPixel(h, lastX, lastY, colour);
    for (ULONG r = 2; r <= rows; ++r) {
      pixel(r, px, py);
      // With source rows 3, 4, 7 a line joins the first two, and 7 begins a new stretch.
      if (map[r] != map[r - 1] + 1) {
        MoveToEx(h, px, py, nullptr);
        // Marks the vertex itself, so that one with no neighbours still shows.
        SetPixel(h, px, py, colour);
      } else if ((px != lastX || py != lastY) && InPixelRange(px) && InPixelRange(py)) {
        LineTo(h, px, py);
      }
      lastX = px, lastY = py;
    }
    // LineTo leaves out its end point, so the last pixel is set by hand.
    SetPixel(h, lastX, lastY, colour);
    pen.Return(dc);
  }
  delete[] map;
  if (!printing_) clip.Return(dc);
  // The pens last for one drawing; pens added beforehand are used up here too.
  FreePens();
}

bool ImPlot::PointPixel(UINT i, int& x, int& y) {
  if (!yData_) return false;
  // Column 0 stands for the source row number as the coordinate.
  float vx = xColumn_ ? yData_->Get(xColumn_, i) : static_cast<float>(yData_->GetSourceRow(i));
  float vy = yColumn_ ? yData_->Get(yColumn_, i) : static_cast<float>(yData_->GetSourceRow(i));
  x = x_.ScaleCoord(vx);
  y = y_.ScaleCoord(vy);
  return InPixelRange(x) && InPixelRange(y);
}

bool ImPlot::PointPixel(UINT curve, UINT i, int& x, int& y) {
  if (!xData_ || !yData_) return false;
  x = x_.ScaleCoord(xData_->Get(1, i));
  y = y_.ScaleCoord(yData_->Get(curve, i));
  return InPixelRange(x) && InPixelRange(y);
}

void ImPlot::PlotPoints(MvDC& dc) {
  if (!usable_ || !yData_) return;
  tagRECT area = plotRect_;
  ++area.left, ++area.top;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : area);
  if (!printing_) clip.Use(dc);
  int keptUsage = bitmapPoints_;
  if (printing_) SetBitmapPointUsage(0);
  // The loop overwrites ptColor_ with each row's group colour, so the base colour is put back
  // before the curves' points are drawn.
  ULONG keptColour = ptColor_;
  DataBitmap* selection = sel_.empty() ? nullptr : sel_.back();
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x, y;
    if (!PointPixel(i, x, y)) continue;
    ULONG row = yData_->GetSourceRow(i);
    // Source rows count from 1, so row 1 falls on the bitmap's base index itself.
    bool selected = selection && selection->TestBit(selection->GetBaseIndex() + row - 1);
    if (!PointShown(selected)) continue;
    ptColor_ = GroupColor(i);
    if (selected) DrawSelectedPoint(dc, tagPOINT{x, y});
    else DrawPoint(dc, tagPOINT{x, y});
  }
  ptColor_ = keptColour;
  if (xData_)
    for (UINT c = 1; c <= numCurves_; ++c) PlotPoints(dc, c);
  if (printing_) SetBitmapPointUsage(keptUsage);
  DestroyBitmaps();
  if (!printing_) clip.Return(dc);
}

void ImPlot::PlotPoints(MvDC& dc, unsigned curve) {
  DataBitmap* selection = GetSelection(curve - 1);
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x, y;
    if (!PointPixel(curve, i, x, y)) continue;
    ULONG row = yData_->GetSourceRow(i);
    bool selected = selection && selection->TestBit(selection->GetBaseIndex() + row - 1);
    if (!PointShown(selected)) continue;
    if (selected) DrawSelectedPoint(dc, tagPOINT{x, y});
    else DrawPoint(dc, tagPOINT{x, y});
  }
}
