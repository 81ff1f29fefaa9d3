/*
 * Copies a rectangle of a DC into a memory bitmap and blits it back later. Save and
 * GetMemDeviceContext create the bitmap on demand through Init, while Restore and Show do nothing
 * until it exists.
 */
#include "grafon/drawing/back_rect.h"

void BackRect::Init(MvDC& dc) {
  if (created_) return;
  bitmap_ = CreateCompatibleBitmap(dc.GetHDC(), Width(), Height());
  memDC_.CreateCompatible(dc);
  oldBitmap_ = SelectObject(memDC_.GetHDC(), bitmap_);
  ownsBitmap_ = true;
  saved_ = false;
  created_ = true;
}

void BackRect::Save(MvDC& dc) {
  Init(dc);
  BitBlt(memDC_.GetHDC(), 0, 0, Width(), Height(), dc.GetHDC(), rect_.left, rect_.top, SRCCOPY);
  saved_ = true;
}

void BackRect::Restore(MvDC& dc) {
  if (!created_) return;
  BitBlt(dc.GetHDC(), rect_.left, rect_.top, Width(), Height(), memDC_.GetHDC(), 0, 0, SRCCOPY);
  saved_ = false;
}

void BackRect::Show(MvDC& dc, const tagRECT& at) {
  if (!created_) return;
  BitBlt(dc.GetHDC(), at.left, at.top, Width(), Height(), memDC_.GetHDC(), 0, 0, SRCCOPY);
}

MvDC& BackRect::GetMemDeviceContext(MvDC& dc) {
  Init(dc);
  saved_ = true;
  return memDC_;
}

void BackRect::Invalidate() {
  if (!created_) return;
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  SelectObject(memDC_.GetHDC(), oldBitmap_);
  DeleteDC(memDC_.GetHDC());
  if (ownsBitmap_) DeleteObject(bitmap_);
  bitmap_ = 0;
  created_ = false;
}

void BackRect::Resize(const tagRECT& rect) {
  // Must run before the rectangle changes: the bitmap has the old size.
  Invalidate();
  rect_ = rect;
}
