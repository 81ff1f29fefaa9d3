/*
 * Holds a view's drawing state and turns window messages into handler calls that do nothing here
 * until a derived context overrides them. Process picks the handler from the message number; a
 * handler can leave its result with SetPendingAction, whose code Process then returns and whose
 * block the host collects with GetPending. Drawing descriptions live in member slots looked up by
 * role, so setters and getters accept the same roles. Descriptions, assignments and plot order are
 * owned outright and deleted, while view data and the colour sequence are counted and released.
 */
#include "ondrel/views/view_context.h"

#include <cstring>

#include "ondrel/views/drag_info_pack.h"
#include "velmar/memory/heap_manager.h"

namespace ondrel {

namespace {
enum Message : ULONG {
  kKeyDown = 256,
  kKeyUp = 257,
  kHScroll = 276,
  kVScroll = 277,
  kMouseMove = 512,
  kLButtonDown = 513,
  kLButtonUp = 514,
  kLButtonDClick = 515,
  kRButtonDown = 516,
};
}  // namespace

// The table exists from construction on, so the reference line methods use refLines_ without a
// null check.
ViewContext::ViewContext() : refLines_(new RefLineTable) {}

ViewContext::~ViewContext() {
  delete refLines_;
  delete brush1_;
  delete pen4_;
  delete pen5_;
  delete font2_;
  delete font3_;
  delete font5_;
  delete assignments_;
  delete plotOrder_;
  if (viewData_) viewData_->Release();
  if (colours_) colours_->Release();
  if (curveSelections_) curveSelections_->Release();
  if (rangeSelections_) rangeSelections_->Release();
  // A block nobody collected would be lost otherwise.
  if (pendingBlock_) i_free(pendingBlock_);
}

LONG ViewContext::DecRef() { return RefClass::DecRef(); }
LONG ViewContext::AddRef() { return RefClass::AddRef(); }
LONG ViewContext::Release() { return RefClass::Release(); }

void ViewContext::EvLButtonDown(MvEvent&) {}
void ViewContext::EvLButtonUp(MvEvent&) {}
void ViewContext::EvMouseMove(MvEvent&) {}
void ViewContext::EvRButtonDown(MvEvent&) {}
void ViewContext::EvLButtonDClick(MvEvent&) {}
void ViewContext::EvHScroll(MvEvent&) {}
void ViewContext::EvVScroll(MvEvent&) {}
void ViewContext::EvKeyDown(MvEvent&) {}
void ViewContext::EvKeyUp(MvEvent&) {}
void ViewContext::Select(MvDrag*) {}
void ViewContext::FillInfoDragPack(_DragStructTag* pack) {
  if (pack) pack->show = false;
}
void ViewContext::UpdateDrag(MvDrag*) {}
void ViewContext::Create() {}
void ViewContext::SetClientRect(const MvRect& r) {
  // One side out of range rejects the whole rectangle: 16777216 is still taken, 16777217 is not.
  for (LONG side : {r.left, r.top, r.right, r.bottom})
    if (side < -kFarthestSide || side > kFarthestSide) return;
  clientRect_ = r;
}

ULONG ViewContext::Process(MvEvent& event) {
  switch (event.GetMessage()) {
    case kKeyDown: EvKeyDown(event); break;
    case kKeyUp: EvKeyUp(event); break;
    case kHScroll: EvHScroll(event); break;
    case kVScroll: EvVScroll(event); break;
    case kMouseMove: EvMouseMove(event); break;
    case kLButtonDown: EvLButtonDown(event); break;
    case kLButtonUp: EvLButtonUp(event); break;
    case kLButtonDClick: EvLButtonDClick(event); break;
    case kRButtonDown: EvRButtonDown(event); break;
    default: break;
  }
  // The code stays until GetPending clears it, so a later message whose handler sets nothing
  // answers the same code again.
  return pendingCode_;
}

void ViewContext::SetPendingAction(ULONG code, const void* data, ULONG length) {
  // length + 4 must not wrap into a small block that the copy then overruns.
  if (length > 0xFFFFFFFFu - 4) return;
  // Freed before the copy below, so data must not point into the block still pending.
  if (pendingBlock_) i_free(pendingBlock_);
  pendingCode_ = code;
  pendingBlock_ = static_cast<unsigned char*>(i_malloc(length + 4, 0));
  if (!pendingBlock_) return;
  // Shifting byte by byte fixes the layout whatever the machine's byte order: code 0x0102 is
  // stored as 02 01 00 00.
  for (int b = 0; b < 4; ++b) pendingBlock_[b] = static_cast<unsigned char>(code >> (8 * b));
  if (data)
    std::memcpy(pendingBlock_ + 4, data, length);
  else
    std::memset(pendingBlock_ + 4, 0, length);
}

unsigned char* ViewContext::GetPending() {
  unsigned char* block = pendingBlock_;
  // Forgetting the pointer passes ownership on; otherwise the destructor or the next
  // SetPendingAction would free the caller's block.
  pendingBlock_ = nullptr;
  pendingCode_ = 0;
  return block;
}

// Returns the address of the member, so take can replace the pointer in place; null tells callers
// that the role has no pen.
LOGPEN** ViewContext::penSlot(UINT role) {
  if (role == VS_PEN4) return &pen4_;
  if (role == VS_REFLINE) return &pen5_;
  return nullptr;
}

LOGFONTA** ViewContext::fontSlot(UINT role) {
  if (role == VS_FONT2) return &font2_;
  if (role == VS_FONT3) return &font3_;
  if (role == VS_REFLINE) return &font5_;
  return nullptr;
}

COLORREF* ViewContext::colourSlot(UINT role) {
  if (role == VS_BACKGROUND) return &color0_;
  if (role == VS_REFLINE) return &color5_;
  if (role == VS_COLOR6) return &color6_;
  return nullptr;
}

namespace {
template <class D>
bool take(D** slot, D* description) {
  if (!slot) return false;
  // Setting the description already held must not delete it, or the slot would point at freed
  // memory. A null description empties the slot and still answers true.
  if (*slot != description) delete *slot;
  *slot = description;
  return true;
}
}  // namespace

bool ViewContext::SetPen(UINT role, LOGPEN* d, UINT) { return take(penSlot(role), d); }
bool ViewContext::SetFont(UINT role, LOGFONTA* d, UINT) { return take(fontSlot(role), d); }
bool ViewContext::SetBrush(UINT role, LOGBRUSH* d, UINT) {
  return take(role == VS_FILL ? &brush1_ : static_cast<LOGBRUSH**>(nullptr), d);
}

ULONG ViewContext::SetColor(UINT role, COLORREF colour, UINT) {
  if (COLORREF* slot = colourSlot(role)) *slot = colour;
  return 0;
}

MvPen* ViewContext::GetPen(UINT role, UINT) const {
  LOGPEN* const* slot = const_cast<ViewContext*>(this)->penSlot(role);
  return slot && *slot ? new MvPen(*slot) : nullptr;
}

MvFont* ViewContext::GetFont(UINT role, UINT) const {
  LOGFONTA* const* slot = const_cast<ViewContext*>(this)->fontSlot(role);
  return slot && *slot ? new MvFont(*slot) : nullptr;
}

MvBrush* ViewContext::GetBrush(UINT role, UINT) const {
  return role == VS_FILL && brush1_ ? new MvBrush(brush1_) : nullptr;
}

COLORREF ViewContext::GetColor(UINT role, UINT) const {
  const COLORREF* slot = colourSlot(role);
  return slot ? *slot : 0xFFFFFF;
}

void ViewContext::SelectPen(MvDC& dc, MvPen* pen) {
  // The pen has to go back through ReturnPen before it is deleted, as a GDI pen must not be
  // deleted while selected into a DC.
  if (pen) prevPen_ = dc.SelectObject(pen);
}

void ViewContext::ReturnPen(MvDC& dc) {
  if (prevPen_) dc.SelectObject(prevPen_);
  prevPen_ = nullptr;
}

void ViewContext::SelectFont(MvDC& dc, MvFont* font) {
  if (font) prevFont_ = dc.SelectObject(font);
}

void ViewContext::ReturnFont(MvDC& dc) {
  if (prevFont_) dc.SelectObject(prevFont_);
  prevFont_ = nullptr;
}

void ViewContext::SelectBrush(MvDC& dc, MvBrush* brush) {
  if (brush) prevBrush_ = dc.SelectObject(brush);
}

void ViewContext::ReturnBrush(MvDC& dc) {
  if (prevBrush_) dc.SelectObject(prevBrush_);
  prevBrush_ = nullptr;
}

void ViewContext::ResetReflines() {
  delete refLines_;
  refLines_ = new RefLineTable;
}

RefLine* ViewContext::AddRefLine(float x, float y, float angle) { return refLines_->Add(x, y, angle); }

void ViewContext::SetColorSequence(ColorBuffer* colours) {
  // If the same sequence is set again and this context holds its last reference, releasing first
  // would destroy it. Null drops the sequence.
  if (colours) colours->IncRef();
  if (colours_) colours_->Release();
  colours_ = colours;
}

void ViewContext::AssignColors(CUIntArray* assignments) {
  if (assignments_ != assignments) delete assignments_;
  assignments_ = assignments;
}

// Built from the colours and assignments held now; neither setter rebuilds it, so call this again
// after changing them.
void ViewContext::CreateCurvePlotSequence(ULONG mode) {
  delete plotOrder_;
  plotOrder_ = nullptr;
  if (mode == 1) plotOrder_ = new ColorSets(colours_ ? colours_->GetTotal() : 0, assignments_);
}

// Cycles 0, 1, 2 and back to 0: all shown, unselected hidden, selected hidden.
void ViewContext::AdvanceBlankingState() { blanking_ = (blanking_ + 1) % 3; }

void ViewContext::SetViewData(ViewData* data) {
  if (!data) return;
  data->IncRef();
  if (viewData_) viewData_->Release();
  viewData_ = data;
}

ViewDataTR* ViewContext::ViewInfoRef() const { return viewData_ ? viewData_->ViewInfoRef() : nullptr; }

ZoomStackTR* ViewContext::ZoomStack_Ref() const {
  ViewDataTR* record = ViewInfoRef();
  return record ? record->ZoomStack_GenRef(ViewDataTR::kLinePlot) : nullptr;
}

const char* ViewContext::GetOtherSelectionStr() const {
  return otherSelectionName_ ? otherSelectionName_->Text() : nullptr;
}

void ViewContext::InvalidateView() {
  // Windows takes a null handle as a request to repaint every window, so the guard matters until a
  // handle is set.
  if (hwnd_) ::InvalidateRect(hwnd_, &clientRect_, FALSE);
}

}  // namespace ondrel
