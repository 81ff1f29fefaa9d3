/*
 * Sets up and tears down the state that point plots share, and stores the rectangles, brushes,
 * names, colours and labels they draw with. Counted objects go through Hold, so a filled slot owns
 * one reference, and the destructor gives it back by storing null. The constructor tags the shared
 * view record and builds the point masks. Colour groups come later, when AssignPoints combines the
 * colours and classes set before it.
 */
#include "grafon/plot/point_graph.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user/cursor.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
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

// A null record is replaced by a new one. The value from Tag is kept because UnTag needs it in the
// destructor.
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
  // The groups were constructed with colours_, so they go while the graph still holds its
  // reference to that buffer.
  colorPoints_.reset();
  Hold(colours_, static_cast<ColorBuffer*>(nullptr));
  // The last user's release deletes the shared record.
  if (viewData_) viewData_->UnTag(userTag_);
}

void ImGraph::SetSize(tagRECT& r) {
  DestroyMemDC();
  // Both edges count: 0 to 49 is 50 wide and meets the default minimum. A smaller rectangle clears
  // sized_ and leaves displayRect_ as it was.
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
  // NaN fails both comparisons and gives n back, as negatives and values from 2^32 up do; 7.9
  // gives 7.
  return v >= 0 && v < 4294967296.0f ? static_cast<unsigned>(v) : n;
}

void ImGraph::SetInfoBoxText(const char* text) {
  // The box gets the brush in use now; pointing the plot at another brush reaches it only with the
  // next text.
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
  // Asking the system as well catches a cursor that other code has set in the meantime.
  if (current == cursorSet_ && cursorSet_ == cursor_toShow_) return;
  SetCursor(cursor_toShow_);
  cursorSet_ = cursor_toShow_;
}

void ImGraph::SetClassVar(Vector* classes) {
  Hold(classes_, classes);
  if (classes) useClassColors_ = true;
}

bool ImGraph::AssignPoints(MappedMatrix* matrix, int byClass) {
  // Pointers from GetColorPoints go stale here, even when a null matrix then makes the call fail.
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
  // Long text is cut to fit, and the next call overwrites the result.
  std::snprintf(buffer + head, sizeof buffer - head, "%s", text ? text : "");
  return buffer;
}

void ImGraph::SetLabelInRectPos(MvDC& dc, const char* text, tagPOINT& p, const tagRECT& r) {
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc.GetHDC(), text, static_cast<int>(std::strlen(text)), &extent);
  // Right and bottom go first, so text too large for r still shows its start. With r from 0 to 100
  // and text 30 wide, x = 90 becomes 68.
  if (p.x + extent.cx > r.right - 2) p.x = r.right - extent.cx - 2;
  if (p.y + extent.cy > r.bottom - 2) p.y = r.bottom - extent.cy - 2;
  if (p.x < r.left + 2) p.x = r.left + 2;
  if (p.y < r.top + 2) p.y = r.top + 2;
}

void ImGraph::ToggleBlanks() {
  // The cycle runs 0, 2, 1 and back to 0; a state outside that range restarts at kBlankNone.
  static const int next[3] = {kBlankUnselected, kBlankNone, kBlankSelected};
  blankState_ = blankState_ >= 0 && blankState_ <= 2 ? next[blankState_] : kBlankNone;
}

bool ImGraph::PointShown(bool selected) const {
  if (blankState_ == kBlankSelected) return !selected;
  if (blankState_ == kBlankUnselected) return selected;
  return true;
}
