#include "platform/owl/gadget_window.h"

#include <algorithm>

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TWindow(parent, ""), direction_(direction), font_(font ? font : new TGadgetWindowFont), module_(module) {}

TGadgetWindow::~TGadgetWindow() {
  while (!gadgets_.empty()) delete gadgets_.back();
  delete font_;
}

void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling) {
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
  gadgets_.erase(at);
  gadget.window_ = nullptr;
  return &gadget;
}

void TGadgetWindow::LayoutSession() {
  int along = kMargin, thickness = 0;
  std::vector<SIZE> sizes;
  for (TGadget* g : gadgets_) {
    SIZE s;
    g->GetDesiredSize(s);
    sizes.push_back(s);
    thickness = std::max(thickness, direction_ == Horizontal ? s.cy : s.cx);
  }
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
