// The multiplot on screen: the frame and background, each sub-plot inside its own clip, the
// scatter-matrix labels and the focus frame.
#include <cstdio>

#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/pen.h"
#include "platform/user/window.h"
#include "qem/charts/mv_plot.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/system/sys_layer.h"

namespace {

// Sorts a rectangle by its shorter side: 60 by 50 gives 3, 60 by 49 gives 1 and 60 by 1 gives 0.
// Draw paints cells only for 3.
int sizeClass(const _IRC& r) {
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w >= 50 && h >= 50) return 3;
  if (w < 2 || h < 2) return 0;
  return 1;
}

// Polyline does not close a figure, so the first corner is repeated as the fifth point.
void closedFrame(HDC hdc, LONG l, LONG t, LONG r, LONG b) {
  POINT corners[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  Polyline(hdc, corners, 5);
}

// Measures with the font now selected in the DC, so the caller must have put axisFont_ in use. The
// zeroed size makes a failed call count as width 0.
LONG textWidth(HDC hdc, const std::string& text) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &s);
  return s.cx;
}

void textAt(HDC hdc, LONG x, LONG y, const std::string& text) {
  TextOutA(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
}

std::string number(LONG n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  return text;
}

// Shakes the answer after reading it; null or a type other than Ulong gives 0.
ULONG answerOf(DataType* answer) {
  Ulong* n = dynamic_cast<Ulong*>(answer);
  ULONG value = n ? n->Get() : 0;
  if (answer) answer->Shake();
  return value;
}

}  // namespace

// Height of the strip kept free for matrix labels, 0 for an array. It is measured once and then
// returned from labelBand_. Text 16 high gives 16 * 3 / 2 + 4 = 28.
LONG ArrayPlot::LabelBand(MvDC* dc) {
  if (!IsScatterMatrix()) return 0;
  if (labelBand_) return labelBand_;
  MvDC own;
  // Layout can be wanted before there is a DC. A memory DC matching the screen is then made just
  // for measuring, and deleted only after the font has been returned.
  HDC made = 0;
  if (!dc || !dc->GetHDC()) {
    made = CreateCompatibleDC(0);
    own.Set(0, made, 0);
    dc = &own;
  }
  axisFont_->Use(*dc);
  const LONG h = [&] {
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc->GetHDC(), "A Dummy String", 14, &s);
    return static_cast<LONG>(s.cy);
  }();
  axisFont_->Return(*dc);
  if (made) DeleteDC(made);
  labelBand_ = h * 3 / 2 + 4;
  return labelBand_;
}

// Chooses the label texts without drawing them. If one column name is too wide for its cell, the
// whole column set turns into numbers, and the rows are judged separately in the same way. An
// empty result means there is nothing to label or a count is zero.
ArrayPlot::LabelTexts ArrayPlot::PlanLabels(MvDC& dc, const _IRC& r) {
  LabelTexts out;
  if (!columnLabels_ || !rowLabels_) BuildLabelLists();
  if (!columnLabels_ || !rowLabels_ || columns_ == 0 || rows_ == 0) return out;
  const LONG e = LabelBand(&dc);
  HDC hdc = dc.GetHDC();
  axisFont_->Use(dc);
  // The band and 8 pixels of margin come off before dividing. A width of 428 with a band of 20 and
  // 4 columns gives cells of 100, so a name wider than 92 switches the columns to numbers.
  const LONG w = (r.right - r.left - e - 8) / static_cast<LONG>(columns_);
  bool numbers = false;
  for (ULONG j = 1; j <= columns_; ++j) {
    // The lists count from 1. A missing name becomes empty text, so the result still has one entry
    // per column.
    const char* t = j <= columnLabels_->Size() ? columnLabels_->Ref(j) : nullptr;
    out.columns.push_back(t ? t : "");
    if (textWidth(hdc, out.columns.back()) > w - 8) numbers = true;
  }
  if (numbers)
    for (ULONG j = 1; j <= columns_; ++j) out.columns[j - 1] = number(static_cast<LONG>(j));
  // Row names are drawn turned, so their length is measured against the cell height.
  const LONG g = (r.bottom - r.top - e - 8) / static_cast<LONG>(rows_);
  numbers = false;
  for (ULONG k = 1; k <= rows_; ++k) {
    const char* t = k <= rowLabels_->Size() ? rowLabels_->Ref(k) : nullptr;
    out.rows.push_back(t ? t : "");
    if (textWidth(hdc, out.rows.back()) > g - 8) numbers = true;
  }
  // Row 1 is the bottom one, so the numbers run downwards on screen: three rows read 2, 3, 4 from
  // the top, stored here as 4, 3, 2.
  if (numbers)
    for (ULONG k = 1; k <= rows_; ++k) out.rows[k - 1] = number(static_cast<LONG>(rows_ - k + 2));
  axisFont_->Return(dc);
  return out;
}

