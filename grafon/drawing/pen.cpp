/*
 * Remakes the GDI pen on each Set, and adds the background mode to what GraphObject selects and
 * puts back.
 */
#include "grafon/drawing/pen.h"

void Pen::Set(ULONG colour, UINT width, UINT style, int bkMode) {
  colour_ = colour;
  width_ = width;
  style_ = style;
  bkMode_ = bkMode;
  Drop();
  Adopt(CreatePen(static_cast<int>(style), static_cast<int>(width), colour));
}

void Pen::Use(MvDC& dc) {
  GraphObject::Use(dc);
  keptBkMode_ = SetBkMode(dc.GetHDC(), bkMode_);
}

void Pen::Return(MvDC& dc) {
  GraphObject::Return(dc);
  SetBkMode(dc.GetHDC(), keptBkMode_);
}
