/*
 * Turns a rubber-band rectangle into bits of the selection bitmaps, indexed by source row.
 * SelectPoints clears the in-rectangle marks, passes each point to DoSelect, then redraws the
 * plot.
 */
#include "grafon/plot/plot_frame.h"

#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"

void ImPlot::SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) {
  for (DataBitmap* b : inRect_) b->ClearAll();
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x = 0, y = 0;
    PointPixel(i, x, y);
    DoSelect(r, x, y, 0, i, add, toggle);
  }
  Open(dc);
  PlotPoints(dc);
}

// Inside the rectangle, toggle alone flips the bit, and every other mode sets it. Outside, the bit
// is cleared only when neither add nor toggle is given, so a plain selection replaces the earlier
// one. Edges count as inside.
void ImPlot::DoSelect(tagRECT r, int x, int y, unsigned curve, unsigned point, int add, int toggle) {
  DataBitmap* selection = GetSelection(curve);
  DataBitmap* inRect = GetInRect(curve);
  if (!selection || !yData_) return;
  ULONG m = selection->GetBaseIndex() + yData_->GetSourceRow(point) - 1;
  bool inside = r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
  if (inside) {
    if (inRect) inRect->SetBit(m, true);
    if (toggle && !add) selection->ToggleBit(m);
    else selection->SetBit(m, true);
  } else if (!add && !toggle) {
    selection->ClearBit(m);
  }
}

bool ImPlot::RectContainsPoints(tagRECT r) {
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x, y;
    // Points at the axis clamp are left out.
    if (PointPixel(i, x, y) && r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return true;
  }
  return false;
}

void ImPlot::ClearAllPointSelections() {
  for (DataBitmap* b : sel_) b->ClearAll();
}

bool ImPlot::PointSelectionsAlreadyExist() const {
  for (DataBitmap* b : sel_)
    if (b->FirstSetBit(b->GetBaseIndex()) != kNoSetBit) return true;
  return false;
}
