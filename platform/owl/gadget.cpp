/*
 * Takes a deleted gadget out of its window and supplies the default sizes, nothing for a plain
 * gadget and a length along the window's direction for a separator.
 */
#include "platform/owl/gadget.h"

#include "platform/owl/gadget_window.h"

TGadget::TGadget(int id) : id_(id) {}

TGadget::~TGadget() {
  if (window_) window_->Remove(*this);
}

void TGadget::GetDesiredSize(SIZE& size) { size = SIZE{0, 0}; }

TSeparatorGadget::TSeparatorGadget(int size) : TGadget(0), size_(size > 0 ? size : 6) {}

void TSeparatorGadget::GetDesiredSize(SIZE& size) {
  // Without a window the direction counts as horizontal.
  bool across = !GetGadgetWindow() || GetGadgetWindow()->GetDirection() == TGadgetWindow::Horizontal;
  size = across ? SIZE{size_, 0} : SIZE{0, size_};
}
