#include "grafon/plot/plot_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/drawing.h"
#include "grafon/plot/ref_line.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

bool InPixelRange(int v) { return v >= -kPixelClampHigh && v < kPixelClampHigh; }

// Definitely below / above: beyond the relative tolerance of the larger magnitude.
bool DefinitelyLess(float a, float b) {
  return b - a > 1.1920929e-6 * std::fmax(std::fabs(a), std::fabs(b));
}

void Release(DataType*& d) {
  if (d) d->Release();
  d = nullptr;
}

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

ImPlot::ImPlot(ViewDataTR* viewData, VIEWID viewId) : ImGraph(viewData, viewId) {}

ImPlot::~ImPlot() {
  ResetData();
  SetXAxisBitMap(nullptr);
  for (auto* list : {&sel_, &inRect_})
    for (DataBitmap* b : *list) b->Release();
  FreePens();
}

// ---- title, pens, flags

void ImPlot::SetTitle(const char* text, ULONG colour, unsigned face, unsigned width, unsigned height) {
  SetTitle(text);
  titleFont_.Set(face, colour, width, height, 0, TRANSPARENT);
}

void ImPlot::SetTitle(const char* text) {
  std::strncpy(title_, text ? text : "", sizeof title_ - 1);
  title_[sizeof title_ - 1] = 0;
}

int ImPlot::GetTitleHeight(MvDC& dc) {
  titleFont_.Use(dc);
  int h = GetTextHt(dc, "0");
  titleFont_.Return(dc);
  return h * 3 / 2;
}

void ImPlot::SetBorderPen(ULONG colour, unsigned width, unsigned style) {
  ownBorderPen_.Set(colour, width, style, TRANSPARENT);
  borderPen_ = &ownBorderPen_;
}

void ImPlot::SetTickPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetTickPen(colour, width, style);
  y_.SetTickPen(colour, width, style);
}

void ImPlot::SetAxesPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetAxisPen(colour, width, style);
  y_.SetAxisPen(colour, width, style);
}

void ImPlot::SetGridPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetGridPen(colour, width, style);
  y_.SetGridPen(colour, width, style);
}

void ImPlot::SetFrameBrush(ULONG colour, unsigned style, unsigned hatch) {
  ownFrameBrush_.Set(style, colour, hatch, TRANSPARENT);
  frameBrush_ = &ownFrameBrush_;
}

void ImPlot::SetTickFont(ULONG colour, unsigned face, unsigned width, unsigned height) {
  x_.SetTickFont(colour, face, width, height);
  y_.SetTickFont(colour, face, width, height);
}

void ImPlot::AddCurvePen(ULONG colour, unsigned width, unsigned style, int word) {
  curvePens_.push_back(new Pen(colour, width, style, TRANSPARENT));
  curveWords_.push_back(word);
}

void ImPlot::AddRefLine(float x, float y, float angle) { refLines_.add(x, y, angle, kAnyColumn, kAnyColumn); }

void ImPlot::SetFlagsX(unsigned flags) {
  flagsX_ = flags;
  x_.SetFlags(flags);
}

void ImPlot::SetFlagsY(unsigned flags) {
  flagsY_ = flags;
  y_.SetFlags(flags);
}

void ImPlot::ExtendLimits() {
  if (!extendBits_) return;
  x_.SetExtend(extendBits_ & 1, extendBits_ & 2);
  y_.SetExtend(extendBits_ & 4, extendBits_ & 8);
  x_.AdjustExtendLimits();
  y_.AdjustExtendLimits();
  SetLimitsX(x_.GetMin(), x_.GetMax());
  SetLimitsY(y_.GetMin(), y_.GetMax());
  InitZooms();
  extendBits_ = 0;
}

// ---- data

