/*
 * Keeps an ordered list of gadgets, places them in a line and turns pointer messages into hints
 * and commands. Insert and Remove keep the list and each gadget's window_ in step. Hit testing
 * uses the bounds set by the last LayoutSession, so a change to the gadgets shows there only after
 * another layout.
 */
#include "platform/owl/gadget_window.h"

#include <algorithm>

#include "platform/owl/button_gadget.h"
#include "platform/owl/decorated_mdi_frame.h"

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TWindow(parent, ""), direction_(direction), font_(font ? font : new TGadgetWindowFont), module_(module) {}

// Each delete runs the gadget's destructor, which calls Remove and so shortens the list; that is
// what ends the loop.
TGadgetWindow::~TGadgetWindow() {
  while (!gadgets_.empty()) delete gadgets_.back();
  delete font_;
}

void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling) {
  // A gadget already in a window leaves it first, even when that window is this one. The sibling
  // is looked up only afterwards, because the removal shifts positions. A sibling that is not in
  // the list makes the gadget go last, whatever the placement.
  if (gadget.window_) gadget.window_->Remove(gadget);
  auto at = sibling ? std::find(gadgets_.begin(), gadgets_.end(), sibling) : gadgets_.end();
  if (at == gadgets_.end())
    at = placement == Before && !sibling ? gadgets_.begin() : gadgets_.end();
  else if (placement == After)
    ++at;
  gadgets_.insert(at, &gadget);
  gadget.window_ = this;
}

TGadget* TGadgetWindow::Remove(TGadget& gadget) {
  auto at = std::find(gadgets_.begin(), gadgets_.end(), &gadget);
  if (at == gadgets_.end()) return nullptr;
  // Later pointer messages compare against these two, so neither may go on pointing at a gadget
  // that has left.
  if (entered_ == &gadget) entered_ = nullptr;
  if (pressed_ == &gadget) pressed_ = nullptr;
  gadgets_.erase(at);
  gadget.window_ = nullptr;
  return &gadget;
}

void TGadgetWindow::LayoutSession() {
  int along = kMargin, thickness = 0;
  std::vector<SIZE> sizes;
  // The sizes are gathered first because the common thickness must be known before any bounds are
  // set.
  for (TGadget* g : gadgets_) {
    SIZE s;
    g->GetDesiredSize(s);
    sizes.push_back(s);
    thickness = std::max(thickness, direction_ == Horizontal ? s.cy : s.cx);
  }
  // In a row, sizes 20x10 and 6x0 give a thickness of 10 and the bounds (2, 2, 22, 12) and (22, 2,
  // 28, 12).
  for (size_t i = 0; i < gadgets_.size(); ++i) {
    const SIZE& s = sizes[i];
    // Every gadget fills the row (or column), so separators span it too.
    RECT r = direction_ == Horizontal ? RECT{along, kMargin, along + s.cx, kMargin + thickness}
                                      : RECT{kMargin, along, kMargin + thickness, along + s.cy};
    gadgets_[i]->SetBounds(r);
    along += direction_ == Horizontal ? s.cx : s.cy;
  }
}

TGadget* TGadgetWindow::GadgetWithId(int id) const {
  for (TGadget* g : gadgets_)
    if (g->GetId() == id) return g;
  return nullptr;
}

TGadget* TGadgetWindow::GadgetAt(int index) const {
  return index >= 0 && index < GadgetCount() ? gadgets_[static_cast<size_t>(index)] : nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(POINT point) const {
  for (TGadget* g : gadgets_) {
    const RECT& r = g->GetBounds();
    // The right and bottom edges are outside, so a point on the edge two neighbours share belongs
    // to the later one.
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return g;
  }
  return nullptr;
}

LRESULT TGadgetWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP)
    return TWindow::WindowProc(message, wParam, lParam);
  // The casts to short keep the sign of coordinates left of or above the client area.
  POINT point{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
              static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
  TGadget* gadget = GadgetFromPoint(point);
  if (message == WM_MOUSEMOVE && gadget != entered_) {
    // Moving onto empty space makes this null, and ShowHint then blanks the hint.
    entered_ = gadget;
    if (hintMode_ > 0) ShowHint(gadget);
  } else if (message == WM_LBUTTONDOWN) {
    pressed_ = dynamic_cast<TButtonGadget*>(gadget) && gadget->GetEnabled() ? gadget : nullptr;
  } else if (message == WM_LBUTTONUP) {
    // The high word of wParam stays 0, which is BN_CLICKED, so the parent sees the same command as
    // from a real button.
    if (gadget && gadget == pressed_ && gadget->GetEnabled() && Parent && Parent->GetHandle())
      PostMessage(Parent->GetHandle(), WM_COMMAND, static_cast<WPARAM>(gadget->GetId()), 0);
    pressed_ = nullptr;
  }
  return 0;
}

void TGadgetWindow::ShowHint(TGadget* gadget) {
  TDecoratedMDIFrame* frame = nullptr;
  // The nearest decorated frame up the parent chain shows the hint; without one nothing is shown.
  for (TWindow* w = Parent; w && !frame; w = w->Parent) frame = dynamic_cast<TDecoratedMDIFrame*>(w);
  if (!frame) return;
  char hint[128] = "";
  if (gadget && gadget->GetId())
    frame->GetHintText(static_cast<UINT>(gadget->GetId()), hint, sizeof hint,
                       hintMode_ == 2 ? TDecoratedMDIFrame::HintTooltip : TDecoratedMDIFrame::HintStatus);
  frame->SetHintText(hint);
}