void ArrayPlot::DrawLabels(MvDC& dc, const _IRC& r) {
  if (r.right == 0 || r.bottom == 0 || !IsScatterMatrix()) return;
  LabelTexts texts = PlanLabels(dc, r);
  // This also guards the divisions below, since PlanLabels returns no columns when either count is
  // zero.
  if (texts.columns.empty()) return;
  const LONG e = LabelBand(&dc);
  HDC hdc = dc.GetHDC();
  // Coordinates now name the bottom centre of each text. The old alignment is put back at the end
  // because the DC is the caller's.
  UINT kept = SetTextAlign(hdc, TA_BOTTOM | TA_CENTER);
  axisFont_->Use(dc);
  const LONG w = (r.right - r.left - e - 8) / static_cast<LONG>(columns_);
  for (ULONG j = 1; j <= texts.columns.size(); ++j)
    textAt(hdc, r.left + e + static_cast<LONG>(j - 1) * w + w / 2 + 4, r.bottom - 8, texts.columns[j - 1]);
  axisFont_->Return(dc);
  // The font is taken out of the DC before it is turned, and set back to 0 at the end because
  // LabelBand and PlanLabels measure with the same object.
  axisFont_->Rotate(900);
  axisFont_->Use(dc);
  const LONG g = (r.bottom - r.top - e - 8) / static_cast<LONG>(rows_);
  // Counts upwards from the bottom: with r.bottom 400, a band of 20 and cells 100 high, row 1 is
  // centred at 400 + 50 - 100 - 20 - 4 = 326 and row 2 at 226.
  for (ULONG k = 1; k <= texts.rows.size(); ++k)
    textAt(hdc, r.left + e, r.bottom + g / 2 - static_cast<LONG>(k) * g - e - 4, texts.rows[k - 1]);
  axisFont_->Return(dc);
  axisFont_->Rotate(0);
  SetTextAlign(hdc, kept);
}

void ArrayPlot::DrawFocusFrame(MvDC& dc, COLORREF colour, UINT width, UINT style) {
  MvPlot* plot = Sub(focus_);
  if (!plot) return;
  Pen pen(colour, width, style);
  pen.Use(dc);
  // Moves the pen's centre line outwards so that the frame surrounds the plot. Width 2 gives e = 1
  // and one pixel out on each side; width 3 gives 2 at left and top, 1 at right and bottom.
  const LONG w = static_cast<LONG>(width), e = (w + 1) / 2;
  const _IRC& r = plot->GetRect();
  closedFrame(dc.GetHDC(), r.left - e, r.top - e, r.right + w - e, r.bottom + w - e);
  pen.Return(dc);
}

void ArrayPlot::DrawSubPlot(MvPlot* plot, MvDC* dc) {
  if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) s->Draw(dc);
  else if (ViewServerMS* ms = plot->GetViewObjectPtrMSForThisPlot()) ms->Draw(dc);
}

// FillRect leaves out the right and bottom edges, so the border is drawn one pixel inside them to
// lie on the filled area.
void ArrayPlot::DrawBackground(MvDC& dc, const _IRC& r) {
  RECT box{r.left, r.top, r.right, r.bottom};
  HBRUSH solid = CreateSolidBrush(background_);
  FillRect(dc.GetHDC(), &box, solid);
  DeleteObject(solid);
  Pen pen(border_, 1);
  pen.Use(dc);
  closedFrame(dc.GetHDC(), r.left, r.top, r.right - 1, r.bottom - 1);
  pen.Return(dc);
}

