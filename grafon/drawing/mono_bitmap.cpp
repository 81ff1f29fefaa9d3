/*
 * Draws a symbol on one DC in passes, the mask with a black brush, the colour bitmap with the tint
 * and last the overlay; both Show overloads only choose the blit.
 */
#include "grafon/drawing/mono_bitmap.h"

#include "grafon/drawing/brush.h"
#include "grafon/drawing/pen.h"

void MonoBitMap::Set(HINSTANCE module, const char* name) {
  mask_.Set(module, name, SRCAND);
  colour_.Set(module, name, kMonoColourRop);
}

template <class Draw>
void MonoBitMap::Paint(MvDC& dc, ULONG colour, Draw draw) {
  Brush black(BS_SOLID, 0, 0, TRANSPARENT), tint(BS_SOLID, colour, 0, TRANSPARENT);
  Pen pen(0, 0, PS_SOLID, TRANSPARENT);
  black.Use(dc);
  pen.Use(dc);
  draw(mask_);
  black.Return(dc);
  tint.Use(dc);
  draw(colour_);
  tint.Return(dc);
  // Set leaves the overlay alone, so this pass needs a bitmap loaded through Overlay().
  if (overlay_.GetHandle() && overlay_.IsOwned()) {
    black.Use(dc);
    draw(overlay_);
    black.Return(dc);
  }
  pen.Return(dc);
}

void MonoBitMap::Show(MvDC& dc, ULONG colour, int x, int y) {
  Paint(dc, colour, [&](GrBitMap& b) { b.Show(dc, x, y); });
}

void MonoBitMap::Show(MvDC& dc, ULONG colour, int x, int y, int w, int h, int srcX, int srcY) {
  Paint(dc, colour, [&](GrBitMap& b) { b.Show(dc, x, y, w, h, srcX, srcY, b.GetRop()); });
}
