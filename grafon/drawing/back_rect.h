#pragma once
// Keeps the pixels under a rectangle, so a transient box is removed by one blit, not a repaint.
// The rectangle is inclusive: width = right - left + 1.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_dc.h"

class GRAFON_API BackRect {
 public:
  BackRect() = default;
  explicit BackRect(const tagRECT& rect) : rect_(rect) {}
  BackRect(MvDC& dc, const tagRECT& rect) : rect_(rect) { Init(dc); }
  ~BackRect() { Invalidate(); }
  BackRect(const BackRect&) = delete;
  BackRect& operator=(const BackRect&) = delete;

  void Init(MvDC& dc);
  void Save(MvDC& dc);
  void Restore(MvDC& dc);
  void Show(MvDC& dc, const tagRECT& at);
  MvDC& GetMemDeviceContext(MvDC& dc);
  void Invalidate();
  void Resize(const tagRECT& rect);
  bool IsValid() const { return created_; }
  bool IsInvalid() const { return !created_; }
  bool IsSaved() const { return saved_; }

 private:
  int Width() const { return rect_.right - rect_.left + 1; }
  int Height() const { return rect_.bottom - rect_.top + 1; }
  bool created_ = false;
  bool saved_ = false;
  bool ownsBitmap_ = true;
  MvDC memDC_;
  HBITMAP bitmap_ = 0;
  HGDIOBJ oldBitmap_ = 0;
  RECT rect_{0, 0, 0, 0};
};
