/*
 * Draws curves over one shared column of x values and lets the user choose a row, which a diamond
 * marks on the first curve. SetPlotData voids the axis limits and DefineLimits rebuilds them at
 * the next DrawPlot. Select drags run through ChooseAt, which moves the marker, stores the row and
 * broadcasts the change; ModifySelections handles such notices coming in. chosen_ counts from 1,
 * with 0 for no choice. Info drags show a label at the nearest point and leave chosen_ alone.
 */
#include "qem/views/comp_select.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "grafon/drawing/back_rect.h"
#include "grafon/drawing/clip_region.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/mapped_matrix.h"

namespace {

// Takes the new reference before dropping the old one, so that setting a slot to the object it
// already holds cannot free it. A null value empties the slot.
template <class T>
void hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The selection type whose id names the chosen number of factors.
constexpr SEL_TYPE kFactorCount = static_cast<SEL_TYPE>(2);
constexpr VIEWID kFactorSelectView = 2;

}  // namespace

CompSelect::CompSelect(const tagRECT& rect, HINSTANCE module, PlotDescriptor* descriptor)
    : MvPlotData(rect, module, nullptr, kFactorSelectView) {
  hold(descriptor_, descriptor);
  SetDefaultColors();
  SetSize(rect.left, rect.top, rect.right, rect.bottom);
  SetCursorToShow(selectCursor_);
  // Made here because the marker code uses it without a null check.
  background_ = std::make_unique<BackRect>();
  derived1_ = 7;
  derived2_ = 9;
}

CompSelect::~CompSelect() {
  hold(descriptor_, static_cast<PlotDescriptor*>(nullptr));
  DeleteMarkerBitmaps();
  // The box may still point at the graph's own font.
  LabelBox().SetFont(nullptr);
}

void CompSelect::SetSize(int left, int top, int right, int bottom) {
  SetFlags(14);
  SetFlagsX(7808);
  SetFlagsY(5760);
  MvPlotData::SetSize(left, top, right, bottom);
}

ULONG CompSelect::Exclude() const { return descriptor_ ? descriptor_->GetExclude() : 0; }

// The base class takes the same two matrices in the opposite order. The margin is 5 percent of the
// data's range, so values from 2 to 12 get 0.5 above and below; a minimum or maximum at the
// missing mark gives no margin.
int CompSelect::SetPlotData(MappedMatrix* numbers, MappedMatrix* data) {
  int result = ImPlot::SetPlotData(data, numbers);
  float lo = data ? data->Min() : 0, hi = data ? data->Max() : 0;
  bool values = std::fabs(lo) < kMissingFloat && std::fabs(hi) < kMissingFloat;
  limitMarginY_ = values ? 0.05f * std::fabs(hi - lo) : 0;
  // New data, new limits.
  x_.InvalidateDefinition();
  y_.InvalidateDefinition();
  return result;
}

// Does nothing while both axes are defined, so limits last until new data voids them or a zoom
// sets others.
void CompSelect::DefineLimits() {
  if (!yData_ || !xData_ || (x_.IsDefined() && y_.IsDefined())) return;
  ULONG rows = yData_->GetRows();
  // The x axis ends at the source row of the last row, not at the row count: if rows 1, 2 and 5
  // are shown, it ends at 5.
  float n = rows ? static_cast<float>(yData_->GetSourceRow(rows)) : 0;
  PlotRanges r = CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsIncluded, kPointsIncluded, 1, n, 0, 0);
  r.yMin -= limitMarginY_, r.yMax += limitMarginY_;
  // Keeps only the part of the zoom that the data covers: a zoom from 2 to 8 over data from 1 to 5
  // gives 2 to 5.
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

