/*
 * Keeps a copy of a screen rectangle in a memory bitmap, so that what was drawn over it can be put
 * back. The DC and bitmap are made on first need, filled by saving or by drawing into the memory
 * DC, and copied out by restoring or showing. They stay until the object is invalidated, moved
 * from or destroyed.
 */
#include "ondrel/views/back_rect.h"

namespace ondrel {

BackRect::BackRect(MvDC& dc, const MvRect& r) : rect_(r) { Init(dc); }

BackRect::~BackRect() { Invalidate(); }

BackRect::BackRect(BackRect&& other) noexcept { take(other); }

BackRect& BackRect::operator=(BackRect&& other) noexcept {
  if (this != &other) {
    // The held DC and bitmap must go first, because take overwrites the pointers without deleting.
    Invalidate();
    take(other);
  }
  return *this;
}

// Leaves the other object empty and not valid, so its destructor deletes nothing and each DC and
// bitmap keeps one owner.
void BackRect::take(BackRect& other) {
  valid_ = other.valid_;
  saved_ = other.saved_;
  ownsBitmap_ = other.ownsBitmap_;
  memory_ = other.memory_;
  bitmap_ = other.bitmap_;
  rect_ = other.rect_;
  other.valid_ = other.saved_ = false;
  other.ownsBitmap_ = true;
  other.memory_ = nullptr;
  other.bitmap_ = nullptr;
}

void BackRect::Init(MvDC& dc) {
  if (valid_) return;
  bitmap_ = new MvBitmap;
  bitmap_->CreateCompatibleBitmap(&dc, width(), height());
  memory_ = new MvDC(DC_DEFAULT);
  memory_->CreateCompatibleDC(&dc);
  memory_->SelectObject(bitmap_);
  ownsBitmap_ = true;
  saved_ = false;
  valid_ = true;
}

void BackRect::Save(MvDC& dc) {
  Init(dc);
  memory_->BitBlt(0, 0, width(), height(), &dc, rect_.left, rect_.top, SRCCOPY);
  saved_ = true;
}

void BackRect::Save(MvDC& dc, const MvRect& r) {
  rect_ = r;
  Save(dc);
}

void BackRect::Restore(MvDC& dc) {
  if (!valid_) return;
  dc.BitBlt(rect_.left, rect_.top, width(), height(), memory_, 0, 0, SRCCOPY);
  saved_ = false;
}

void BackRect::Restore(MvDC& dc, const MvRect& r) {
  rect_ = r;
  Restore(dc);
}

// Copies to another place without changing rect_ or the saved state.
void BackRect::Show(MvDC& dc, const MvRect& at) {
  if (valid_) dc.BitBlt(at.left, at.top, width(), height(), memory_, 0, 0, SRCCOPY);
}

MvDC& BackRect::GetMemDeviceContext(MvDC& dc) {
  Init(dc);
  // Counts as saved because the caller can now draw the content directly. The DC stays owned here,
  // so the reference ends with Invalidate.
  saved_ = true;
  return *memory_;
}

// The DC goes first, so it no longer holds the bitmap when that is deleted.
void BackRect::Invalidate() {
  if (!valid_) return;
  delete memory_;
  memory_ = nullptr;
  if (ownsBitmap_) delete bitmap_;
  bitmap_ = nullptr;
  valid_ = false;
  saved_ = false;
}

// Dropping the old bitmap makes the next Init create one for the new rectangle.
void BackRect::Resize(const MvRect& r) {
  Invalidate();
  rect_ = r;
}

void BackRect::Set(ULONG left, ULONG top, ULONG right, ULONG bottom) {
  rect_ = MvRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
}

}  // namespace ondrel
