#pragma once
// What lies under a rectangle of a DC, kept off screen so that something drawn over it can be
// taken away again. The rectangle's edges are inclusive: the copy is (right - left + 1) by
// (bottom - top + 1) pixels, fixed from the first Init until Invalidate.
//
// Move-only: a copy would share the memory DC and bitmap and delete them a second time.
#include "ondrel/drawing/mv_drawing_objects.h"

namespace ondrel {

class ONDREL_API BackRect {
 public:
  BackRect() {}
  explicit BackRect(const MvRect& r) : rect_(r) {}
  BackRect(MvDC& dc, const MvRect& r);
  ~BackRect();
  BackRect(BackRect&& other) noexcept;
  BackRect& operator=(BackRect&& other) noexcept;
  BackRect(const BackRect&) = delete;
  BackRect& operator=(const BackRect&) = delete;

  // Makes the memory DC and bitmap compatible with dc, when there are none yet.
  void Init(MvDC& dc);
  void Save(MvDC& dc);
  // The rectangle becomes r; an existing copy keeps its size.
  void Save(MvDC& dc, const MvRect& r);
  void Restore(MvDC& dc);
  void Restore(MvDC& dc, const MvRect& r);
  // Copies the kept pixels to (at.left, at.top) of dc; the saved flag stays.
  void Show(MvDC& dc, const MvRect& at);
  // The memory DC, to draw into; it then counts as saved.
  MvDC& GetMemDeviceContext(MvDC& dc);
  void Invalidate();
  void Resize(const MvRect& r);
  void Set(const MvRect& r) { rect_ = r; }
  void Set(ULONG left, ULONG top, ULONG right, ULONG bottom);

  const MvRect& GetRect() const { return rect_; }
  MvBitmap* GetBM() const { return bitmap_; }
  bool IsSaved() const { return saved_; }
  bool IsValid() const { return valid_; }
  bool IsInvalid() const { return !valid_; }
  bool IsOwnData() const { return ownsBitmap_; }
  // Whether Invalidate deletes the bitmap too; a bitmap given away is the taker's to delete.
  void SetOwnership(bool owns) { ownsBitmap_ = owns; }

 private:
  int width() const { return rect_.right - rect_.left + 1; }
  int height() const { return rect_.bottom - rect_.top + 1; }
  void take(BackRect& other);

  bool valid_ = false;
  bool saved_ = false;
  bool ownsBitmap_ = true;
  MvDC* memory_ = nullptr;
  MvBitmap* bitmap_ = nullptr;
  MvRect rect_;
};

}  // namespace ondrel
