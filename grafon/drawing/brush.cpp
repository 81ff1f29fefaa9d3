/*
 * Makes the brush handle that the GraphObject base owns, and adds the DC's background mode to the
 * base's Use and Return.
 */
#include "grafon/drawing/brush.h"

void Brush::Set(UINT style, ULONG colour, UINT hatch, UINT bkMode) {
  style_ = style;
  colour_ = colour;
  hatch_ = hatch;
  bkMode_ = static_cast<int32_t>(bkMode);
  Drop();
  LOGBRUSH lb{style, colour, hatch};
  Adopt(CreateBrushIndirect(&lb));
}

void Brush::Set(HBITMAP bitmap, UINT bkMode) {
  style_ = BS_PATTERN;
  bkMode_ = static_cast<int32_t>(bkMode);
  Drop();
  Adopt(CreatePatternBrush(bitmap));
}

void Brush::SetColor(ULONG colour) {
  colour_ = colour;
  if (!owned_) return;
  Drop();
  LOGBRUSH lb{style_, colour_, hatch_};
  Adopt(CreateBrushIndirect(&lb));
}

void Brush::Use(MvDC& dc) {
  GraphObject::Use(dc);
  // Only one earlier mode is kept, so a second Use before Return would lose the first.
  keptBkMode_ = SetBkMode(dc.GetHDC(), bkMode_);
}

void Brush::Return(MvDC& dc) {
  GraphObject::Return(dc);
  SetBkMode(dc.GetHDC(), keptBkMode_);
}
