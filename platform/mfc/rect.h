/*
 * Adds geometry to the four edges of a RECT without adding fields. Growing, shrinking and moving
 * all end in the four-argument InflateRect, so the sign rules live in one place. Intersection and
 * union store their result in the object itself and return whether it has any area.
 */
#pragma once
// The framework's rectangle: the window system's RECT with its growing, shrinking and tests.
// Nothing keeps left <= right or top <= bottom unless NormalizeRect is asked.
#include "platform/mfc/point.h"

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // A null pointer gives the all-zero rectangle.
  explicit CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division rounds toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Reversed edges count as empty too, so normalize first if they may be swapped.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left and top edges are inside, right and bottom outside.
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int l, int t, int r, int b) { *static_cast<RECT*>(this) = RECT{l, t, r, b}; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT* r) { if (r) *static_cast<RECT*>(this) = *r; }
  bool EqualRect(const RECT* r) const { return r && *this == *r; }

  // Both sides move, so the width grows by twice x and the height by twice y.
  void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // The record's fields are four margins here, not the edges of a rectangle.
  void InflateRect(const RECT* r) { if (r) InflateRect(r->left, r->top, r->right, r->bottom); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(const RECT* r) { if (r) InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

  // Moving is inflating by opposite amounts: with dx 3, left loses -3 and right gains 3, so both
  // rise by 3 and the width stays.
  void OffsetRect(int dx, int dy) { InflateRect(-dx, -dy, dx, dy); }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void NormalizeRect();
  // The overlap of a and b; empty (all zero) when they do not overlap. False when empty.
  bool IntersectRect(const RECT* a, const RECT* b);
  // The smallest rectangle holding both; an empty one counts for nothing. False when empty.
  bool UnionRect(const RECT* a, const RECT* b);

  bool operator==(const RECT& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool operator!=(const RECT& r) const { return !(*this == r); }
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

inline void CRect::NormalizeRect() {
  if (left > right) {
    LONG t = left;
    left = right;
    right = t;
  }
  if (top > bottom) {
    LONG t = top;
    top = bottom;
    bottom = t;
  }
}

inline bool CRect::IntersectRect(const RECT* a, const RECT* b) {
  // Takes the inner edges. (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10); rectangles that
  // only touch at x = 10 give left = right = 10, which is empty. Both pointers must be non-null.
  CRect r(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
          a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom);
  if (r.IsRectEmpty()) r.SetRectEmpty();
  *this = r;
  return !IsRectEmpty();
}

inline bool CRect::UnionRect(const RECT* a, const RECT* b) {
  // Working on copies lets a or b point to this rectangle. For example, (0, 0, 10, 10) and (20, 5,
  // 30, 15) give (0, 0, 30, 15), gap included.
  CRect ra(*a), rb(*b);
  if (ra.IsRectEmpty()) {
    *this = rb;
  } else if (rb.IsRectEmpty()) {
    *this = ra;
  } else {
    *this = CRect(ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
                  ra.right > rb.right ? ra.right : rb.right, ra.bottom > rb.bottom ? ra.bottom : rb.bottom);
  }
  if (IsRectEmpty()) SetRectEmpty();
  return !IsRectEmpty();
}
