#pragma once
// The drawing tests' canvas seen through grafon's device context: dc here is the MvDC over the
// canvas's memory DC, which hdc() still gives.
#include "grafon/drawing/mv_dc.h"
#include "testing/canvas.h"

namespace testkit {

struct MvCanvas : Canvas {
  MvCanvas(int w, int h, COLORREF fill = 0) : Canvas(w, h, fill) { dc.Set(0, Canvas::dc, 0); }

  MvDC dc;
};

}  // namespace testkit
