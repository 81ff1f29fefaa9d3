/*
 * Selects a rectangle as a DC's clip, keeping the earlier clip box in device units, the units a
 * clip region is measured in.
 */
#include "grafon/drawing/clip_region.h"

ClipRegion::ClipRegion(const RECT& rect) : rect_(rect) { Adopt(CreateRectRgnIndirect(&rect_)); }

void ClipRegion::Use(MvDC& dc) {
  GetClipBox(dc.GetHDC(), &keptBox_);
  LPtoDP(dc.GetHDC(), reinterpret_cast<POINT*>(&keptBox_), 2);
  GraphObject::Use(dc);
}

void ClipRegion::Return(MvDC& dc) {
  HRGN box = CreateRectRgnIndirect(&keptBox_);
  SelectObject(dc.GetHDC(), box);
  DeleteObject(box);
  inUse_ = 0;
}
