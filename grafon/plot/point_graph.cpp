#include "grafon/plot/point_graph.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grafon/drawing/pen.h"
#include "platform/kernel/local_time.h"
#include "platform/user/cursor.h"
#include "velmar/data/color_buffer.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {
// Takes a reference on the new object before letting the old one go, so that setting the same
// object again keeps it alive.
template <class T>
void Hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
}  // namespace
#include "velmar/containers/string_utils.h"

ImGraph::ImGraph(ViewDataTR* viewData, VIEWID viewId) : viewData_(viewData), viewId_(viewId) {
  if (!viewData_) viewData_ = new ViewDataTR;
  if (viewData_) userTag_ = viewData_->Tag();
  CreatePointSymbols();
}

ImGraph::~ImGraph() {
  DestroyBitmaps();
  delete[] ptMask_;
  delete[] selPtMask_;
  Hold(rowNames_, static_cast<MvNames*>(nullptr));
  Hold(colNames_, static_cast<MvNames*>(nullptr));
  Hold(ptLabels_, static_cast<MvNames*>(nullptr));
  Hold(sampleMap_, static_cast<Vector*>(nullptr));
  Hold(classes_, static_cast<Vector*>(nullptr));
  colorPoints_.reset();
  Hold(colours_, static_cast<ColorBuffer*>(nullptr));
  // The last user's release deletes the shared record.
  if (viewData_) viewData_->UnTag(userTag_);
}

void ImGraph::SetSize(tagRECT& r) {
  DestroyMemDC();
  LONG width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  sized_ = width >= static_cast<LONG>(minWidth_) && height >= static_cast<LONG>(minHeight_);
  if (sized_) displayRect_ = r;
}

bool ImGraph::InPlotRect(tagPOINT p) const {
  return p.x >= plotRect_.left && p.x < plotRect_.right && p.y >= plotRect_.top && p.y < plotRect_.bottom;
}

bool ImGraph::CanDraw() const {
  return displayRect_.right - displayRect_.left > 1 && displayRect_.bottom - displayRect_.top > 1;
}

void ImGraph::SetClientRectBrush(ULONG colour, unsigned style, unsigned hatch) {
  ownClientBrush_.Set(style, colour, hatch, TRANSPARENT);
  clientBrush_ = &ownClientBrush_;
}

void ImGraph::SetDrawRectBrush(ULONG colour, unsigned style, unsigned hatch) {
  ownPlotBrush_.Set(style, colour, hatch, TRANSPARENT);
  plotBrush_ = &ownPlotBrush_;
}

void ImGraph::SetColorSequence(ColorBuffer* colours) { Hold(colours_, colours); }

void ImGraph::SetRowNames(MvNames* names) { Hold(rowNames_, names); }
void ImGraph::SetColNames(MvNames* names) { Hold(colNames_, names); }
void ImGraph::SetPointLabels(MvNames* labels) { Hold(ptLabels_, labels); }
void ImGraph::SetSampleMap(Vector* map) { Hold(sampleMap_, map); }

unsigned ImGraph::MapPoint(unsigned n) const {
  if (!sampleMap_) return n;
  // An entry past the map's end reads as missing; converting that would be undefined.
  float v = sampleMap_->Get(n);
  return v >= 0 && v < 4294967296.0f ? static_cast<unsigned>(v) : n;
}

void ImGraph::SetInfoBoxText(const char* text) {
  infoBox_.SetBrush(plotBrush_);
  infoBox_.SetText(text);
}

void ImGraph::ShowInfoBoxRect(MvDC& dc) {
  const tagRECT& p = plotRect_;
  if (std::abs(p.right - p.left) <= static_cast<LONG>(minWidth_)) return;
  if (std::abs(p.bottom - p.top) <= static_cast<LONG>(minHeight_)) return;
  infoBox_.Show(dc, tagPOINT{p.right, p.bottom}, 0);
}

void ImGraph::UpdateCursor() {
  HCURSOR current = GetCursor();
  if (current == cursorSet_ && cursorSet_ == cursor_toShow_) return;
  SetCursor(cursor_toShow_);
  cursorSet_ = cursor_toShow_;
}

