#pragma once
// An off-screen copy of a rectangle (edges inclusive): drawn into through its memory DC, then
// shown in one copy.
#include "ondrel/drawing/mv_dc.h"

namespace ondrel {

class ONDREL_API MemScreen {
 public:
  MemScreen(MvDC& screen, const MvRect& r);
  ~MemScreen();
  MemScreen(const MemScreen&) = delete;
  MemScreen& operator=(const MemScreen&) = delete;

  MvDC& GetMemDeviceContext() { return memory_; }
  // Copies the whole copy to (at.left, at.top) of dest.
  void Show(MvDC& dest, const MvRect& at);

 private:
  int width() const { return rect_.right - rect_.left + 1; }
  int height() const { return rect_.bottom - rect_.top + 1; }

  MvRect rect_;
  CBitmap bitmap_;  // declared before the DC, so the DC lets go of it before it is deleted
  MvDC memory_;
  CBitmap* previous_ = nullptr;
};

}  // namespace ondrel