int ImPlot::SetPlotData(MappedMatrix* y, MappedMatrix* x) {
  if (y) y->AddRef();
  if (x) x->AddRef();
  ResetData();
  yData_ = y, xData_ = x;
  numPoints_ = y ? y->GetRows() : 0;
  bitmapSize_ = y ? y->GetSourceRows() : 0;
  numCurves_ = y && x ? y->GetCols() : 1;
  for (auto* list : {&sel_, &inRect_}) {
    for (size_t i = numCurves_; i < list->size(); ++i) (*list)[i]->Release();
    if (list->size() > numCurves_) list->resize(numCurves_);
    for (DataBitmap* b : *list) b->Resize(bitmapSize_, false), b->ClearAll();
    while (list->size() < numCurves_) {
      auto* b = new DataBitmap(bitmapSize_, false, 1);
      b->AddRef();
      list->push_back(b);
    }
  }
  refLines_.CalculatePlotParameters(xColumn_, yColumn_);
  return 1;
}

int ImPlot::SetPlotData(Matrix* y, Matrix* x) {
  auto wrap = [](Matrix* m) {
    return m ? new MappedMatrix(m, static_cast<DataBitmap*>(nullptr), nullptr, nullptr, nullptr) : nullptr;
  };
  MappedMatrix* my = wrap(y);
  MappedMatrix* mx = wrap(x);
  // The plot holds its own references; these only bridge the call.
  if (my) my->AddRef();
  if (mx) mx->AddRef();
  int result = SetPlotData(my, mx);
  if (my) my->Release();
  if (mx) mx->Release();
  return result;
}

void ImPlot::ResetData() {
  DataType* y = yData_;
  DataType* x = xData_;
  Release(y);
  Release(x);
  yData_ = xData_ = nullptr;
}

void ImPlot::SetXAxisBitMap(DataBitmap* bitmap) {
  if (bitmap) bitmap->AddRef();
  if (xAxisBitmap_) xAxisBitmap_->Release();
  xAxisBitmap_ = bitmap;
}

UINT ImPlot::GetCurveColor(unsigned column, unsigned fallback) {
  if (!yData_ || !GetColorPoints()) return fallback;
  for (UINT c = 1; c <= yData_->GetCols(); ++c)
    if (yData_->GetSourceCol(c) == column) return GetColorPoints()->GetPtColor(c);
  return fallback;
}

ULONG ImPlot::GroupColor(UINT ordinal) const {
  ColorPoints* groups = GetColorPoints();
  return groups && !groups->IsEmpty() ? groups->GetPtColor(ordinal) : ptColor_;
}

// ---- layout

VIEWSIZE ImPlot::GetBestSize(MvDC& dc, _IRC r) {
  if (!x_.IsDefined() || !y_.IsDefined()) {
    DefineLimits();
    x_.DefineTicks();
    y_.DefineTicks();
  }
  int w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
  int mw = static_cast<int>(minWidth_), mh = static_cast<int>(minHeight_);
  if (w < 2 || h < 2) return kSizeNone;
  if (w < mw || h < mh) return kSizeTooSmall;
  if (w < 2 * mw || h < 2 * mh) return kSizeSmall;
  tagRECT kept = displayRect_;
  VIEWSIZE keptSize = dspSize_;
  displayRect_ = tagRECT{r.left, r.top, r.right, r.bottom};
  dspSize_ = kSizeFull;
  LayoutRects(dc);
  tagRECT p = plotRect_;
  displayRect_ = kept;
  dspSize_ = keptSize;
  LayoutRects(dc);
  bool roomy = p.right - p.left >= 3 * mw && p.bottom - p.top >= 3 * mh;
  return roomy ? kSizeFull : kSizeSmall;
}

void ImPlot::SetDspSizeAndAdjustFlags(VIEWSIZE size) {
  dspSize_ = size;
  if (size == kSizeSmall) {
    SetFlagsX(kAxisFlagsSmall);
    SetFlagsY(kAxisFlagsSmall);
    plotFlags_ = 0xC;
  } else if (size == kSizeFull) {
    SetFlagsX(kAxisFlagsFullX);
    SetFlagsY(kAxisFlagsFullY);
    plotFlags_ = 0xE;
  }
}