void ImGraph::SetClassVar(Vector* classes) {
  Hold(classes_, classes);
  if (classes) useClassColors_ = true;
}

bool ImGraph::AssignPoints(MappedMatrix* matrix, int byClass) {
  colorPoints_.reset();
  if (!matrix) return false;
  UINT slots = matrix->IsTransposed() ? matrix->GetCols() : matrix->GetRows();
  colorPoints_ = std::make_unique<ColorPoints>(colours_, slots);
  colorPoints_->AssignPoints(matrix, useClassColors_ && byClass ? classes_ : nullptr);
  return !colorPoints_->IsEmpty();
}

void ImGraph::SetLimits(RPOINT r) {
  zoomMin_ = {-r.x, -r.y, -r.z};
  zoomMax_ = r;
}

const char* ImGraph::MakePointInfo(unsigned n, const char* text) {
  static char buffer[512];
  int head = std::snprintf(buffer, sizeof buffer, "#%u: ", n);
  std::snprintf(buffer + head, sizeof buffer - head, "%s", text ? text : "");
  return buffer;
}

void ImGraph::SetLabelInRectPos(MvDC& dc, const char* text, tagPOINT& p, const tagRECT& r) {
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc.GetHDC(), text, static_cast<int>(std::strlen(text)), &extent);
  if (p.x + extent.cx > r.right - 2) p.x = r.right - extent.cx - 2;
  if (p.y + extent.cy > r.bottom - 2) p.y = r.bottom - extent.cy - 2;
  if (p.x < r.left + 2) p.x = r.left + 2;
  if (p.y < r.top + 2) p.y = r.top + 2;
}

void ImGraph::ToggleBlanks() {
  static const int next[3] = {kBlankUnselected, kBlankNone, kBlankSelected};
  blankState_ = blankState_ >= 0 && blankState_ <= 2 ? next[blankState_] : kBlankNone;
}

bool ImGraph::PointShown(bool selected) const {
  if (blankState_ == kBlankSelected) return !selected;
  if (blankState_ == kBlankUnselected) return selected;
  return true;
}

// ---- point symbols

void ImGraph::SetBitmapPointUsage(int on) {
  bitmapPoints_ = on;
  drawPt_ = on ? &ImGraph::BrushPt : &ImGraph::DrawPt;
  drawSelPt_ = on ? &ImGraph::BrushSelPt : &ImGraph::DrawSelPt;
}

void ImGraph::SetPointSize(unsigned size) {
  if (size < 3) return;
  ptSize_ = size % 2 ? size : size - 1;
  DestroyBitmaps();
  CreatePointSymbols();
}

void ImGraph::CreatePointSymbols() {
  unsigned n = ptSize_, c = n / 2;
  delete[] ptMask_;
  delete[] selPtMask_;
  ptMask_ = new unsigned char[n * n]();
  selPtMask_ = new unsigned char[n * n]();
  for (unsigned i = 0; i <= c; ++i) {
    unsigned rows[2] = {i, n - 1 - i};
    for (unsigned row : rows) {
      ptMask_[row * n + c - i] = ptMask_[row * n + c + i] = 1;
      for (unsigned col = c - i; col <= c + i; ++col) selPtMask_[row * n + col] = 1;
    }
  }
}

void ImGraph::CreatePtBitmaps(MvDC& dc) {
  if (ptBitmapsCreated_) return;
  ptDC_ = CreateCompatibleDC(dc.GetHDC());
  ptBitmap_ = CreateCompatibleBitmap(dc.GetHDC(), ptSize_, ptSize_);
  if (!ptDC_ || !ptBitmap_) {
    DestroyBitmaps();
    return;
  }
  ptOldBitmap_ = SelectObject(ptDC_, ptBitmap_);
  ptBitmapsCreated_ = true;
}

void ImGraph::DestroyBitmaps() {
  if (ptDC_) {
    if (ptOldBitmap_) SelectObject(ptDC_, ptOldBitmap_);
    DeleteDC(ptDC_);
  }
  if (ptBitmap_) DeleteObject(ptBitmap_);
  ptDC_ = 0, ptBitmap_ = 0, ptOldBitmap_ = 0;
  ptBitmapsCreated_ = false;
}

