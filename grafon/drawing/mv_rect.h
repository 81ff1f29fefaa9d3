/*
 * Holds integer rectangles as four edges, built from either plain struct or from two corners. The
 * edges are stored as given, with no ordering: when right lies left of left, the width is zero or
 * less and no point is inside. Conversion to and from tagRECT copies the numbers unchanged.
 */
#pragma once
// A rectangle whose edges are all inside it: width = right - left + 1.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_point.h"

struct GRAFON_API _IRC {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class GRAFON_API MvRect {
 public:
  MvRect() : MvRect(0, 0, 0, 0) {}
  MvRect(int left, int top, int right, int bottom) { Set(left, top, right, bottom); }
  MvRect(const MvRect& o) = default;
  MvRect& operator=(const MvRect& o) = default;
  MvRect(const tagRECT& r) : MvRect(r.left, r.top, r.right, r.bottom) {}
  MvRect(const _IRC& r) : MvRect(r.left, r.top, r.right, r.bottom) {}
  MvRect(const MvPoint& topLeft, const MvPoint& bottomRight)
      : MvRect(topLeft.X(), topLeft.Y(), bottomRight.X(), bottomRight.Y()) {}
  virtual ~MvRect() = default;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Right() const { return right_; }
  int Bottom() const { return bottom_; }
  // Edges 5 and 5 give 1, and an empty span needs right = left - 1.
  int Width() const { return right_ - left_ + 1; }
  int Height() const { return bottom_ - top_ + 1; }
  void Set(int left, int top, int right, int bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
  }
  // A GDI fill of this rectangle leaves out the right column and bottom row.
  tagRECT GetRECT() const { return {left_, top_, right_, bottom_}; }
  bool PtInRect(int x, int y) const { return left_ <= x && x <= right_ && top_ <= y && y <= bottom_; }
  bool PtInRect(const tagPOINT& p) const { return PtInRect(p.x, p.y); }
  bool PtInRect(const MvPoint& p) const { return PtInRect(p.X(), p.Y()); }

 private:
  int32_t left_, top_, right_, bottom_;
};
