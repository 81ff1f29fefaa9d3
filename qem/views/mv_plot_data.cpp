/*
 * Keeps the look of a point graph and hands it to the drawing frame it derives from. Colour values
 * sit in colors_, while use_ points to the pens, brushes and fonts in force, which are either the
 * shared ones or the graph's own in own_. A change of look rebuilds an own object, points its slot
 * there and passes the slots on, mostly through ApplyGraphics. UseMonochrome and RestoreColors
 * form a pair: the first sets aside the point label colour and the colour sequence, the second
 * puts them back and rebuilds the rest from colors_.
 */
#include "qem/views/mv_plot_data.h"

#include <cstdio>

#include "grafon/drawing/back_rect.h"
#include "platform/user/cursor.h"
#include "qem/views/view_info.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ulong.h"

namespace {

// Made when the library loads, destroyed when it unloads.
MvPlotGraphics sharedGraphics;

template <class T>
void hold(T*& slot, T* value) {
  // Counting the new object up before the old one goes down keeps an object alive when it is
  // assigned to its own slot. Passing null just releases what was held.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

}  // namespace

MvPlotGraphics& qemPlotGraphics() { return sharedGraphics; }

MvPlotData::MvPlotData(const tagRECT&, HINSTANCE module, ViewInfo* view, VIEWID viewId)
    : ImPlot(view ? view->VDTRFetch() : nullptr, viewId) {
  zoomCursor_ = LoadCursor(module, "SHARED_CUR_ZOOM");
  infoCursor_ = LoadCursor(module, "SHARED_CUR_INFO");
  selectCursor_ = LoadCursor(module, "SHARED_CUR_SELECT");
  arrowCursor_ = LoadCursor(0, IDC_ARROW);
  // Fills the slots of use_, which are null until then, so it must come before anything that draws
  // or sizes the graph.
  SetDefaultColors();
  SetDspSizeAndAdjustFlags(kSizeFull);
}

MvPlotData::~MvPlotData() {
  hold(invalidateId_, static_cast<InvID*>(nullptr));
  hold(selectionId_, static_cast<MvName*>(nullptr));
  hold(infoBoxId_, static_cast<MvName*>(nullptr));
  // The back rectangle is owned outright, not counted, so it is deleted and not released.
  delete backRect_;
  // The frame may hold either sequence; it lets go of its own reference when it goes.
  hold(savedSequence_, static_cast<ColorBuffer*>(nullptr));
  hold(monoSequence_, static_cast<ColorBuffer*>(nullptr));
}

// Entries count from 1, hence the - 1 at each index. Besides the values it points the slots back
// to the shared objects, so pens and fonts set earlier go out of use.
void MvPlotData::SetDefaultColors() {
  ULONG* c = colors_;
  c[kTickLabelColor - 1] = 0;
  c[kBorderColor - 1] = 0;
  c[kAxesColor - 1] = 0xC0C0C0;
  c[kTickColor - 1] = 0;
  c[kGridColor - 1] = 0xC0C0C0;
  c[kFrameColor - 1] = 0;
  c[kInteriorColor - 1] = 0x800000;
  c[kExteriorColor - 1] = 0xFFFFFF;
  c[kMonoForeground - 1] = 0;
  c[kMonoBackground - 1] = 0xFFFFFF;
  // The three colouring flags are off during construction, so these entries then keep their
  // initial 0.
  if (axisLabelColoring_) c[kAxisLabelColor - 1] = 0;
  if (refLineColoring_) c[kRefLineColor - 1] = 0x00FFFF;
  if (infoBoxColoring_) c[kInfoBoxColor - 1] = 0x00FFFF;
  MvPlotGraphics& g = qemPlotGraphics();
  use_.tickLabel = &g.tickLabel;
  use_.border = &g.border;
  use_.axes = &g.axes;
  use_.tick = &g.tick;
  use_.grid = &g.grid;
  use_.outline = &g.outline;
  use_.refLine = &g.refLine;
  use_.frame = &g.frame;
  use_.interior = &g.interior;
  use_.exterior = &g.exterior;
  use_.axisLabel = &g.axisLabel;
  use_.pointLabel = &g.pointLabel;
  use_.infoBox = &g.infoBox;
  use_.title = &g.title;
  ApplyGraphics();
}

// Rebuilds the graph's own pen, one unit wide, and makes it the current one. The frame learns of a
// changed slot only through ApplyGraphics, so callers finish with that.
void MvPlotData::SetOwnPen(Pen& own, Pen*& slot, ULONG colour, UINT style) {
  own.Set(colour, 1, style, TRANSPARENT);
  slot = &own;
}

void MvPlotData::SetOwnBrush(Brush& own, Brush*& slot, ULONG colour) {
  own.Set(BS_SOLID, colour, 0, TRANSPARENT);
  slot = &own;
}

void MvPlotData::SetOwnFontColor(Font& own, Font*& slot, ULONG colour) {
  // On leaving the shared font its description is copied first, so size and face survive and only
  // the colour changes. Once the slot is the graph's own font, copying is skipped.
  if (slot && slot != &own) own.Set(*slot);
  own.SetColor(colour);
  slot = &own;
}

void MvPlotData::ApplyGraphics() {
  for (PlotAxis* axis : {&AxisX(), &AxisY()}) {
    axis->SetTickFont(use_.tickLabel);
    axis->SetLabelFont(use_.axisLabel);
  }
  SetPtLabelFont(use_.pointLabel);
  // The class qualifier is needed because this class has a SetInfoBoxFont of its own, which hides
  // the inherited one.
  ImGraph::SetInfoBoxFont(use_.infoBox);
  SetBorderPen(use_.border);
  SetAxesPen(use_.axes);
  SetTickPen(use_.tick);
  SetGridPen(use_.grid);
  SetFrameBrush(use_.frame);
  SetDrawRectBrush(use_.interior);
  SetClientRectBrush(use_.exterior);
}

// The array must have all kColors entries, as its length is not checked. All are stored, but only
// border, tick, grid, interior and exterior are rebuilt at once; reference lines follow if their
// colouring is on.
void MvPlotData::SetColors(const ULONG colours[kColors]) {
  for (int k = 0; k < kColors; ++k) colors_[k] = colours[k];
  SetOwnPen(own_.border, use_.border, GetColor(kBorderColor), PS_SOLID);
  SetOwnPen(own_.tick, use_.tick, GetColor(kTickColor), PS_SOLID);
  SetOwnPen(own_.grid, use_.grid, GetColor(kGridColor), PS_DOT);
  SetOwnBrush(own_.interior, use_.interior, GetColor(kInteriorColor));
  SetOwnBrush(own_.exterior, use_.exterior, GetColor(kExteriorColor));
  ApplyGraphics();
  if (refLineColoring_) {
    SetRefLineColors(GetColor(kRefLineColor));
    SetRefLineFonts(use_.tickLabel);
  }
}

void MvPlotData::SetColorSequence(ColorBuffer* colours) {
  ImGraph::SetColorSequence(colours);
  // The back rectangle may still show the old colours, so it is marked for redrawing.
  InvalidateBackRect();
}

void MvPlotData::UseMonochrome() {
  ULONG fore = GetColor(kMonoForeground), back = GetColor(kMonoBackground);
  // Must be read before the point label font is recoloured below, since colors_ has no entry for
  // this colour.
  pointLabelColor_ = use_.pointLabel ? use_.pointLabel->GetColor() : 0;
  SetOwnFontColor(own_.tickLabel, use_.tickLabel, fore);
  SetOwnFontColor(own_.axisLabel, use_.axisLabel, fore);
  SetOwnFontColor(own_.pointLabel, use_.pointLabel, fore);
  SetOwnPen(own_.border, use_.border, fore, PS_SOLID);
  SetOwnPen(own_.axes, use_.axes, fore, PS_SOLID);
  SetOwnPen(own_.tick, use_.tick, fore, PS_SOLID);
  SetOwnPen(own_.grid, use_.grid, fore, PS_DOT);
  SetOwnBrush(own_.frame, use_.frame, back);
  SetOwnBrush(own_.interior, use_.interior, back);
  SetOwnBrush(own_.exterior, use_.exterior, back);
  if (infoBoxColoring_) SetOwnFontColor(own_.infoBox, use_.infoBox, fore);
  ApplyGraphics();
  SetMonochromeSequence();
  if (refLineColoring_) SetRefLineColors(fore);
}

// Replaces the colour sequence by one with a single entry, the monochrome foreground. The method
// is virtual, so a derived graph can choose its own way.
void MvPlotData::SetMonochromeSequence() {
  ColorBuffer* one = new ColorBuffer(1, 0, 1, 0);
  one->Add(GetColor(kMonoForeground));
  hold(monoSequence_, one);
  // A second call keeps the sequence from before the first.
  if (!savedSequence_) hold(savedSequence_, GetColorSequence());
  SetColorSequence(monoSequence_);
  // The points are assigned again so that they take their colours from the sequence just set.
  if (GetYData()) AssignPoints(GetYData(), 1);
}

void MvPlotData::RestoreColors() {
  SetOwnFontColor(own_.tickLabel, use_.tickLabel, GetColor(kTickLabelColor));
  SetOwnFontColor(own_.axisLabel, use_.axisLabel, GetColor(kAxisLabelColor));
  // Black and white turned the point labels too; they go back to what they were.
  if (use_.pointLabel == &own_.pointLabel) own_.pointLabel.SetColor(pointLabelColor_);
  SetOwnPen(own_.border, use_.border, GetColor(kBorderColor), PS_SOLID);
  SetOwnPen(own_.axes, use_.axes, GetColor(kAxesColor), PS_SOLID);
  SetOwnPen(own_.tick, use_.tick, GetColor(kTickColor), PS_SOLID);
  SetOwnPen(own_.grid, use_.grid, GetColor(kGridColor), PS_DOT);
  SetOwnBrush(own_.frame, use_.frame, GetColor(kFrameColor));
  SetOwnBrush(own_.interior, use_.interior, GetColor(kInteriorColor));
  SetOwnBrush(own_.exterior, use_.exterior, GetColor(kExteriorColor));
  if (infoBoxColoring_) SetOwnFontColor(own_.infoBox, use_.infoBox, GetColor(kInfoBoxColor));
  ApplyGraphics();
  // Without a black-and-white sequence in use the graph's own sequence stays.
  if (savedSequence_) {
    // The sequence is handed over before the saved reference is dropped, since that could be its
    // last. The slot left null lets the next UseMonochrome save afresh.
    SetColorSequence(savedSequence_);
    hold(savedSequence_, static_cast<ColorBuffer*>(nullptr));
    if (GetYData()) AssignPoints(GetYData(), 1);
  }
  if (refLineColoring_) SetRefLineColors(GetColor(kRefLineColor));
}

// Copies the whole description, colour included, into the graph's own font and gives it to both
// axes directly, without a full ApplyGraphics.
void MvPlotData::SetAxisLabelFont(const Font& font) {
  own_.axisLabel.Set(font);
  use_.axisLabel = &own_.axisLabel;
  AxisX().SetLabelFont(use_.axisLabel);
  AxisY().SetLabelFont(use_.axisLabel);
}

void MvPlotData::SetTickLabelFont(const Font& font) {
  own_.tickLabel.Set(font);
  use_.tickLabel = &own_.tickLabel;
  AxisX().SetTickFont(use_.tickLabel);
  AxisY().SetTickFont(use_.tickLabel);
}

void MvPlotData::SetPointLabelFont(const Font& font) {
  own_.pointLabel.Set(font);
  use_.pointLabel = &own_.pointLabel;
  SetPtLabelFont(use_.pointLabel);
}

void MvPlotData::SetInfoBoxFont(const Font& font) {
  own_.infoBox.Set(font);
  use_.infoBox = &own_.infoBox;
  ImGraph::SetInfoBoxFont(use_.infoBox);
}

void MvPlotData::InvalidateBackRect() {
  if (backRect_) backRect_->Invalidate();
}

void MvPlotData::SetSize(int left, int top, int right, int bottom) {
  rect_ = tagRECT{left, top, right, bottom};
  // Comes before the sizing, so that the frame sizes itself with the current fonts and pens.
  ApplyGraphics();
  ImGraph::SetSize(rect_);
  if (backRect_) backRect_->Resize(rect_);
}

void MvPlotData::SetPlotRect(int left, int top, int right, int bottom) {
  rect_ = tagRECT{left, top, right, bottom};
  ImGraph::SetSize(rect_);
  if (backRect_) backRect_->Resize(rect_);
  SetDisplayRect(rect_);
  // Too small to lay out now; the next drawing sizes it again.
  if (GetDspSize() == kSizeTooSmall) sized_ = false;
}

// Cursor and mode are set together in each of the three tool methods, so the pointer shown matches
// the tool that is active.
void MvPlotData::SetZoomMode() {
  SetCursorToShow(zoomCursor_);
  cursorMode_ = kModeZoom;
}

void MvPlotData::SetInfoMode() {
  SetCursorToShow(infoCursor_);
  cursorMode_ = kModeInfo;
}

void MvPlotData::SetSelectMode() {
  SetCursorToShow(selectCursor_);
  cursorMode_ = kModeSelect;
}

// The identity is taken even when the selection is null or not a bitmap. The bits are copied into
// the graph's own bitmap, unless both are the same object or already equal.
bool MvPlotData::SetSelection(MvName* id, DataType* selection) {
  hold(selectionId_, id);
  DataBitmap* bits = dynamic_cast<DataBitmap*>(selection);
  DataBitmap* points = GetSelection(0);
  if (bits && points && bits != points && !points->IsEqual(bits)) points->Copy(bits);
  return true;
}

void MvPlotData::SetInvalidateID(InvID* id) { hold(invalidateId_, id); }

void MvPlotData::SetInfoBoxName(MvName* name) { hold(infoBoxId_, name); }

void MvPlotData::ShowSelectionNumber(MvName* selection, ULONG xclHandle) {
  if (!selection || !selection->Text()) return;
  DataType* held = qemSELGet(xclHandle, selection->Text(), GetSampleMap());
  // Only a selection that is a single number changes the box; for another type the earlier text
  // stays.
  if (Ulong* number = dynamic_cast<Ulong*>(held)) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(number->Get()));
    SetInfoBoxText(text);
  }
  // A marshalled copy is the caller's; the stored selection itself is held by its set.
  if (held) held->Shake();
}

void MvPlotData::AddRefLine(float x, float y, float angle) {
  // Colouring the lines recolours their pen, so the lines get a pen of this graph's own.
  if (use_.refLine != &own_.refLine) {
    // Copies the shared pen first, so the new one starts with the same look. This happens only
    // while the slot is not yet the graph's own.
    if (use_.refLine) own_.refLine.Set(*use_.refLine);
    use_.refLine = &own_.refLine;
  }
  ImPlot::AddRefLine(x, y, angle);
  // The line just added is the last in the list, which counts from 0. The lines added here share
  // one pen.
  if (RefLine* line = refLines_.At(refLines_.Count() - 1)) line->SetPen(use_.refLine);
}