// No memory DC of its own is made here; a size change only has to drop it.
void ImGraph::DestroyMemDC() {}

void ImGraph::SelectPtBitmap(const unsigned char* mask, ULONG colour) {
  if (!ptBitmapsCreated_) return;
  for (unsigned row = 0; row < ptSize_; ++row)
    for (unsigned col = 0; col < ptSize_; ++col)
      SetPixel(ptDC_, col, row, mask[row * ptSize_ + col] ? (colour ^ backColor_) : 0);
}

void ImGraph::BrushPt(MvDC& dc, tagPOINT p) {
  CreatePtBitmaps(dc);
  SelectPtBitmap(ptMask_, ptColor_);
  int c = ptSize_ / 2;
  BitBlt(dc.GetHDC(), p.x - c, p.y - c, ptSize_, ptSize_, ptDC_, 0, 0, SRCINVERT);
  lastBitmapPoint_ = p;
}

void ImGraph::BrushSelPt(MvDC& dc, tagPOINT p) {
  CreatePtBitmaps(dc);
  SelectPtBitmap(selPtMask_, ptColor_);
  int c = ptSize_ / 2;
  BitBlt(dc.GetHDC(), p.x - c, p.y - c, ptSize_, ptSize_, ptDC_, 0, 0, SRCINVERT);
  lastBitmapPoint_ = p;
}

void ImGraph::DrawPt(MvDC& dc, tagPOINT p) {
  int c = ptSize_ / 2;
  Pen pen(ptColor_, 0, PS_SOLID);
  pen.Use(dc);
  HDC h = dc.GetHDC();
  MoveToEx(h, p.x - c, p.y, nullptr);
  LineTo(h, p.x, p.y - c);
  LineTo(h, p.x + c, p.y);
  LineTo(h, p.x, p.y + c);
  LineTo(h, p.x - c, p.y);
  pen.Return(dc);
}

void ImGraph::DrawSelPt(MvDC& dc, tagPOINT p) {
  int c = ptSize_ / 2;
  POINT diamond[4] = {{p.x - c, p.y}, {p.x, p.y - c}, {p.x + c, p.y}, {p.x, p.y + c}};
  HRGN region = CreatePolygonRgn(diamond, 4, WINDING);
  HBRUSH brush = CreateSolidBrush(ptColor_);
  if (region && brush) FillRgn(dc.GetHDC(), region, brush);
  if (brush) DeleteObject(brush);
  if (region) DeleteObject(region);
  DrawPt(dc, p);
}

// ---- zoom

ZoomStackTR* ImGraph::Zooms() { return viewData_ ? viewData_->ZoomStack_GenRef(viewId_) : nullptr; }

bool ImGraph::ZoomEmpty() {
  ZoomStackTR* s = Zooms();
  return !s || s->Count() <= 1;
}

ULONG ImGraph::ZoomCount() {
  ZoomStackTR* s = Zooms();
  return s ? s->Count() : 0;
}

void ImGraph::InitZooms() {
  ZoomStackTR* s = Zooms();
  if (!s || s->Count() > 1) return;
  double lo[3] = {zoomMin_.x, zoomMin_.y, zoomMin_.z}, hi[3] = {zoomMax_.x, zoomMax_.y, zoomMax_.z};
  s->Reset(lo, hi);
}

void ImGraph::PushZoom(RPOINT minimum, RPOINT maximum) {
  ZoomStackTR* s = Zooms();
  if (!s) return;
  if (s->Count() == 0) InitZooms();
  s->PushState(minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z);
}

namespace {
void ToPoints(const double lo[3], const double hi[3], RPOINT& minimum, RPOINT& maximum) {
  minimum = {lo[0], lo[1], lo[2]};
  maximum = {hi[0], hi[1], hi[2]};
}
}  // namespace

void ImGraph::GetZoomTop(RPOINT& minimum, RPOINT& maximum) {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (ZoomStackTR* s = Zooms()) s->GetCurrent(lo, hi);
  ToPoints(lo, hi, minimum, maximum);
}

