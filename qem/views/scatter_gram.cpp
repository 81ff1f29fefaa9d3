/*
 * Draws a scatter plot from two matrix columns and handles point selection, labels and the info
 * box. SetScatterData computes margins and marks the grid stale; DefineLimits turns ranges,
 * margins and the current zoom into axis limits when an axis is undefined. Stamping, labelling,
 * selecting and the pointer search use VisitPixels, which rebuilds a stale grid and then reaches
 * the points near a rectangle without a pass over the whole matrix. A selection is marked in the
 * bitmaps, drawn, published to the workspace and then broadcast. Points count from 1, while
 * bitmaps have a base of their own.
 */
#include "qem/views/scatter_gram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "grafon/drawing/clip_region.h"
#include "grafon/plot/point_stamps.h"
#include "grafon/plot/ref_line.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/view_info.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/vector.h"

namespace {

bool InPixels(int v) { return v >= -kPixelClampHigh && v < kPixelClampHigh; }

// A clip region counts in device units; a printed page maps the logical ones.
tagRECT DeviceRect(MvDC& dc, tagRECT r) {
  // A RECT has the layout of two POINTs. A mapping whose axis runs the other way swaps the edges,
  // so they are put in order again for the region.
  LPtoDP(dc.GetHDC(), reinterpret_cast<POINT*>(&r), 2);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

template <class T>
void hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

struct Span {
  float lo, hi;
  void Widen(float a, float b) { lo = std::min({lo, a, b}), hi = std::max({hi, a, b}); }
};

Span ColumnSpan(MappedMatrix* m, ULONG column) {
  if (!column) return Span{1, static_cast<float>(m->GetRows())};
  // Starting from opposite extremes lets the first real value set both ends; a column of missing
  // values leaves lo above hi.
  Span s{kMissingFloat, -kMissingFloat};
  for (ULONG r = 1; r <= m->GetRows(); ++r) {
    float v = m->Get(column, r);
    if (v != kMissingFloat) s.lo = std::min(s.lo, v), s.hi = std::max(s.hi, v);
  }
  return s;
}

}  // namespace

ScatterGram::ScatterGram(const tagRECT& rect, HINSTANCE module, PlotDescriptor* descriptor, ViewInfo* view)
    : MvPlotData(rect, module, view, ViewDataTR::kScatterPlot), view_(view) {
  hold(descriptor_, descriptor);
  SetRefLineColoring(true);
  SetAxisLabelColoring(true);
  SetDefaultColors();
  PrintTitleFont()->SetSize(7, 12);
  SetSize(rect.left, rect.top, rect.right, rect.bottom);
  SetSelectMode();
}

ScatterGram::~ScatterGram() {
  hold(descriptor_, static_cast<PlotDescriptor*>(nullptr));
  hold(xCaption_, static_cast<MvName*>(nullptr));
  hold(yCaption_, static_cast<MvName*>(nullptr));
  hold(rowLabelsName_, static_cast<MvName*>(nullptr));
}

void ScatterGram::SetSize(int left, int top, int right, int bottom) {
  SetFlags(14);
  SetFlagsX(16000);
  SetFlagsY(13952);
  MvPlotData::SetSize(left, top, right, bottom);
}

ULONG ScatterGram::SampleOf(UINT i) const { return yData_ ? yData_->GetSourceRow(i) : i; }

bool ScatterGram::Shown(UINT i) const {
  if (blankState_ == kBlankNone) return true;
  DataBitmap* selection = GetSelection(0);
  // Samples count from 1: sample 5 is bit 5 when the bitmap's base is 1 and bit 4 when it is 0.
  bool selected = selection && selection->TestBit(selection->GetBaseIndex() + SampleOf(i) - 1);
  return PointShown(selected);
}

// Works out only the margins, from the data and the visible reference shapes; the limits
// themselves follow in DefineLimits. Without a matrix the old margins stay.
void ScatterGram::SetScatterData(MappedMatrix* matrix) {
  ImPlot::SetPlotData(matrix, nullptr);
  gridStale_ = true;
  if (!matrix) return;
  Span x = ColumnSpan(matrix, xColumn_), y = ColumnSpan(matrix, yColumn_);
  for (UINT k = 0; k < refLines_.Count(); ++k) {
    RefLine* shape = refLines_.At(k);
    if (!shape->WillShow()) continue;
    float a, b, c, d;
    switch (shape->GetKind()) {
      case kRefLine:
        shape->GetRefPoint(a, b);
        // A horizontal line needs room only in y and a vertical one only in x; a line at another
        // angle leaves the spans alone.
        if (shape->GetRefAngle() == 0) y.Widen(b, b);
        if (shape->GetRefAngle() == 90) x.Widen(a, a);
        break;
      case kRefRectangle:
        shape->GetRefRectangle(a, b, c, d);
        x.Widen(a, c), y.Widen(b, d);
        break;
      case kRefOval:
        shape->GetRefOvalExtremes(a, c, b, d);
        x.Widen(a, c), y.Widen(b, d);
        break;
    }
  }
  // A single value 3 becomes 2 to 4, giving a margin of 0.05 * 2 = 0.1 instead of none.
  for (Span* s : {&x, &y})
    if (s->lo == s->hi) s->lo -= 1, s->hi += 1;
  marginLimitX_ = 0.05f * std::fabs(x.hi - x.lo);
  marginLimitY_ = 0.05f * std::fabs(y.hi - y.lo);
}

void ScatterGram::DefineLimits() {
  // Nothing is recomputed while both axes are defined, so a change of scale or data has to go
  // through InvalidateAxes first.
  if (!yData_ || (x_.IsDefined() && y_.IsDefined())) return;
  float rows = static_cast<float>(yData_->GetRows());
  PlotRanges r = CalcPlotRanges(static_cast<ScaleType>(scaleType_), static_cast<OriginScalingMode>(originScaling_),
                                static_cast<PointScalingMode>(pointScaling_),
                                static_cast<PointScalingMode>(pointScaling_), xColumn_ == 0, rows, yColumn_ == 0,
                                rows);
  // A single value still spans a width of 2, as the margin was computed from.
  if (r.xMin == r.xMax) r.xMin -= 1, r.xMax += 1;
  if (r.yMin == r.yMax) r.yMin -= 1, r.yMax += 1;
  // The margin comes on top of the range: 2 to 4 with 0.1 becomes 1.9 to 4.1.
  r.xMin -= marginLimitX_, r.xMax += marginLimitX_;
  r.yMin -= marginLimitY_, r.yMax += marginLimitY_;
  // The limits are where the current zoom and the widened range overlap, so a zoom cannot reach
  // beyond that range here.
  if (!ZoomEmpty()) {
    RPOINT lo, hi;
    GetZoomTop(lo, hi);
    r.xMin = std::max(static_cast<float>(lo.x), r.xMin), r.yMin = std::max(static_cast<float>(lo.y), r.yMin);
    r.xMax = std::min(static_cast<float>(hi.x), r.xMax), r.yMax = std::min(static_cast<float>(hi.y), r.yMax);
  }
  x_.SetLimits(r.xMin, r.xMax);
  SetLimitsX(r.xMin, r.xMax);
  y_.SetLimits(r.yMin, r.yMax);
  SetLimitsY(r.yMin, r.yMax);
  if (ZoomEmpty()) InitZooms();
}

void ScatterGram::InvalidateAxes() {
  x_.InvalidateDefinition();
  y_.InvalidateDefinition();
}

void ScatterGram::DrawPlot(MvDC& dc) {
  if (!x_.IsDefined() || !y_.IsDefined()) DefineLimits();
  if (GetDspSize() == kSizeFull) {
    x_.SetLabel(axisLabelsHidden_ || !xCaption_ ? "" : xCaption_->Text());
    y_.SetLabel(axisLabelsHidden_ || !yCaption_ ? "" : yCaption_->Text());
  }
  if (GetDspSize() == kSizeTooSmall && !printing_) {
    OutlineClient(dc);
    return;
  }
  const tagRECT& c = GetDisplayRect().right > GetDisplayRect().left ? GetDisplayRect() : rect_;
  ClipRegion clip(DeviceRect(dc, tagRECT{c.left - 1, c.top - 1, c.right + 2, c.bottom + 2}));
  clip.Use(dc);
  // A failed Open still falls through to the Return below, which pairs with Use.
  if (!Open(dc)) {
    if (!printing_) OutlineClient(dc);
  } else {
    SetDisplayRect(rect_);
    const tagRECT& p = GetPlotRect();
    ClipRegion inner(DeviceRect(dc, tagRECT{p.left - 1, p.top - 1, p.right + 1, p.bottom + 1}));
    if (printing_) inner.Use(dc);
    PlotScatterPoints(dc);
    DrawLabels(dc);
    ShowInfoBoxRect(dc);
    if (printing_) inner.Return(dc);
  }
  clip.Return(dc);
  // The frame comes after the clip is given back, so the clip cannot cut its lines.
  if (printing_) FramePlotRect(dc);
}

// Sets the axes straight from the zoom's corners, with neither margins nor DefineLimits.
void ScatterGram::DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) {
  if (GetDspSize() == kSizeTooSmall) {
    OutlineClient(dc);
    return;
  }
  x_.SetLimits(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  SetLimitsX(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  y_.SetLimits(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  SetLimitsY(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  Open(dc);
  PlotScatterPoints(dc);
  DrawLabels(dc);
  ShowInfoBoxRect(dc);
}

void ScatterGram::RebuildGrid() {
  // Cleared even without data, so an empty grid is not rebuilt on each visit until SetScatterData
  // marks it again.
  gridStale_ = false;
  grid_.Clear();
  if (!yData_) return;
  std::vector<float> xs(numPoints_), ys(numPoints_);
  for (UINT i = 1; i <= numPoints_; ++i) {
    // An axis without a column plots source row numbers: if point 3 comes from row 7, it stands at
    // 7.
    float row = static_cast<float>(yData_->GetSourceRow(i));
    xs[i - 1] = xColumn_ ? yData_->Get(xColumn_, i) : row;
    ys[i - 1] = yColumn_ ? yData_->Get(yColumn_, i) : row;
  }
  grid_.Build(xs, ys, kMissingFloat);
}

const std::vector<ULONG>& ScatterGram::RowColors() {
  ColorPoints* groups = GetColorPoints();
  bool assigned = groups && !groups->IsEmpty();
  // Made again only when the assignment, the point count or the plain point colour changed, so
  // that a drawing of a few points of many costs no pass over them all.
  ColoursKey key{assigned ? groups->Serial() : 0, numPoints_, assigned ? 0 : ptColor_};
  // Points count from 1, hence one element more than there are points; the size test also forces a
  // fill while the vector is still empty, whatever the stored key.
  if (key == coloursKey_ && rowColors_.size() == static_cast<size_t>(numPoints_) + 1) return rowColors_;
  coloursKey_ = key;
  if (assigned) groups->FillColors(rowColors_, numPoints_, 0);
  else rowColors_.assign(static_cast<size_t>(numPoints_) + 1, ptColor_);
  return rowColors_;
}

const std::vector<UINT>& ScatterGram::RowSets() {
  ColorPoints* groups = GetColorPoints();
  bool assigned = groups && !groups->IsEmpty();
  ColoursKey key{assigned ? groups->Serial() : 0, numPoints_, 0};
  if (key == setsKey_ && rowSets_.size() == static_cast<size_t>(numPoints_) + 1) return rowSets_;
  setsKey_ = key;
  if (assigned) groups->FillGroups(rowSets_, numPoints_);
  else rowSets_.assign(static_cast<size_t>(numPoints_) + 1, 0);
  return rowSets_;
}

// Hands f the points whose pixel may lie in the rectangle, with row and pixel position. The
// widened range lets in points just outside, so callers needing an exact edge test it themselves.
// A visitor returning bool has its answer passed on to the grid, which lets RectHasPoints stop at
// its first hit.
template <class F>
void ScatterGram::VisitPixels(const tagRECT& r, F f) {
  if (gridStale_) RebuildGrid();
  // The data range of the rectangle, widened by a pixel for the rounding of the pixel positions.
  float ax = x_.UnscaleCoord(r.left - 1), bx = x_.UnscaleCoord(r.right + 1);
  float ay = y_.UnscaleCoord(r.top - 1), by = y_.UnscaleCoord(r.bottom + 1);
  // Pixel y grows downwards while values grow upwards, so the ends may come in either order.
  grid_.Visit(std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by),
              [&](uint32_t row, float vx, float vy) {
                // The values the grid holds are those the point drawing reads from the matrix.
                int x = x_.ScaleCoord(vx), y = y_.ScaleCoord(vy);
                if constexpr (std::is_same_v<decltype(f(row, x, y)), bool>) {
                  return InPixels(x) && InPixels(y) && f(row, x, y);
                } else {
                  if (InPixels(x) && InPixels(y)) f(row, x, y);
                }
              });
}

void ScatterGram::RecordPolygons(MvDC& dc) {
  tagRECT area = plotRect_;
  ++area.left, ++area.top;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : area);
  clip.Use(dc);
  const std::vector<ULONG>& colours = RowColors();
  DataBitmap* selection = GetSelection(0);
  ULONG base = selection ? selection->GetBaseIndex() : 0;
  // Each colour's points together, so that its pen and brush are recorded once.
  std::map<ULONG, std::vector<std::pair<tagPOINT, bool>>> sets;
  // Points outside the clip may still reach into it: with size 7 the rectangle grows by 7 / 2 + 1
  // = 4 pixels.
  int half = static_cast<int>(ptSize_ / 2) + 1;
  const tagRECT& c = drawSubRegion_ ? subRegion_ : area;
  VisitPixels(tagRECT{c.left - half, c.top - half, c.right + half, c.bottom + half}, [&](uint32_t i, int x, int y) {
    bool selected = selection && selection->TestBit(base + yData_->GetSourceRow(i) - 1);
    if (PointShown(selected)) sets[colours[i]].push_back({tagPOINT{x, y}, selected});
  });
  HDC h = dc.GetHDC();
  int r = static_cast<int>(ptSize_ / 2);
  for (auto& set : sets) {
    HPEN pen = CreatePen(PS_SOLID, 0, set.first);
    HBRUSH brush = CreateSolidBrush(set.first);
    HGDIOBJ oldPen = SelectObject(h, pen), oldBrush = SelectObject(h, brush);
    for (auto& point : set.second) {
      const tagPOINT& p = point.first;
      // For r = 3 at (10, 10) the corners are (7, 10), (10, 7), (13, 10) and (10, 13). Polygon
      // closes and fills the four for a selected point; Polyline needs the first repeated and
      // leaves an outline.
      POINT diamond[5] = {{p.x - r, p.y}, {p.x, p.y - r}, {p.x + r, p.y}, {p.x, p.y + r}, {p.x - r, p.y}};
      if (point.second) Polygon(h, diamond, 4);
      else Polyline(h, diamond, 5);
    }
    // The old objects go back first, because a pen or brush must not be deleted while selected
    // into a device context.
    SelectObject(h, oldPen);
    SelectObject(h, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  clip.Return(dc);
}

// Chooses one of three ways to draw: vector shapes grouped by colour for a metafile, point by
// point where stamps cannot be used, and otherwise one stamp per shown point.
void ScatterGram::PlotScatterPoints(MvDC& dc) {
  if (dc.GetType() == DC_METAFILE && usable_ && yData_) {
    RecordPolygons(dc);
    return;
  }
  // A printed page always shows the line symbols, unclipped here, as the point-by-point
  // drawing prints them; stamps copy pixel for pixel, so a page mapped at another scale is drawn
  // point by point.
  bool lines = printing_ || !bitmapPoints_;
  if (!usable_ || !yData_ || (!lines && (!ptMask_ || !selPtMask_)) ||
      (printing_ && !PointStamps::CopiesAsDrawn(dc.GetHDC()))) {
    PlotPoints(dc);
    return;
  }
  tagRECT area = plotRect_;
  ++area.left, ++area.top;
  if (printing_) area = tagRECT{plotRect_.left - 1, plotRect_.top - 1, plotRect_.right + 1, plotRect_.bottom + 1};
  else if (drawSubRegion_) area = subRegion_;
  ClipRegion clip(area);
  if (!printing_) clip.Use(dc);
  const std::vector<ULONG>& colours = RowColors();
  DataBitmap* selection = GetSelection(0);
  ULONG base = selection ? selection->GetBaseIndex() : 0;
  int keptUsage = bitmapPoints_;
  // The symbol callback draws through DrawPoint, which has to use lines on a page; the setting is
  // put back once stamping is over.
  if (printing_) SetBitmapPointUsage(0);
  PointStamps::Symbol symbol;
  if (lines)
    symbol = [this](HDC stamp, int c, ULONG colour, bool selected) {
      MvDC on;
      on.Set(0, stamp, 0);
      // The drawing functions take no colour, so the member is lent to the stamp's colour and put
      // back; RowColors also uses it as part of its key.
      ULONG kept = ptColor_;
      ptColor_ = colour;
      if (selected) DrawSelectedPoint(on, tagPOINT{c, c});
      else DrawPoint(on, tagPOINT{c, c});
      ptColor_ = kept;
    };
  PointStamps stamps(dc.GetHDC(), ptSize_, ptMask_, selPtMask_, backColor_, symbol);
  HDC h = dc.GetHDC();
  // The symbol reaches half its size beyond the clip.
  int half = static_cast<int>(ptSize_ / 2) + 1;
  const tagRECT& c = area;
  struct Shown {
    uint32_t row;
    int x, y;
  };
  std::vector<Shown> shown;
  VisitPixels(tagRECT{c.left - half, c.top - half, c.right + half, c.bottom + half},
              [&](uint32_t i, int x, int y) { shown.push_back(Shown{i, x, y}); });
  // Opaque symbols cover each other in row order, as the point-by-point drawing leaves them.
  if (lines)
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.row < b.row; });
  for (const Shown& p : shown) {
    bool selected = selection && selection->TestBit(base + yData_->GetSourceRow(p.row) - 1);
    if (PointShown(selected)) stamps.Stamp(h, p.x, p.y, colours[p.row], selected);
  }
  if (printing_) SetBitmapPointUsage(keptUsage);
  if (!printing_) clip.Return(dc);
}

// Only numbers and classes are written into the caller's buffer, so such a result lasts until the
// next call with that buffer; a name comes from the label store itself.
const char* ScatterGram::LabelText(UINT i, Vector* classes, char* buffer, size_t size) {
  ULONG sample = SampleOf(i);
  switch (pointLabelType_) {
    case kLabelNames:
      return ptLabels_ ? ptLabels_->Ref(sample) : nullptr;
    case kLabelNumbers:
      std::snprintf(buffer, size, "%d", static_cast<int>(sample));
      return buffer;
    case kLabelClasses:
      // Classes count from 1 like samples; a sample beyond the vector gets no label rather than a
      // read out of range.
      if (!classes || sample < 1 || sample > classes->Size()) return nullptr;
      std::snprintf(buffer, size, "%d", static_cast<int>(classes->Get(sample)));
      return buffer;
  }
  return nullptr;
}

void ScatterGram::DrawLabels(MvDC& dc) {
  if (pointLabelType_ < kLabelNames || pointLabelType_ > kLabelClasses || !view_ || !yData_) return;
  Vector* classes = nullptr;
  if (pointLabelType_ == kLabelClasses) {
    if (view_->NamesTypeY() != LNT_Samples) return;
    classes = qemGenClassData(0, nullptr);
    if (classes) classes->AddRef();
  }
  const tagRECT& plot = GetPlotRect();
  // Colour set by colour set, each set's points in row order, so that the font takes each
  // set's colour once; points of no set follow in the point colour they are drawn in.
  const std::vector<UINT>& sets = RowSets();
  struct Label {
    UINT set;
    uint32_t row;
    int x, y;
  };
  std::vector<Label> labels;
  VisitPixels(plot, [&](uint32_t i, int x, int y) {
    // VisitPixels lets in points a pixel outside, and their labels are dropped here; the right and
    // bottom edges count as outside.
    if (x < plot.left || x >= plot.right || y < plot.top || y >= plot.bottom) return;
    if (Shown(i)) labels.push_back(Label{sets[i], i, x, y});
  });
  std::sort(labels.begin(), labels.end(),
            [](const Label& a, const Label& b) { return a.set != b.set ? a.set < b.set : a.row < b.row; });
  const std::vector<ULONG>& colours = RowColors();
  Font* font = PointLabelFont();
  HDC h = dc.GetHDC();
  UINT keptAlign = SetTextAlign(h, TA_LEFT);
  char buffer[32];
  bool selected = false;
  for (size_t k = 0; k < labels.size(); ++k) {
    const Label& l = labels[k];
    // At k = 0 selected is still false, so labels[k - 1] is not read before the first label. The
    // font is given back and taken again only where the set changes, because the colour is set
    // before Use.
    if (!selected || l.set != labels[k - 1].set) {
      if (selected) font->Return(dc);
      font->SetColor(colours[l.row]);
      font->Use(dc);
      selected = true;
    }
    const char* text = LabelText(l.row, classes, buffer, sizeof buffer);
    if (!text || !*text) continue;
    // With size 7 the text starts 3 + 4 = 7 pixels right of the point's centre.
    tagPOINT at{l.x + static_cast<int>(ptSize_ / 2) + 4, l.y};
    SetLabelInRectPos(dc, text, at, plot);
    TextOutA(h, at.x, at.y, text, static_cast<int>(std::strlen(text)));
  }
  if (selected) font->Return(dc);
  SetTextAlign(h, keptAlign);
  if (classes) classes->Release();
}

UINT ScatterGram::NearestPoint(tagPOINT p) {
  UINT best = 0;
  float bestDistance = 1e38f;
  auto consider = [&](uint32_t i, int x, int y) {
    if (!Shown(i)) return;
    float dx = static_cast<float>(x - p.x), dy = static_cast<float>(y - p.y);
    float d = dx * dx + dy * dy;
    // The earliest row wins a tie, whatever order the cells are visited in.
    if (d < bestDistance || (d == bestDistance && i < best)) bestDistance = d, best = i;
  };
  // Squares around the pointer grow until the best point lies within the square's inner circle,
  // beyond which every point not visited is farther.
  for (long radius = static_cast<long>(ptSize_) * 4; radius < (1L << 28); radius *= 4) {
    tagRECT r{static_cast<int>(p.x - radius), static_cast<int>(p.y - radius), static_cast<int>(p.x + radius),
              static_cast<int>(p.y + radius)};
    best = 0, bestDistance = 1e38f;
    VisitPixels(r, consider);
    // A square reaches farther at its corners: with radius 28, a point at offset (28, 28) has
    // squared distance 1568, above 784, while one straight across at 30 has just 900 but lies
    // outside. Hence the search goes on until the best is within the radius.
    if (best && bestDistance <= static_cast<float>(radius) * static_cast<float>(radius)) return best;
  }
  // No square gave a sure answer, so the points are measured one by one; 0 means that none can be
  // shown.
  best = 0, bestDistance = 1e38f;
  for (UINT i = 1; i <= numPoints_; ++i) {
    int x, y;
    if (PointPixel(i, x, y)) consider(i, x, y);
  }
  return best;
}

void ScatterGram::ShowPointInfo(MvDC& dc, UINT i) {
  int x, y;
  PointPixel(i, x, y);
  ULONG sample = SampleOf(i);
  InfoRect& box = LabelBox();
  box.AddText(MakePointInfo(sample, ptLabels_ ? ptLabels_->Ref(sample) : ""));
  if (GetColorPoints() && !GetColorPoints()->IsEmpty() && InfoBoxFont())
    InfoBoxFont()->SetColor(GetColorPoints()->GetPtColor(i));
  box.Show(dc, tagPOINT{x + static_cast<int>(ptSize_ / 2) + 4, y});
}

void ScatterGram::BeginInfo(MvDC dc, tagPOINT p, ULONG) {
  const tagRECT& plot = GetPlotRect();
  if (p.x < plot.left || p.x > plot.right || p.y < plot.top || p.y > plot.bottom) return;
  UINT i = NearestPoint(p);
  // No drag starts without a point, so LButtonDown then takes no capture.
  if (!i) return;
  ShowPointInfo(dc, i);
  SetDragging(true);
}

void ScatterGram::UpdateInfo(MvDC dc, tagPOINT p, ULONG) {
  UINT i = NearestPoint(p);
  if (!i) return;
  LabelBox().Hide(dc);
  LabelBox().Invalidate();
  ShowPointInfo(dc, i);
}

void ScatterGram::EndInfo(MvDC dc, tagPOINT, ULONG) {
  LabelBox().Hide(dc);
  LabelBox().Invalidate();
  SetDragging(false);
}

// Three routes to the workspace: with namesType_ set the whole selection goes out by id alone;
// otherwise a replace sends the whole bitmap for the exclusion set, and an update sends just the
// hits with selectionType_, which SelectPoints has to set beforehand. Without an id nothing is
// sent.
void ScatterGram::Publish(bool replace, DataBitmap* hit) {
  const char* id = selectionId_ ? selectionId_->Text() : nullptr;
  if (!id) return;
  if (namesType_) {
    qemSSMUnmarshalledSelUpdate(id, GetSelection(0));
  } else {
    ULONG xcl = descriptor_ ? descriptor_->GetExclude() : 0;
    if (replace) qemSELSet(xcl, id, GetSelection(0), GetSampleMap());
    else qemSELUpdate(xcl, selectionType_, id, hit, GetSampleMap());
  }
}

void ScatterGram::Broadcast() {
  BroadcastPacket packet;
  packet.SetText(selectionId_);
  qemCSMBroadcast("SelChange", &packet);
}

void ScatterGram::SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) {
  selectionType_ = qemSelectionType(add != 0, toggle != 0);
  if (!selectionId_) return;
  bool click = r.left == r.right && r.top == r.bottom;
  bool hits = RectHasPoints(r);
  bool existing = PointSelectionsAlreadyExist();
  if (!hits && !existing) return;
  // A plain click on an empty spot clears the selection. A plain drag over empty space goes on
  // instead: MarkPoints clears the bits and an update without hits is published.
  if (!hits && !add && !toggle && click) {
    ClearSelection();
    DrawPlot(dc);
    return;
  }
  // MarkPoints fills the in-rectangle bits that Publish sends below, so it has to come first.
  MarkPoints(r, add, toggle);
  Open(dc);
  PlotScatterPoints(dc);
  ShowInfoBoxRect(dc);
  Publish(false, GetInRect(0));
  Broadcast();
}

void ScatterGram::ClearSelection() {
  ClearAllPointSelections();
  Publish(true, nullptr);
  if (selectionId_) Broadcast();
}

void ScatterGram::InvalidateOwnRect(MvDC* dc) {
  if (dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &rect_, FALSE);
}

// Returns true when the name is found among the invalidation ids: the class variable is set again,
// or the data and axes are invalidated, and the selection given is not looked at. Otherwise a
// differing bitmap is copied in and changed is set.
bool ScatterGram::ModifySelections(MvDC* dc, const char* name, ULONG& changed, DataType* selection) {
  MvName n(name ? name : "", 0);
  if (invalidateId_ && name && invalidateId_->FindID(&n)) {
    if (std::strcmp(name, "ClassVarActivated") == 0) {
      SetClassVar(qemGenClassData(0, nullptr));
    } else {
      qemDSMInvalidateData(invalidateId_->GetHandle());
      InvalidateAxes();
    }
    InvalidateOwnRect(dc);
    if (infoBoxId_ && infoBoxId_->Text() && std::strcmp(infoBoxId_->Text(), name) == 0)
      ShowSelectionNumber(infoBoxId_, descriptor_ ? descriptor_->GetExclude() : 0);
    return true;
  }
  if (selection) {
    DataBitmap* bits = dynamic_cast<DataBitmap*>(selection);
    DataBitmap* points = GetSelection(0);
    // An equal bitmap causes neither copy nor repaint, but changed is still set below.
    if (bits && points && !points->IsEqual(bits)) {
      points->Copy(bits);
      InvalidateOwnRect(dc);
    }
    changed = 1;
  }
  return false;
}

bool ScatterGram::CanCreateExclude(ULONG namesType) {
  if ((namesType != 1 && namesType != 2) || !selectionId_ || !selectionId_->Text()) return false;
  DataType* held = qemSELGet(descriptor_ ? descriptor_->GetExclude() : 0, selectionId_->Text(), GetSampleMap());
  DataBitmap* bits = dynamic_cast<DataBitmap*>(held);
  bool some = false;
  if (bits) {
    ULONG set = bits->TotalSet();
    // The selection must be a proper part: of 10 bits, 1 to 9 set give true, 0 or 10 give false.
    some = set != 0 && set != bits->NumBits();
  }
  if (held) held->Shake();
  return some;
}

void ScatterGram::SetAxisCaptions(const char* x, const char* y) {
  MvName* a = new MvName(x ? x : "", 0);
  MvName* b = new MvName(y ? y : "", 0);
  hold(xCaption_, a);
  hold(yCaption_, b);
}

void ScatterGram::SetScaleType(ULONG type) {
  scaleType_ = type;
  // Without this DefineLimits would return early, as both axes could still be defined.
  InvalidateAxes();
  DefineLimits();
}

void ScatterGram::SetPointScaling(ULONG mode) {
  pointScaling_ = mode;
  InvalidateAxes();
  DefineLimits();
}

void ScatterGram::SetTickNames(MvNames* names) {
  x_.SetTickNames(names);
  y_.SetTickNames(names);
}

void ScatterGram::SetRowLabelsName(MvName* name) { hold(rowLabelsName_, name); }

bool ScatterGram::RectHasPoints(const tagRECT& r) {
  bool found = false;
  VisitPixels(r, [&](uint32_t, int x, int y) {
    // All four edges count as inside, so the single pixel of a click can hit. The visit has to end
    // at the first hit, or a later point outside would set found back to false.
    found = r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
    return found;
  });
  return found;
}

void ScatterGram::MarkPoints(const tagRECT& r, int add, int toggle) {
  DataBitmap* selection = GetSelection(0);
  DataBitmap* inRect = GetInRect(0);
  // Cleared before the early return and before marking, so the bits hold only this rectangle's
  // hits.
  if (inRect) inRect->ClearAll();
  if (!selection || !yData_) return;
  // A plain drag replaces: every point outside is cleared, so only the inside needs visiting.
  if (!add && !toggle) selection->ClearAll();
  // The two bitmaps need not count from the same base: a selection taken from the workspace may
  // count from 0 while the graph's own in-rectangle bits count from 1.
  ULONG base = selection->GetBaseIndex(), inBase = inRect ? inRect->GetBaseIndex() : 0;
  VisitPixels(r, [&](uint32_t i, int x, int y) {
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) return;
    // Source row 5 gives row 4: bit 4 in a selection based at 0, and bit 5 in in-rectangle bits
    // based at 1.
    ULONG row = yData_->GetSourceRow(i) - 1, m = base + row;
    if (inRect) inRect->SetBit(inBase + row, true);
    // When both add and toggle are given, add wins and the bit is set.
    if (toggle && !add) selection->ToggleBit(m);
    else selection->SetBit(m, true);
  });
}