// Each cell inside its own clip, drawn small, then the frame of the focused one.
void ArrayPlot::DrawCells(MvDC& dc, bool frameAllowed) {
  const bool matrix = IsScatterMatrix();
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&dc);
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    const _IRC& c = plot->GetRect();
    // One pixel more than the cell on each side. The clip must be returned before the next cell is
    // drawn, or that cell would be cut off by this one's region.
    ClipRegion clip(RECT{c.left - 1, c.top - 1, c.right + 1, c.bottom + 1});
    clip.Use(dc);
    // The matrix writes its own labels along the edges, so the small cells draw none. Draw turns
    // them on again for an expanded sub-plot.
    if (matrix)
      if (ViewInfo* view = plot->PDGetViewInfo()) view->AxisLabelsDisplay(false);
    if (DataType* answer = plot->DoVerb("Shrink", info)) answer->Shake();
    DrawSubPlot(plot, &dc);
    clip.Return(dc);
  }
  info->Release();
  if (Count() >= 2 && subFocusEnabled_ && focus_ != -1 && frameAllowed) {
    // The focus index may be left over from a larger set: with focus 4 and only 3 sub-plots it
    // falls back to the first.
    if (focus_ >= static_cast<LONG>(Count())) focus_ = 0;
    DrawFocusFrame(dc, highlight_, 2, PS_SOLID);
  }
}

// Paints the expanded sub-plot, an icon, or the background with labels and cells. drawing_ turns
// away a nested call, so once it is set each way out must go through done(), which also ends the
// wait state and the busy flag that blocks input.
void ArrayPlot::Draw(MvDC* dc) {
  if (drawing_ || !dc) return;
  SetBusy(1);
  drawing_ = 1;
  SysBeginWait();
  const bool matrix = IsScatterMatrix();
  if (matrix && Count() == 0) BuildScatterMatrix();
  // An array is laid out again on each draw, a matrix only when its layout is marked as changed.
  if (!matrix || layoutDirty_) Layout(plotRect_, dc);
  auto done = [this] {
    SysEndWait();
    SetBusy(0);
    drawing_ = 0;
  };
  if (MvPlot* plot = Expanded()) {
    if (matrix)
      if (ViewInfo* view = plot->PDGetViewInfo()) view->AxisLabelsDisplay(true);
    DrawSubPlot(plot, dc);
    return done();
  }
  if (dc->GetHWND() && IsIconic(dc->GetHWND())) {
    HICON icon = LoadIcon(matrix ? "MULTI_ICON_REGULAR" : "ARRAY_ICON_REGULAR");
    DrawIcon(dc->GetHDC(), 2, 2, icon);
    if (icon) DestroyIcon(icon);
    return done();
  }
  const _IRC r = plotRect_;
  const int size = sizeClass(r);
  if (Count() > 0) DrawBackground(*dc, r);
  bool frameAllowed = true;
  // A negative height would become huge as an unsigned number, so it is cut to 0 first.
  const ULONG height = static_cast<ULONG>(r.bottom - r.top > 0 ? r.bottom - r.top : 0);
  if (matrix && Count() > 0) {
    // tooSmallHeight_ remembers the greatest height found too small for cells. If a drawing 40
    // high fails the size test, it becomes 40, and later ones of 40 or less skip the GetBestSize
    // question as well as the labels and cells.
    if (height > tooSmallHeight_) {
      ViewVerbInfo* info = new ViewVerbInfo;
      info->AddRef();
      info->SetMvDC(dc);
      info->SetRect(Sub(0)->GetRect());
      ULONG best = answerOf(Sub(0)->DoVerb("GetBestSize", info));
      info->Release();
      if (best > 0) {
        if (size == 0 || size == 1) tooSmallHeight_ = height;
        else DrawLabels(*dc, r);
      }
    } else {
      frameAllowed = false;
    }
  }
  if (size == 3 && height > tooSmallHeight_) DrawCells(*dc, frameAllowed);
  done();
}