// The limits come first, since the curve and the marker are both scaled by them. The marker goes
// on after the curve, so that it lies on top and the background it saves contains the curve.
void CompSelect::DrawPlot(MvDC& dc) {
  DefineLimits();
  if (PrintTitleOn()) SetDspSizeAndAdjustFlags(GetBestSize(dc, _IRC{rect_.left, rect_.top, rect_.right, rect_.bottom}));
  if (GetDspSize() == kSizeTooSmall) {
    OutlineClient(dc);
    return;
  }
  Open(dc);
  SetDisplayRect(rect_);
  const tagRECT& p = GetPlotRect();
  POINT corners[2] = {{p.left, p.top}, {p.right, p.bottom}};
  // Clip regions are in device units while the plot rectangle is in logical ones, and on a printer
  // the two differ.
  if (printing_) LPtoDP(dc.GetHDC(), corners, 2);
  ClipRegion clip(tagRECT{corners[0].x - 1, corners[0].y - 1, corners[1].x + 1, corners[1].y + 1});
  if (printing_) clip.Use(dc);
  PlotCurve(dc, nullptr);
  if (!MarkerBitmapsReady()) MakeMarkerBitmaps(dc, GetColor(kMarkerColor));
  if (chosen_) DrawMarker(dc);
  DeleteMarkerBitmaps();
  if (printing_) clip.Return(dc);
}

