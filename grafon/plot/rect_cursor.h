#pragma once
// The rubber-band rectangle of the select and zoom drags, drawn in XOR so that drawing it again
// restores the pixels under it.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/pen.h"

// White, width 0, for every rubber band.
GRAFON_API Pen& RubberBandPen();

class GRAFON_API RectCursor {
 public:
  RectCursor() : pen_(&RubberBandPen()) {}

  bool Begin(tagPOINT p, tagRECT limit);
  void Update(MvDC& dc, tagPOINT p);
  tagRECT Terminate(MvDC& dc, tagPOINT p);
  void Draw(MvDC& dc);
  const tagRECT& GetRect() const { return current_; }

 private:
  tagRECT limit_{0, 0, 0, 0};
  tagRECT current_{0, 0, 0, 0};
  tagPOINT anchor_{0, 0};
  Pen* pen_;
};
