/*
 * Pairs a memory DC with a bitmap sized to the rectangle and blits it out on Show.
 */
#include "ondrel/windows/mem_screen.h"

namespace ondrel {

MemScreen::MemScreen(MvDC& screen, const MvRect& r) : rect_(r), memory_(DC_DEFAULT) {
  bitmap_.CreateCompatibleBitmap(&screen, width(), height());
  if (memory_.CreateCompatibleDC(&screen) && bitmap_.m_hObject) previous_ = memory_.SelectObject(&bitmap_);
}

MemScreen::~MemScreen() {
  // GDI does not delete a bitmap that is still selected into a DC.
  if (previous_) memory_.SelectObject(previous_);
}

void MemScreen::Show(MvDC& dest, const MvRect& at) {
  dest.BitBlt(at.left, at.top, width(), height(), &memory_, 0, 0, SRCCOPY);
}

}  // namespace ondrel
