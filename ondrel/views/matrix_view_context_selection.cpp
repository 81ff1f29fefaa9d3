/*
 * Decides which curves and positions are shown and turns a finished drag into a selection. A drag
 * yields a new bitmap with bits numbered from 1, which modifier keys can combine with the stored
 * selection. Storing a selection by name picks the curve or the range bitmap according to the type
 * on each axis. Those stored bitmaps in turn decide what blanking hides.
 */
#include <cstring>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/views/matrix_view_context.h"

namespace ondrel {

namespace {
// A null bitmap counts as having no bit set. Without a selection, hiding the unselected therefore
// hides everything, and hiding the selected hides nothing.
bool bitSet(DataBitmap* bitmap, ULONG i) { return bitmap && bitmap->IsBit(i) && bitmap->TestBit(i); }
}  // namespace

const char* MatrixViewContext::GetSelectID(ULONG type) const {
  switch (type) {
    case LN_OWN: return GetOtherSelectionStr();
    case LN_SAMPLE: return "Sample";
    case LN_VARIABLE: return "Variable";
    default: return nullptr;
  }
}

bool MatrixViewContext::TraceIsCurrentlyShown(ULONG curve) const {
  ViewDataTR* record = ViewInfoRef();
  NVectorInt* map = record ? record->TracesMap_ForTraces_Ref() : nullptr;
  // Curves count from 1 and the map from 0, so curve 1 reads entry 0. Without a usable map no
  // curve counts as shown.
  if (!map || map->NumDimensions() != 1 || curve < 1 || curve > map->DimensionSize(0)) return false;
  return map->Get(curve - 1) > 0;
}

bool MatrixViewContext::IsCurveVisible(ULONG curve) const {
  if (!TraceIsCurrentlyShown(curve)) return false;
  if (blanking_ == BS_UNSELECTED_HIDDEN) return bitSet(curveSelections_, curve);
  if (blanking_ == BS_SELECTED_HIDDEN) return !bitSet(curveSelections_, curve);
  return true;
}

bool MatrixViewContext::IsPointVisible(ULONG position) const {
  if (blanking_ == BS_UNSELECTED_HIDDEN) return bitSet(rangeSelections_, position);
  if (blanking_ == BS_SELECTED_HIDDEN) return !bitSet(rangeSelections_, position);
  return true;
}

// A drag without width or height is a click. It can be ignored if no curve is selected and none
// lies under it. curve is written only on a hit, so the caller must initialise it.
bool MatrixViewContext::CanIgnoreClick(MvDrag* drag, ULONG& curve) {
  MvRect r = drag->GetSelectionRectangle();
  if (r.Width() != 0 && r.Height() != 0) return false;
  if (curveSelections_ && curveSelections_->TotalSet() > 0) return false;
  for (ULONG c = 1; c <= viewData_->GetMaxNumCurves(); ++c) {
    if (TraceIsCurrentlyShown(c) && IsCurveUnderPoint(c, drag->GetEnd())) {
      curve = c;
      return false;
    }
  }
  return true;
}

// The caller receives a new bitmap. A real rectangle selects every shown curve that it touches, a
// click at most one: the curve passed in or, failing that, the lowest numbered one under the
// pointer.
DataBitmap* MatrixViewContext::BuildSelectionBM(MvDrag* drag, ULONG curve) {
  ULONG n = viewData_->GetMaxNumCurves();
  DataBitmap* bitmap = new DataBitmap(n, false, 1);
  MvRect r = drag->GetSelectionRectangle();
  if (r.Width() != 0 && r.Height() != 0) {
    for (ULONG c = 1; c <= n; ++c)
      if (TraceIsCurrentlyShown(c) && IsCurveInRect(c, r)) bitmap->SetBit(c, true);
  } else if (curve >= 1 && curve <= n) {
    bitmap->SetBit(curve, true);
  } else {
    for (ULONG c = 1; c <= n; ++c) {
      if (TraceIsCurrentlyShown(c) && IsCurveUnderPoint(c, drag->GetEnd())) {
        bitmap->SetBit(c, true);
        break;
      }
    }
  }
  return bitmap;
}

DataBitmap* MatrixViewContext::BuildRangeSelectionBM(MvDrag* drag) {
  MvRect r = drag->GetSelectionRectangle();
  int from = r.left, to = r.right;
  bool limit = drag->GetDragType() == DT_RANGE_LIMIT, toggle = false;
  if (limit) {
    int start = drag->GetStart().x, left = 0, right = 0;
    FindNearestRangeEdges(start, left, right);
    // The edge nearer to the start is the one being moved, and the span runs from it to the
    // pointer. Moving an edge into its run toggles the covered positions; moving it outwards
    // merges them. With edges at 65 and 95, a drag from 66 to 85 toggles the vertices at 70 and
    // 80.
    bool leftNearer = std::abs(start - left) < std::abs(start - right);
    if (start < drag->GetEnd().x)
      from = leftNearer ? left : right, toggle = leftNearer;
    else
      to = leftNearer ? left : right, toggle = !leftNearer;
  }
  ULONG n = GetMaxNumPlotVertices();
  DataBitmap* bitmap = new DataBitmap(n, false, 1);
  for (ULONG i = 1; i <= n; ++i) {
    LONG x = vertexPixel(i);
    if (x >= from && x <= to) bitmap->SetBit(i, true);
  }
  // The stored selection is changed in place and copied back, so the returned bitmap holds the
  // whole selection and not just the span.
  if (limit && rangeSelections_) {
    if (toggle)
      rangeSelections_->Toggle(bitmap);
    else
      rangeSelections_->Merge(bitmap);
    bitmap->Copy(rangeSelections_);
  }
  return bitmap;
}

void MatrixViewContext::incorporate(DataBitmap* stored, DataBitmap* bitmap, MvDrag* drag) {
  if (!stored || !bitmap || !drag) return;
  ULONG keys = drag->GetDragModifiers();
  // 4 and 8 are the values of MK_SHIFT and MK_CONTROL, with which Zoom compares the same
  // modifiers. Any other combination leaves both bitmaps as they were, so the new one stands
  // alone.
  if (keys == 4)
    stored->Merge(bitmap);
  else if (keys == 8)
    stored->Toggle(bitmap);
  else
    return;
  bitmap->Copy(stored);
}

void MatrixViewContext::IncorporateModifiers(DataBitmap* bitmap, MvDrag* drag) {
  incorporate(curveSelections_, bitmap, drag);
}

void MatrixViewContext::IncorporateRangeModifiers(DataBitmap* bitmap, MvDrag* drag) {
  incorporate(rangeSelections_, bitmap, drag);
}

void MatrixViewContext::storeSelection(DataBitmap*& slot, DataBitmap* bitmap) {
  // The copy is made before the old bitmap is released, so passing in the stored bitmap itself
  // works. A null bitmap clears the slot.
  DataBitmap* copy = bitmap ? new DataBitmap(*bitmap) : nullptr;
  if (copy) copy->IncRef();
  if (slot) slot->Release();
  slot = copy;
}

bool MatrixViewContext::SetSelectionBitmap(const char* name, DataBitmap* bitmap) {
  if (!name) return false;
  ULONG type;
  if (std::strcmp(name, "Variable") == 0)
    type = LN_VARIABLE;
  else if (std::strcmp(name, "Sample") == 0)
    type = LN_SAMPLE;
  else if (GetOtherSelectionStr() && std::strcmp(name, GetOtherSelectionStr()) == 0)
    type = LN_OWN;
  else
    return false;
  // The vertical axis is asked first, so if both axes had the same type the curve selection would
  // receive the bitmap. A type on neither axis returns false and stores nothing.
  if (GetVerticalAxisType() == type) {
    storeSelection(curveSelections_, bitmap);
    return true;
  }
  if (GetHorizontalAxisType() == type) {
    storeSelection(rangeSelections_, bitmap);
    return true;
  }
  return false;
}

}  // namespace ondrel