void ImPlot::LayoutRects(MvDC& dc) {
  const tagRECT& d = displayRect_;
  plotRect_ = d;
  titleRect_ = tagRECT{0, 0, 0, 0};
  if (dspSize_ < kSizeSmall) return;
  tagRECT& p = plotRect_;
  bool title = plotFlags_ & kFlagTitle;
  int titleHeight = title ? GetTitleHeight(dc) : 0;
  p.top += title ? titleHeight : 3;
  if (flagsX_ & 0x400) p.bottom -= x_.GetLabelHeight(dc);
  if (flagsY_ & 0x400) p.left += y_.GetLabelHeight(dc);
  if (flagsX_ & 0x300) p.bottom -= x_.GetTickLabelHeight(dc);
  if (flagsY_ & 0x300) p.left += y_.GetTickLabelWidth(dc);
  if (flagsX_ & 0xC0) p.bottom -= x_.GetTickLength(dc);
  if (flagsY_ & 0xC0) p.left += y_.GetTickLength(dc);
  p.right -= 3;
  for (LONG* v : {&p.left, &p.top, &p.right, &p.bottom}) *v = std::max<LONG>(*v, 0);
  if (p.left == d.left) p.right = d.right;
  if (p.bottom == d.bottom) p.top = d.top;
  if (title) titleRect_ = tagRECT{d.left, d.top, d.right, d.top + titleHeight};
}

bool ImPlot::Open(MvDC& dc) {
  x_.DefineTicks();
  y_.DefineTicks();
  dspSize_ = GetBestSize(dc, _IRC{displayRect_.left, displayRect_.top, displayRect_.right, displayRect_.bottom});
  LayoutRects(dc);
  const tagRECT& p = plotRect_;
  x_.SetAxis(_IPT{p.left + 1, p.bottom}, _IPT{p.right, p.bottom});
  x_.SetGridExtent(p.bottom, p.top + 1);
  y_.SetAxis(_IPT{p.left + 1, p.bottom}, _IPT{p.left + 1, p.top + 1});
  y_.SetGridExtent(p.left + 1, p.right);
  x_.Calc(dc);
  y_.Calc(dc);
  SetInfoRectLimit(plotRect_);
  ExtendLimits();
  x_.DefineTicks();
  y_.DefineTicks();
  usable_ = dspSize_ > kSizeTooSmall;
  if (!usable_) return false;

  tagRECT display = displayRect_, plot = plotRect_;
  ++displayRect_.right, ++displayRect_.bottom, ++plotRect_.right, ++plotRect_.bottom;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : displayRect_);
  if (!printing_) clip.Use(dc);
  if (borderPen_) {
    borderPen_->Use(dc);
    clientBrush_->Use(dc);
    Rectangle(dc, displayRect_);
    clientBrush_->Return(dc);
    backColor_ = plotBrush_->GetColor();
    plotBrush_->Use(dc);
    Rectangle(dc, plotRect_);
    plotBrush_->Return(dc);
    borderPen_->Return(dc);
  }
  displayRect_ = display, plotRect_ = plot;
  if (title_[0] && titleRect_.right > titleRect_.left) {
    titleFont_.Use(dc);
    SetTextAlign(dc.GetHDC(), TA_CENTER | TA_TOP);
    int w = titleRect_.right - titleRect_.left, h = titleRect_.bottom - titleRect_.top;
    TextOutA(dc.GetHDC(), titleRect_.left + w / 2, titleRect_.top + h / 4, title_,
             static_cast<int>(std::strlen(title_)));
    SetTextAlign(dc.GetHDC(), TA_LEFT | TA_TOP);
    titleFont_.Return(dc);
  }
  x_.Draw(dc);
  y_.Draw(dc);
  refLines_.SetRect(plotRect_);
  refLines_.Draw(dc, x_, y_, printing_);
  if (!printing_) clip.Return(dc);
  opened_ = true;
  return true;
}

void ImPlot::OutlineClient(MvDC& dc) {
  if (!CanDraw() || !borderPen_) return;
  FrameRect(dc, displayRect_, *borderPen_);
}