void ImGraph::GetZoomBase(RPOINT& minimum, RPOINT& maximum) {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (ZoomStackTR* s = Zooms()) s->GetBase(lo, hi);
  ToPoints(lo, hi, minimum, maximum);
}

bool ImGraph::PopZoom(MvDC& dc) {
  if (ZoomEmpty()) return true;
  double lo[3], hi[3];
  Zooms()->Undo(lo, hi);
  DrawZoom(dc);
  return true;
}

void ImGraph::BaseZoom(MvDC& dc) {
  if (ZoomEmpty()) return;
  Zooms()->PopToBase();
  DrawZoom(dc);
}

void ImGraph::DrawZoom(MvDC& dc) {
  RPOINT lo, hi;
  GetZoomTop(lo, hi);
  DrawZoom(dc, lo, hi);
}

namespace {
bool ApproxEqual(double a, double b) {
  return std::fabs(a - b) <= 1.1920929e-6 * std::fmax(std::fabs(a), std::fabs(b));
}

bool IsLeader(char c) { return c == '-' || c == '0' || c == '.' || c == '+'; }

// Significant digits the two limits share before they differ.
int SharedDigits(double minimum, double maximum) {
  char* a = ConstructDigitString(static_cast<float>(std::fabs(minimum)));
  char* b = ConstructDigitString(static_cast<float>(std::fabs(maximum)));
  NormalizeDigitStrings(a, b);
  int v = GetDigitStringVariationStartPosition(a, b);
  int k = 0;
  while (b[k] && IsLeader(b[k])) ++k;
  const char* point = std::strchr(b, '.');
  int d = v - k - (point && point - b >= k ? 1 : 0);
  delete[] a;
  delete[] b;
  return d;
}
}  // namespace

bool ImGraph::ZoomAccepted(const RPOINT& minimum, const RPOINT& maximum) {
  if (ApproxEqual(minimum.x, maximum.x) || ApproxEqual(minimum.y, maximum.y)) return false;
  return SharedDigits(minimum.x, maximum.x) <= 5 && SharedDigits(minimum.y, maximum.y) <= 5;
}

int ImGraph::DoZoom(MvDC& dc, tagRECT r) {
  double L = plotRect_.left, T = plotRect_.top;
  double W = plotRect_.right - L + 1, H = plotRect_.bottom - T + 1;
  RPOINT lo, hi;
  GetZoomTop(lo, hi);
  RPOINT nlo = lo, nhi = hi;
  nlo.x = lo.x + (hi.x - lo.x) * (r.left - L) / W;
  nhi.x = lo.x + (hi.x - lo.x) * (r.right - L) / W;
  nhi.y = lo.y + (hi.y - lo.y) * (H + T - r.top) / H;
  nlo.y = lo.y + (hi.y - lo.y) * (H + T - r.bottom) / H;
  if (!Zooms() || !ZoomAccepted(nlo, nhi)) return 0;
  PushZoom(nlo, nhi);
  DrawZoom(dc, nlo, nhi);
  return 1;
}

// ---- drags

bool ImGraph::BeginZoomDrag(tagPOINT p) { return cursor_.Begin(p, plotRect_); }

int ImGraph::EndZoomDrag(MvDC& dc, tagPOINT p) { return DoZoom(dc, cursor_.Terminate(dc, p)); }

bool ImGraph::BeginSelectDrag(tagPOINT p) { return cursor_.Begin(p, plotRect_); }

bool ImGraph::BeginSelectDrag(MvDC&, tagPOINT p) { return cursor_.Begin(p, plotRect_); }

void ImGraph::UpdateSelectDrag(MvDC& dc, tagPOINT p) { cursor_.Update(dc, p); }

void ImGraph::EndSelectDrag(MvDC& dc, tagPOINT p, int add, int toggle) {
  SelectPoints(dc, cursor_.Terminate(dc, p), add, toggle);
}

// ---- timer

void ImGraph::MarkTime() { markTime_ = GetTickCount(); }

void ImGraph::RecordTime() {
  if (!benchMarking_) return;
  ++timedDraws_;
  lastElapsed_ = GetTickCount() - markTime_;
  totalTime_ += lastElapsed_;
}
