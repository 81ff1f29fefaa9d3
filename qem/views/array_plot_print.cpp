// The multiplot on paper: the print rectangle with room for a title line, the printed drawing,
// the print preview and the sample picture of the preferences.
#include <cstring>
#include <string>

#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/pen.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_verb_info.h"

namespace {

// Polyline does not close a figure, so the first corner is repeated as the fifth point. The line
// takes whatever pen is in use on the device context.
void closedFrame(HDC hdc, LONG l, LONG t, LONG r, LONG b) {
  POINT corners[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  Polyline(hdc, corners, 5);
}

void fill(HDC hdc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// Measures in the font now selected, so the font must be in use before the call.
LONG textHeight(HDC hdc, const char* text) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(hdc, text, static_cast<int>(std::strlen(text)), &s);
  return s.cy;
}

}  // namespace

// Works out the paper rectangle without changing plotRect_, and leaves two things behind:
// savedRect_, from which PrintPreview restores the size, and the margins PrintDraw shifts by.
_IRC ArrayPlot::PrintRect() {
  savedRect_ = plotRect_;
  LONG l = plotRect_.left, t = plotRect_.top, r = plotRect_.right, b = plotRect_.bottom;
  if (printTitle_) {
    b += 3 * titleSpacing_;
    SIZE page{0, 0};
    qemPrinterPageSz(&page);
    const LONG W = page.cx, H = page.cy;
    // Without a page or a rectangle there is nothing to scale by: the rectangle stays as it is.
    if (W > 0 && H > 0 && r > 0 && b > 0) {
      // Both branches end with right equal to bottom. On a page of 850 by 1100 with right 400 and
      // bottom 800, 1100 is less than 850 * 800 / 400 = 1700, so right becomes 850 * 800 / 1100 =
      // 618 and bottom follows.
      if (H > W) {
        if (H < W * b / r) r = W * b / H;
        b = r;
      } else {
        if (W < H * r / b) b = H * r / W;
        r = b;
      }
    }
  }
  // A twentieth of the size is added on every side: a width of 600 grows by 30 at the left and 30
  // at the right.
  printMarginY_ = (b - t) / 20;
  printMarginX_ = (r - l) / 20;
  return _IRC{l - printMarginX_, t - printMarginY_, r + printMarginX_, b + printMarginY_};
}

// Draws frame and labels, then the sub-plots, then the focus frame. plotRect_ and the axis font's
// colour are changed on the way and put back at the end; a printer without colour gets 0 for the
// label, border and focus colours.
void ArrayPlot::PrintDraw(MvDC& dc, const char* title) {
  const _IRC kept = plotRect_;
  const bool colour = qemPrinterColorOk();
  const ULONG fontColour = axisFont_->GetColor();
  if (!colour) axisFont_->SetColor(0);
  HDC hdc = dc.GetHDC();
  if (printTitle_) {
    plotRect_.left += printMarginX_;
    plotRect_.right += printMarginX_;
    plotRect_.top += printMarginY_;
    plotRect_.bottom += printMarginY_;
    // A null title prints as an empty one, and a long one is cut to kTitleChars.
    const std::string text = std::string(title ? title : "").substr(0, kTitleChars);
    titleFont_->Use(dc);
    SIZE s{0, 0};
    GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &s);
    const ULONG x = static_cast<ULONG>(plotRect_.right - s.cx) / 2;
    TextOutA(hdc, static_cast<int>(x), plotRect_.top + titleSpacing_, text.c_str(), static_cast<int>(text.size()));
    titleFont_->Return(dc);
    // Moves the drawing below the title by the same three spacings PrintRect added to the height.
    plotRect_.top += 3 * titleSpacing_;
    plotRect_.bottom += 3 * titleSpacing_;
  }
  const _IRC r = plotRect_;
  // Two units wider than the rectangle, so that the frame drawn on its edge is not clipped away.
  ClipRegion outer(RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
  outer.Use(dc);
  if (Count() > 1) {
    Pen pen(colour ? border_ : 0, 1);
    pen.Use(dc);
    closedFrame(hdc, r.left, r.top, r.right, r.bottom);
    pen.Return(dc);
  }
  DrawLabels(dc, r);
  outer.Return(dc);
  layoutDirty_ = 1;
  // The cells are worked out anew for the printing context, and the loop below clips to the
  // rectangles this leaves in the sub-plots.
  Layout(r, &dc);
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    const _IRC& c = plot->GetRect();
    ClipRegion clip(RECT{c.left - 1, c.top - 1, c.right + 1, c.bottom + 1});
    clip.Use(dc);
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    info->SetMvDC(&dc);
    if (DataType* answer = plot->DoVerb("PrintDraw", info)) answer->Shake();
    info->Release();
    clip.Return(dc);
  }
  // The first clip was given back before the sub-plots set their own, so the focus frame needs
  // another.
  ClipRegion again(RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
  again.Use(dc);
  if (Count() > 1 && subFocusEnabled_ && focus_ != -1) {
    // A focus left over from a larger set of sub-plots falls back to the first one.
    if (focus_ >= static_cast<LONG>(Count())) focus_ = 0;
    DrawFocusFrame(dc, colour ? highlight_ : 0, 2, PS_SOLID);
  }
  again.Return(dc);
  if (!colour) axisFont_->SetColor(fontColour);
  plotRect_ = kept;
}

// PrintRect has to run first, since it fills savedRect_; SetSize then undoes whatever size the
// preview gave the plot.
void ArrayPlot::PrintPreview(ViewVerbInfo*) {
  const _IRC r = PrintRect();
  if (MvChart* chart = qemGetActiveChart()) chart->DoPrintPreview(r, 1);
  SetSize(savedRect_.left, savedRect_.top, savedRect_.right, savedRect_.bottom, 0);
  if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
}

// Paints a sample with freshly loaded preferences over the clip box of the context. The column
// count is carried across LoadPrefs, so showing the sample does not change it.
void ArrayPlot::ShowOptionPlot(MvDC& dc) {
  const ULONG columns = subplotColumns_;
  LoadPrefs();
  subplotColumns_ = columns;
  HDC hdc = dc.GetHDC();
  RECT outer{0, 0, 0, 0};
  GetClipBox(hdc, &outer);
  fill(hdc, outer, background_);
  Pen border(border_, 1);
  border.Use(dc);
  // A RECT's right and bottom lie just outside it, so the line is drawn one unit further in.
  closedFrame(hdc, outer.left, outer.top, outer.right - 1, outer.bottom - 1);
  border.Return(dc);
  const RECT inner{outer.left + 40, outer.top + 40, outer.right - 40, outer.bottom - 40};
  fill(hdc, inner, qemUserPrefColRefGet("2D Plot", "Interior Color", 0xFFFFFF));
  Pen frame(highlight_, 4);
  frame.Use(dc);
  closedFrame(hdc, outer.left + 42, outer.top + 42, outer.right - 38, outer.bottom - 38);
  frame.Return(dc);
  // Text is placed by its bottom centre from here on; the former alignment is kept and set again
  // at the end.
  UINT align = SetTextAlign(hdc, TA_BOTTOM | TA_CENTER);
  axisFont_->Use(dc);
  const LONG h = textHeight(hdc, "VarA");
  // Half the text height centres the label in the 40-unit border: a height of 16 puts the bottom
  // 12 above the edge and the middle 20 above it.
  TextOutA(hdc, (inner.left + inner.right) / 2, outer.bottom - 20 + h / 2, "VarA", 4);
  axisFont_->Return(dc);
  axisFont_->Rotate(900);
  axisFont_->Use(dc);
  const LONG v = textHeight(hdc, "VarB");
  TextOutA(hdc, outer.left + 20 + v / 2, (outer.top + outer.bottom) / 2, "VarB", 4);
  axisFont_->Return(dc);
  // Other drawing uses the same axis font, so the rotation is taken back.
  axisFont_->Rotate(0);
  SetTextAlign(hdc, align);
}