// ---- curves and points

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
  if (!usable_ || !yData_ || !xData_) return;
  tagRECT area = plotRect_;
  ++area.left, ++area.top;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : area);
  if (!printing_) clip.Use(dc);
  SetPlotPenColors();
  // A vertex whose underlying row does not follow the previous one starts a new stretch.
  ULONG* map = yData_->IsTransposed() ? yData_->GenColumnIndexMap() : yData_->GenRowIndexMap();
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
      if (map[r] != map[r - 1] + 1) {
        MoveToEx(h, px, py, nullptr);
        SetPixel(h, px, py, colour);
      } else if ((px != lastX || py != lastY) && InPixelRange(px) && InPixelRange(py)) {
        LineTo(h, px, py);
      }
      lastX = px, lastY = py;
    }
    SetPixel(h, lastX, lastY, colour);
    pen.Return(dc);
  }
  delete[] map;
  if (!printing_) clip.Return(dc);
  FreePens();
}

bool ImPlot::PointPixel(UINT i, int& x, int& y) {
  if (!yData_) return false;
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
  ULONG keptColour = ptColor_;
  DataBitmap* selection = sel_.empty() ? nullptr : sel_.back();
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x, y;
    if (!PointPixel(i, x, y)) continue;
    ULONG row = yData_->GetSourceRow(i);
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

// ---- selection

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

// ---- zoom and ranges

void ImPlot::DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) {
  x_.SetLimits(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  y_.SetLimits(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  SetLimitsX(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  SetLimitsY(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  Open(dc);
  SetPlotPenColors();
  PlotCurve(dc, nullptr);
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
        if (shape->GetRefAngle() == 0) widen(yMin, yMax, b - gy, b + gy);
        if (shape->GetRefAngle() == 90) widen(xMin, xMax, a - gx, a + gx);
        break;
      case kRefRectangle:
        shape->GetRefRectangle(a, b, c, d);
        widen(xMin, xMax, a - gx, c + gx);
        widen(yMin, yMax, b - gy, d + gy);
        break;
      case kRefOval:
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
  if (!yData_) return out;
  auto columnRange = [&](UINT column, PointScalingMode mode) {
    if (mode == kPointsIncluded) return MappedRange(yData_, column);
    Matrix* m = yData_->GetMatrix();
    bool remapped = m && yData_->GetCols() != m->GetCols();
    return SourceRange(m, remapped ? yData_->GetSourceCol(column) : column);
  };
  Range rx, ry;
  if (xData_) {
    rx = xPoints == kPointsIncluded ? MappedRange(xData_, 0) : SourceRange(xData_->GetMatrix(), 0);
    ry = yPoints == kPointsIncluded ? MappedRange(yData_, 0) : SourceRange(yData_->GetMatrix(), 0);
  } else {
    const Range counted{0.6f, static_cast<float>(numPoints_) + 0.4f};
    rx = xColumn_ ? columnRange(xColumn_, xPoints) : counted;
    ry = yColumn_ ? columnRange(yColumn_, yPoints) : counted;
  }
  // The axes carry no margin of their own here.
  const float gx = 0;
  if (fixX) rx.hi = gx != 0 ? xValue + 0.4f : xValue;
  if (fixY) ry.hi = yValue + 0.4f;
  if (origin == kOriginGrowOnly) {
    if (!DefinitelyLess(rx.lo, x_.GetMin())) rx.lo = x_.GetMin();
    if (!DefinitelyLess(x_.GetMax(), rx.hi)) rx.hi = x_.GetMax();
    if (!DefinitelyLess(ry.lo, y_.GetMin())) ry.lo = y_.GetMin();
    if (!DefinitelyLess(y_.GetMax(), ry.hi)) ry.hi = y_.GetMax();
  }
  WidenByShapes(rx.lo, rx.hi, ry.lo, ry.hi);
  if (scale == kScaleEqual && xColumn_ && yColumn_) {
    double wx = rx.hi - rx.lo, wy = ry.hi - ry.lo;
    double w = DefinitelyLess(static_cast<float>(wx), static_cast<float>(wy)) ? wy : wx;
    rx.lo -= static_cast<float>((w - wx) / 2), rx.hi += static_cast<float>((w - wx) / 2);
    ry.lo -= static_cast<float>((w - wy) / 2), ry.hi += static_cast<float>((w - wy) / 2);
  }
  return PlotRanges{rx.lo, rx.hi, ry.lo, ry.hi};
}
