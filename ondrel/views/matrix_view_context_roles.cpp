/*
 * Maps drawing roles to the descriptions and colours the plot stores. The setters put a
 * description in its slot and own it from then on, while the pen and brush getters build a new
 * object that the caller must delete. A role without a slot yields false, null or white.
 */
#include "ondrel/views/matrix_view_context.h"

namespace ondrel {

namespace {
template <class D>
bool take(D** slot, D* description) {
  // Without a slot the description is not taken, so it still belongs to the caller.
  if (!slot) return false;
  // Setting the description already stored must not free it.
  if (*slot != description) delete *slot;
  *slot = description;
  return true;
}
}  // namespace

LOGFONTA** MatrixViewContext::plotFontSlot(PlotComponent role) {
  switch (role) {
    case PC_AXIS_LABEL: return &axisFont_;
    case PC_FONT9: return &font9_;
    case PC_LINE_LABEL: return &lineFont_;
    case PC_TITLE: return &titleFont_;
    default: return nullptr;
  }
}

// Role 6 reads role 4's colour and is never written.
COLORREF* MatrixViewContext::plotColourSlot(PlotComponent role) {
  switch (role) {
    case PC_AXIS_LABEL: return &colour3_;
    case PC_SELECTED_RANGE: return &colour4_;
    case PC_EXCLUDED_RANGE: return &colour5_;
    case PC_COLOR7: return &colour7_;
    case PC_COLOR8: return &colour8_;
    case PC_TITLE: return &colour12_;
    default: return nullptr;
  }
}

bool MatrixViewContext::SetPen(PlotComponent role, LOGPEN* d, UINT) {
  if (role == PC_BORDER) return take(&borderPen_, d);
  if (role == PC_PEN2) return take(&plotPen2_, d);
  return false;
}

bool MatrixViewContext::SetFont(PlotComponent role, LOGFONTA* d, UINT) { return take(plotFontSlot(role), d); }

bool MatrixViewContext::SetBrush(PlotComponent role, LOGBRUSH* d, UINT) {
  // The role is tested first, so for another role the description stays with the caller.
  return role == PC_INTERIOR && take(&interiorBrush_, d);
}

// The result is 0 whether or not the role has a slot, so it does not report success.
ULONG MatrixViewContext::SetColor(PlotComponent role, COLORREF colour, UINT) {
  if (COLORREF* slot = plotColourSlot(role)) *slot = colour;
  return 0;
}

MvPen* MatrixViewContext::GetPen(PlotComponent role, UINT) const {
  const LOGPEN* d = role == PC_BORDER ? borderPen_ : role == PC_PEN2 ? plotPen2_ : nullptr;
  return d ? new MvPen(d) : nullptr;
}

MvFont* MatrixViewContext::GetFont(PlotComponent role, UINT) const {
  // The cast lets this const getter share the lookup with SetFont; nothing is written through the
  // slot.
  LOGFONTA** slot = const_cast<MatrixViewContext*>(this)->plotFontSlot(role);
  return slot ? fontOf(*slot) : nullptr;
}

MvBrush* MatrixViewContext::GetBrush(PlotComponent role, UINT) const {
  return role == PC_INTERIOR && interiorBrush_ ? new MvBrush(interiorBrush_) : nullptr;
}

COLORREF MatrixViewContext::GetColor(PlotComponent role, UINT) const {
  // White stands in while no interior brush is stored.
  if (role == PC_INTERIOR) return interiorBrush_ ? interiorBrush_->lbColor : 0xFFFFFF;
  if (role == PC_SELECTED_TOO) return colour4_;
  const COLORREF* slot = const_cast<MatrixViewContext*>(this)->plotColourSlot(role);
  return slot ? *slot : 0xFFFFFF;
}

}  // namespace ondrel
