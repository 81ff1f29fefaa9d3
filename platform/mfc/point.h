/*
 * Adds constructors, comparison and arithmetic to the plain POINT and SIZE records without adding
 * fields. Results are new values; only Offset changes a point in place.
 */
#pragma once
// The framework's point and size: the window system's records with arithmetic.
#include "platform/gdi/gdi.h"

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  CPoint(SIZE s) : POINT{s.cx, s.cy} {}
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  // The difference of two points is a distance, hence a CSize: (7, 5) minus (3, 1) gives (4, 4).
  // Subtracting a size gives a point.
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
};