// The limits are set before DrawPlot because DefineLimits leaves defined axes as they are.
void CompSelect::DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) {
  x_.SetLimits(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  SetLimitsX(static_cast<float>(minimum.x), static_cast<float>(maximum.x));
  y_.SetLimits(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  SetLimitsY(static_cast<float>(minimum.y), static_cast<float>(maximum.y));
  DrawPlot(dc);
}

// Tells whether a pixel is on the outline; the inside is not part of it. In the 9 by 9 square (4,
// 0) and (0, 4) are on it, but the centre (4, 4) is not.
bool CompSelect::OnDiamond(int x, int y) {
  if (x < 0 || x >= kMarkerSide || y < 0 || y >= kMarkerSide) return false;
  for (int i = 0; i <= kMarkerHalf; ++i) {
    // (i, 4 - i), (i, i + 4), (8 - i, 4 - i), (8 - i, i + 4)
    bool column = x == i || x == kMarkerSide - 1 - i;
    if (column && (y == kMarkerHalf - i || y == i + kMarkerHalf)) return true;
  }
  return false;
}

// Prepares a mask, white on the diamond and black elsewhere, and a square filled with the colour.
// DrawMarker combines the two. If a step fails, everything made so far is freed and the ready flag
// stays off.
void CompSelect::MakeMarkerBitmaps(MvDC& dc, ULONG colour) {
  DeleteMarkerBitmaps();
  // Made to match the target context, because a new memory context holds a monochrome bitmap and
  // would yield another one.
  maskBitmap_ = CreateCompatibleBitmap(dc.GetHDC(), kMarkerSide, kMarkerSide);
  colourBitmap_ = CreateCompatibleBitmap(dc.GetHDC(), kMarkerSide, kMarkerSide);
  if (!maskBitmap_ || !colourBitmap_ || !maskDC_.CreateCompatible(dc) || !colourDC_.CreateCompatible(dc)) {
    DeleteMarkerBitmaps();
    return;
  }
  maskOld_ = SelectObject(maskDC_.GetHDC(), maskBitmap_);
  colourOld_ = SelectObject(colourDC_.GetHDC(), colourBitmap_);
  for (int y = 0; y < kMarkerSide; ++y)
    for (int x = 0; x < kMarkerSide; ++x) {
      SetPixel(maskDC_.GetHDC(), x, y, OnDiamond(x, y) ? 0xFFFFFF : 0);
      SetPixel(colourDC_.GetHDC(), x, y, colour);
    }
  SetMarkerBitmapsReady(true);
}

// The old bitmaps go back in before the contexts are deleted, and ours are deleted last, since GDI
// does not delete a bitmap that is still selected. Cleared handles make a second call harmless.
void CompSelect::DeleteMarkerBitmaps() {
  for (auto* pair : {&maskDC_, &colourDC_}) {
    HDC h = pair->GetHDC();
    if (!h) continue;
    SelectObject(h, pair == &maskDC_ ? maskOld_ : colourOld_);
    DeleteDC(h);
    pair->Clear();
  }
  if (maskBitmap_) DeleteObject(maskBitmap_);
  if (colourBitmap_) DeleteObject(colourBitmap_);
  maskBitmap_ = colourBitmap_ = 0;
  maskOld_ = colourOld_ = 0;
  SetMarkerBitmapsReady(false);
}

// True tells the caller that the bitmaps were made for it and are its to delete; it does not
// promise that making them worked, so DrawMarker checks the context.
bool CompSelect::EnsureBitmaps(MvDC& dc) {
  if (MarkerBitmapsReady() && maskDC_.GetHDC()) return false;
  MakeMarkerBitmaps(dc, GetColor(kMarkerColor));
  return true;
}

// Rows and curves count from 1, and all curves share the x values of column 1. On false, x and y
// are not set and must not be read.
bool CompSelect::PixelOf(UINT curve, UINT row, int& x, int& y) {
  if (!xData_ || !yData_ || !row || row > yData_->GetRows() || !curve || curve > yData_->GetCols()) return false;
  x = x_.ScaleCoord(xData_->Get(1, row));
  y = y_.ScaleCoord(yData_->Get(curve, row));
  return true;
}

void CompSelect::DrawMarker(MvDC& dc) {
  if (!CanDraw() || !usable_) {
    OutlineClient(dc);
    return;
  }
  int x, y;
  if (!PixelOf(1, chosen_, x, y)) return;
  background_->Resize(tagRECT{x - kMarkerHalf, y - kMarkerHalf, x + kMarkerHalf, y + kMarkerHalf});
  // Saved before the diamond is drawn, so that RestoreMarkerBackground can take it off without
  // redrawing the curve.
  background_->Save(dc);
  bool built = EnsureBitmaps(dc);
  if (!maskDC_.GetHDC()) return;
  const tagRECT& plot = GetPlotRect();
  int left = std::max(x - kMarkerHalf, static_cast<int>(plot.left));
  int top = std::max(y - kMarkerHalf, static_cast<int>(plot.top));
  int fromX = left > x - kMarkerHalf ? kMarkerHalf : 0;
  int fromY = top > y - kMarkerHalf ? kMarkerHalf : 0;
  // What is left of the square past the cut, and no further than the plot's far edges.
  int width = std::min(kMarkerSide - fromX, static_cast<int>(plot.right) - left);
  int height = std::min(kMarkerSide - fromY, static_cast<int>(plot.bottom) - top);
  if (width > 0 && height > 0) {
    // The AND leaves the colour on the diamond and black elsewhere, and the XOR then changes only
    // the diamond's pixels. Repeating the AND alters nothing, so the bitmaps can be used again.
    BitBlt(colourDC_.GetHDC(), 0, 0, kMarkerSide, kMarkerSide, maskDC_.GetHDC(), 0, 0, SRCAND);
    BitBlt(dc.GetHDC(), left, top, width, height, colourDC_.GetHDC(), fromX, fromY, SRCINVERT);
  }
  if (built) DeleteMarkerBitmaps();
}

void CompSelect::RestoreMarkerBackground(MvDC& dc) {
  if (chosen_ && background_->IsSaved()) background_->Restore(dc);
}

bool CompSelect::InAxisSpans(tagPOINT p) const {
  // The ends are sorted because an axis may run against the pixel direction, as y does when larger
  // values lie higher.
  auto within = [](const PlotAxis& a, int v) {
    int p0 = a.ScaleCoord(a.GetMin()), p1 = a.ScaleCoord(a.GetMax());
    return v >= std::min(p0, p1) && v <= std::max(p0, p1);
  };
  return within(x_, p.x) && within(y_, p.y);
}

// Compares squared distances, which order the same as real ones: 3 across and 4 down counts as 25.
// On a tie the lower row wins, and 0 means there was no row to measure.
ULONG CompSelect::NearestFactor(tagPOINT p) {
  ULONG best = 0;
  float bestDistance = 0;
  UINT column = yColumn_ ? yColumn_ : 1;
  ULONG rows = yData_ ? yData_->GetRows() : 0;
  for (ULONG i = 1; i <= rows; ++i) {
    int x, y;
    if (!PixelOf(column, i, x, y)) continue;
    float dx = static_cast<float>(x - p.x), dy = static_cast<float>(y - p.y);
    float d = dx * dx + dy * dy;
    if (!best || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// Searches all curves rather than one; curve and row stay 0 if no point can be placed. On a tie
// the first one found stays.
void CompSelect::NearestPoint(tagPOINT p, UINT& curve, UINT& row) {
  curve = row = 0;
  float bestDistance = 0;
  UINT curves = yData_ ? yData_->GetCols() : 0, rows = yData_ ? yData_->GetRows() : 0;
  for (UINT c = 1; c <= curves; ++c)
    for (UINT i = 1; i <= rows; ++i) {
      int x, y;
      if (!PixelOf(c, i, x, y)) continue;
      float dx = static_cast<float>(x - p.x), dy = static_cast<float>(y - p.y);
      float d = dx * dx + dy * dy;
      if (!curve || d < bestDistance) curve = c, row = i, bestDistance = d;
    }
}

// A press outside the axes or nearest to the row already chosen changes nothing, so a drag stores
// and broadcasts only when it reaches another row.
void CompSelect::ChooseAt(MvDC& dc, tagPOINT p) {
  if (!InAxisSpans(p)) return;
  ULONG k = NearestFactor(p);
  if (k == chosen_) return;
  if (!MarkerBitmapsReady()) MakeMarkerBitmaps(dc, GetColor(kMarkerColor));
  // Must come before chosen_ changes, because nothing is restored once it is 0.
  RestoreMarkerBackground(dc);
  chosen_ = k;
  if (chosen_) DrawMarker(dc);
  DeleteMarkerBitmaps();
  // Stored before the broadcast, so a chart that reads the value on the notice gets the new one.
  Store();
  Broadcast();
}

void CompSelect::Store() {
  MvName* id = descriptor_ ? descriptor_->GetSelectionID(kFactorCount) : nullptr;
  if (id && id->Text()) qemSSMSetBestI(id->Text(), chosen_);
}

void CompSelect::Broadcast() {
  MvNames* names = invalidateId_ ? invalidateId_->GetIDs() : nullptr;
  if (!names) return;
  // A name of the list stays held while its broadcast runs, whatever the charts do to the list.
  names->AddRef();
  for (ULONG k = 0; k < names->Size(); ++k) {
    const char* text = names->Ref(names->GetBaseIndex() + k);
    if (!text) continue;
    BroadcastPacket packet;
    packet.SetText(text);
    // Tells our own ModifySelections, should the notice come back to this plot, to redraw at once.
    broadcasting_ = 1;
    qemCSMBroadcast("SelChange", &packet);
    broadcasting_ = 0;
  }
  names->Release();
}

bool CompSelect::BeginSelectDrag(tagPOINT) { return false; }

// Accepts the drag even if the press chose nothing, so moving into the axes can still choose.
bool CompSelect::BeginSelectDrag(MvDC& dc, tagPOINT p) {
  ChooseAt(dc, p);
  return true;
}

void CompSelect::UpdateSelectDrag(MvDC& dc, tagPOINT p) { ChooseAt(dc, p); }

void CompSelect::EndSelectDrag(MvDC& dc, tagPOINT p, int, int) { ChooseAt(dc, p); }

bool CompSelect::SetSelection(MvName* id, DataType*) {
  hold(selectionId_, id);
  if (!id || !id->Text()) return false;
  DataType* held = qemSELGet(Exclude(), id->Text(), GetSampleMap());
  // Copied before Shake below. A stored value that is missing or of another type leaves the
  // current choice alone.
  if (Ulong* count = dynamic_cast<Ulong*>(held)) chosen_ = count->Get();
  // A marshalled copy is ours; the stored value itself is held by its set.
  if (held) held->Shake();
  return true;
}

// A name from the invalidation list makes the plot's data invalid and answers true. The plot's own
// selection name only makes it read the stored row again and move the marker, and answers false.
bool CompSelect::ModifySelections(MvDC* dc, const char* name) {
  MvName n(name ? name : "", 0);
  if (invalidateId_ && invalidateId_->GetIDs() && name && invalidateId_->FindID(&n)) {
    if (broadcasting_ && dc) DrawPlot(*dc);
    qemDSMInvalidateData(invalidateId_->GetHandle());
    return true;
  }
  if (selectionId_ && name && selectionId_->isEqual(&n)) {
    ULONG stored = qemSSMGetBestI(name);
    // A stored 0 is ignored, so a notice cannot clear the choice.
    if (stored && stored != chosen_) {
      if (dc) RestoreMarkerBackground(*dc);
      chosen_ = stored;
      if (dc) {
        DrawMarker(*dc);
        if (HWND w = dc->GetHWND()) InvalidateRect(w, &GetPlotRect(), FALSE);
      }
    }
  }
  return false;
}

void CompSelect::SetInfoMode() {
  MvPlotData::SetInfoMode();
  LabelBox().SetFont(PointLabelFont());
}

void CompSelect::SetSelectMode() {
  MvPlotData::SetSelectMode();
  boxFont_.Set(3, 0x00FFFF, 5, 9, 0, 1);
  // The box keeps a pointer to this member, which is why the destructor takes the font away from
  // it.
  LabelBox().SetFont(&boxFont_);
}

void CompSelect::SetXCaption(MvName* name) { x_.SetLabel(name && name->Text() ? name->Text() : ""); }

void CompSelect::SetYCaption(MvName* name) { y_.SetLabel(name && name->Text() ? name->Text() : ""); }

// The text sits in one static buffer that the next call overwrites. The number is the source
// column: a curve shown second but taken from column 5 reads "#5:" and gets the fifth name.
const char* CompSelect::InfoText(UINT curve) {
  static char buffer[300];
  ULONG column = yData_ ? yData_->GetSourceCol(curve) : curve;
  const char* name = colNames_ ? colNames_->Ref(colNames_->GetBaseIndex() + column - 1) : nullptr;
  std::snprintf(buffer, sizeof buffer, "#%u: %s", static_cast<unsigned>(column), name ? name : "");
  return buffer;
}

void CompSelect::ShowPointInfo(MvDC& dc, UINT curve, UINT row) {
  int x, y;
  if (!PixelOf(curve, row, x, y)) return;
  // A copy of the box's font takes the curve's colour, so the fonts it came from keep theirs.
  const Font* from = GetCursorMode() == kModeSelect ? &boxFont_ : PointLabelFont();
  if (from) shownFont_.Set(*from);
  ColorPoints* colours = GetColorPoints();
  if (colours && !colours->IsEmpty()) shownFont_.SetColor(colours->GetPtColor(curve));
  InfoRect& box = LabelBox();
  box.SetFont(&shownFont_);
  box.AddText(InfoText(curve));
  box.Show(dc, tagPOINT{x, y});
  // Remembered so that UpdateInfo can tell whether the pointer has reached another point.
  shownCurve_ = curve, shownRow_ = row;
}

// The drag starts only if a label was called for, that is with the press inside the axes and a
// point to be found.
void CompSelect::BeginInfo(MvDC dc, tagPOINT p, ULONG) {
  if (!InAxisSpans(p)) return;
  UINT c, i;
  NearestPoint(p, c, i);
  if (!c) return;
  ShowPointInfo(dc, c, i);
  SetDragging(true);
}

void CompSelect::UpdateInfo(MvDC dc, tagPOINT p, ULONG) {
  UINT c, i;
  NearestPoint(p, c, i);
  // Staying on the same point leaves the label as it is instead of hiding and drawing it again.
  if (!c || (c == shownCurve_ && i == shownRow_)) return;
  LabelBox().Hide(dc);
  LabelBox().Invalidate();
  ShowPointInfo(dc, c, i);
}

void CompSelect::EndInfo(MvDC dc, tagPOINT, ULONG) {
  LabelBox().Hide(dc);
  LabelBox().Invalidate();
  // Curves and rows count from 1, so 0 means that no point is shown.
  shownCurve_ = shownRow_ = 0;
  SetDragging(false);
}
