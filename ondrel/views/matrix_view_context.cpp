/*
 * Builds and tears down the context of a curve plot and answers for its shared parts: title, axes,
 * data range, curve colours and cursors. What GetDC and GetPenColorSequence hand out is allocated
 * for the caller and must go back through ReturnDC and FreePenColorSequence.
 */
#include "ondrel/views/matrix_view_context.h"

#include <atomic>
#include <cstdio>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/drawing/descriptions.h"
#include "platform/user/destroy_cursor.h"
#include "velmar/data/mv_name.h"

namespace ondrel {

namespace {
std::atomic<ULONG> contextsMade{0};
}  // namespace

MatrixViewContext::MatrixViewContext() : xAxis_(new PlotAxis(false)), yAxis_(new PlotAxis(true)) {
  ViewData* data = new ViewData;
  SetViewData(data);
  tool_ = VT_SELECT;
  char name[32];
  // The counter is shared by the contexts and atomic, so two made at once still get different
  // names; the first is "Other:00000".
  std::snprintf(name, sizeof name, "%s:%05u", "Other", static_cast<unsigned>(contextsMade++));
  otherSelectionName_ = new MvName(name, 0);
}

MatrixViewContext::~MatrixViewContext() {
  // A drag still under way is aborted first, while the members deleted below still exist.
  if (drag_) drag_->Abort();
  delete title_;
  delete xAxis_;
  delete yAxis_;
  // The arrow is the system's shared cursor: it stays.
  for (HCURSOR c : {cursors_.select, cursors_.zoom, cursors_.info, cursors_.range, cursors_.tool5,
                    cursors_.rangeLimit})
    if (c && c != cursors_.arrow) DestroyCursor(c);
  delete otherSelectionName_;
  otherSelectionName_ = nullptr;
  delete interiorBrush_;
  delete plotPen2_;
  delete borderPen_;
  delete titleFont_;
  delete axisFont_;
  delete lineFont_;
  delete font9_;
  if (vertexMap_) vertexMap_->Release();
}

void MatrixViewContext::SetClientRect(const MvRect& r) { ViewContext::SetClientRect(r); }

void MatrixViewContext::SetPlotTitle(const char* text) {
  delete title_;
  // A null text gives an empty title, not a missing one.
  title_ = new MvName(text ? text : "", 0);
}

const char* MatrixViewContext::GetPlotTitle() const { return title_ ? title_->Text() : nullptr; }

void MatrixViewContext::SetDisplaySize(ViewSize size) {
  if (size == displaySize_) return;
  displaySize_ = size;
  xAxis_->SetDisplaySize(size);
  yAxis_->SetDisplaySize(size);
}

// Reading the flag also clears it, so one request is answered once.
bool MatrixViewContext::StrobePlot() {
  bool was = strobe_;
  strobe_ = false;
  return was;
}

MvDC* MatrixViewContext::GetDC() const { return new MvDC(reinterpret_cast<HANDLE>(hwnd_), false, DC_DEFAULT); }

// The wrapper took the window's DC with GetDC, so deleting it gives the DC back.
void MatrixViewContext::ReturnDC(MvDC* dc) const { delete dc; }

// The height is that of "A" in the role's font, or in the DC's current font when the role has
// none. The temporary font is selected out of the DC before it is deleted.
int MatrixViewContext::GetFontHeight(PlotComponent role, UINT index) const {
  MvFont* font = GetFont(role, index);
  MvDC* dc = GetDC();
  CFont* previous = font ? dc->SelectObject(font) : nullptr;
  int h = dc->GetTextExtent("A").cy;
  if (font) dc->SelectObject(previous);
  ReturnDC(dc);
  delete font;
  return h;
}

void MatrixViewContext::InvalidateAxes() {
  xAxis_->InvalidateScale();
  yAxis_->InvalidateScale();
}

void MatrixViewContext::InvalidateZooms() {
  if (ZoomStackTR* stack = ZoomStack_Ref()) stack->PopToBase();
}

float MatrixViewContext::GetDataMin() const {
  double first[3], second[3];
  // When GetZoom answers 1 the range is the zoom's, element 1 being Y: the low end is in first,
  // the high end, read by GetDataMax, in second.
  if (GetZoom(first, second) == 1) return static_cast<float>(first[1]);
  float low = 0, high = 0;
  viewData_->GetYLimits(low, high, 0);
  return low;
}

float MatrixViewContext::GetDataMax() const {
  double first[3], second[3];
  if (GetZoom(first, second) == 1) return static_cast<float>(second[1]);
  float low = 0, high = 0;
  viewData_->GetYLimits(low, high, 0);
  return high;
}

MvPen** MatrixViewContext::GetPenColorSequence(int width) const {
  UINT n = colours_ ? colours_->GetTotal() : 0;
  // The extra slot holds the null at which FreePenColorSequence stops: three colours take four
  // slots, and no colour table leaves just the null.
  MvPen** pens = new MvPen*[n + 1];
  for (UINT i = 0; i < n; ++i) pens[i] = new MvPen(PS_SOLID, width, (*colours_)[i]);
  pens[n] = nullptr;
  return pens;
}

void MatrixViewContext::FreePenColorSequence(MvPen** pens) {
  if (!pens) return;
  for (MvPen** p = pens; *p; ++p) delete *p;
  delete[] pens;
}

COLORREF MatrixViewContext::GetCurveColor(ULONG curve) const {
  // The curve's entry is an index into the colours, so curves may share one: if entry 2 holds 5,
  // curve 2 gets colour 5. A curve past the end gets 0, black.
  if (!colours_ || !assignments_ || curve >= static_cast<ULONG>(assignments_->GetSize())) return 0;
  return (*colours_)[static_cast<UINT>(assignments_->GetAt(static_cast<int>(curve)))];
}

char* MatrixViewContext::GetCurveLabel(ULONG curve) const { return viewData_->GetCurveLabel(curve); }

// The base has nothing to describe; its null is accepted by FreeCurveDescription.
CurveDescriptor* MatrixViewContext::GetCurveDescription(CurveDescriptor*, UINT) { return nullptr; }

void MatrixViewContext::FreeCurveDescription(CurveDescriptor* descriptor) {
  if (!descriptor) return;
  delete[] descriptor->events;
  delete descriptor;
}

// The context's destructor destroys these cursors, so the caller must not. A slot may repeat the
// arrow's handle, which is skipped there.
void MatrixViewContext::SetToolCursors(const ToolCursors& cursors) {
  cursors_ = cursors;
  toolCursor_ = cursors.select;
}

}  // namespace ondrel
