// Printing: the page-shaped rectangle with its title band and margins, black and white for
// printers without colour, and the outline of the plot.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/views/mv_plot_data.h"
#include "velmar/data/mv_name.h"

namespace {

// The rectangle grown by three title lines and shaped like the page. Nothing to shape by on an
// empty rectangle or page.
bool fitToPage(tagRECT& r, SIZE page, int titleLines) {
  if (r.right == 0 || r.bottom == 0 || page.cx == 0 || page.cy == 0) return false;
  r.bottom += titleLines;
  // Right and bottom serve as width and height here. The products are taken in 64 bits, since page
  // and rectangle sizes multiplied may exceed 32.
  long long W = page.cx, H = page.cy;
  if (H > W) {
    // On a page 600 by 800, a rectangle 400 wide and 600 high gives 600 * 600 / 400 = 900, more
    // than 800, so the width becomes 600 * 600 / 800 = 450 and the height the same 450.
    if (r.right != 0 && H < W * r.bottom / r.right) r.right = static_cast<LONG>(W * r.bottom / H);
    r.bottom = r.right;
  } else {
    if (r.bottom != 0 && W < H * r.right / r.bottom) r.bottom = static_cast<LONG>(H * r.right / W);
    r.right = r.bottom;
  }
  return true;
}

}  // namespace

void MvPlotData::EnablePrintTitle() {
  SetDspSizeAndAdjustFlags(kSizeFull);
  printTitle_ = 1;
}

tagRECT MvPlotData::GetPrintRect() {
  // Only the first call saves, so repeated calls keep the rectangle that RestorePrintRect is to
  // put back.
  if (!saved_) {
    savedRect_ = rect_;
    saved_ = 1;
  }
  tagRECT r = rect_;
  if (printTitle_) {
    SIZE page = qemPrinterPageSz(nullptr);
    fitToPage(r, page, 3 * titleLine_);
  }
  // A twentieth on each side: 400 wide gives 20, so 440 in all. PrintDraw shifts a titled plot by
  // these fields, so this must run before it.
  marginY_ = (r.bottom - r.top) / 20;
  marginX_ = (r.right - r.left) / 20;
  r.left -= marginX_;
  r.right += marginX_;
  r.top -= marginY_;
  r.bottom += marginY_;
  return r;
}

void MvPlotData::RestorePrintRect() {
  if (!saved_) return;
  SetPlotRect(savedRect_.left, savedRect_.top, savedRect_.right, savedRect_.bottom);
  saved_ = 0;
}

void MvPlotData::PrintDraw(MvDC& dc, MvName* title) {
  ImPlot::SetPrinting(true);
  tagRECT kept = rect_;
  tagRECT r = rect_;
  bool mono = !qemPrinterColorOk();
  if (mono) UseMonochrome();
  if (printTitle_) {
    r.left += marginX_;
    r.right += marginX_;
    r.top += marginY_;
    r.bottom += marginY_;
    const char* text = title && title->Text() ? title->Text() : "";
    HDC hdc = dc.GetHDC();
    // The font is in use before the text is measured, as the extent depends on it.
    if (use_.title) use_.title->Use(dc);
    int length = static_cast<int>(std::strlen(text));
    SIZE extent{0, 0};
    GetTextExtentPoint32A(hdc, text, length, &extent);
    TextOutA(hdc, (r.right - extent.cx) / 2, r.top + titleLine_, text, length);
    if (use_.title) use_.title->Return(dc);
    r.top += 3 * titleLine_;
  }
  ImGraph::SetSize(r);
  DrawPlot(dc);
  if (mono) RestoreColors();
  rect_ = kept;
  ImGraph::SetSize(rect_);
  ImPlot::SetPrinting(false);
}

void MvPlotData::FramePlotRect(MvDC& dc) {
  if (!use_.outline) return;
  HDC hdc = dc.GetHDC();
  const tagRECT& r = rect_;
  use_.outline->Use(dc);
  // Polyline does not close a figure, so the first corner is repeated.
  POINT corners[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  Polyline(hdc, corners, 5);
  use_.outline->Return(dc);
}
