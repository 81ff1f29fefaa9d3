#pragma once
// Inside the drawing layer: the mapping mode of a DC, from logical to device units. Every
// drawing call maps what it is given here; a DC in the text mode maps nothing.
#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

namespace gdi {

// a x b / c rounded to nearest, halves away from zero (0 when c is 0).
LONG MulDivRound(LONG a, LONG b, LONG c);

struct Mapping {
  int mode = 1;  // MM_TEXT
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};  // the viewport as in force (isotropic: reduced)
  SIZE requestedViewport{1, 1};             // the viewport as last set

  bool identity() const {
    return windowOrg.x == 0 && windowOrg.y == 0 && viewportOrg.x == 0 && viewportOrg.y == 0 &&
           (mode == 1 || (windowExt.cx == viewportExt.cx && windowExt.cy == viewportExt.cy));
  }
  bool scaled() const { return mode != 1; }
  // Origins may lie anywhere: the sums are taken wide and held inside the range.
  static LONG held(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
  LONG x(LONG lx) const {
    if (!scaled()) return held(int64_t(lx) - windowOrg.x + viewportOrg.x);
    return held(int64_t(MulDivRound(held(int64_t(lx) - windowOrg.x), viewportExt.cx, windowExt.cx)) + viewportOrg.x);
  }
  LONG y(LONG ly) const {
    if (!scaled()) return held(int64_t(ly) - windowOrg.y + viewportOrg.y);
    return held(int64_t(MulDivRound(held(int64_t(ly) - windowOrg.y), viewportExt.cy, windowExt.cy)) + viewportOrg.y);
  }
  LONG logicalX(LONG dx) const {
    return scaled() ? MulDivRound(dx - viewportOrg.x, windowExt.cx, viewportExt.cx) + windowOrg.x
                    : dx - viewportOrg.x + windowOrg.x;
  }
  LONG logicalY(LONG dy) const {
    return scaled() ? MulDivRound(dy - viewportOrg.y, windowExt.cy, viewportExt.cy) + windowOrg.y
                    : dy - viewportOrg.y + windowOrg.y;
  }
  POINT point(POINT p) const { return POINT{x(p.x), y(p.y)}; }
  RECT rect(RECT r) const { return RECT{x(r.left), y(r.top), x(r.right), y(r.bottom)}; }
  RECT logicalRect(RECT r) const {
    return RECT{logicalX(r.left), logicalY(r.top), logicalX(r.right), logicalY(r.bottom)};
  }
  // A length along x or y, unsigned: pen widths follow x, font heights y.
  LONG width(LONG w) const {
    if (!scaled()) return w;
    LONG d = MulDivRound(w, viewportExt.cx, windowExt.cx);
    return d < 0 ? -d : d;
  }
  LONG height(LONG h) const {
    if (!scaled()) return h;
    LONG d = MulDivRound(h, viewportExt.cy, windowExt.cy);
    return d < 0 ? -d : d;
  }
  LONG logicalWidth(LONG w) const {
    if (!scaled()) return w;
    LONG d = MulDivRound(w, windowExt.cx, viewportExt.cx);
    return d < 0 ? -d : d;
  }
  LONG logicalHeight(LONG h) const {
    if (!scaled()) return h;
    LONG d = MulDivRound(h, windowExt.cy, viewportExt.cy);
    return d < 0 ? -d : d;
  }
  // In the isotropic mode the viewport axis with the larger scale is cut to the smaller one.
  void settle();
};

}  // namespace gdi

#pragma GCC visibility pop
