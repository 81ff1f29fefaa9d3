// Brushes: solid, null, hatched (8 x 8 tiles of lines) and pattern brushes (a copy of a bitmap).
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// Tells whether a tile pixel lies on a line. The diagonals run from corner to corner, so they join
// up when the 8 x 8 tile repeats.
bool hatchInk(UINT hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
  }
  return false;
}

// The pattern holds the line colour everywhere and the mask marks the lines. Gaps are coloured
// when drawing, so a later change of background colour shows in an existing brush.
bool makeHatch(Brush& b) {
  UINT hatch = b.logical.lbHatch;
  if (hatch > HS_DIAGCROSS) return false;
  b.patWidth = b.patHeight = 8;
  b.pattern.assign(64, ToPixel(b.logical.lbColor));
  b.hatchMask.assign(64, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.hatchMask[y * 8 + x] = hatchInk(hatch, x, y);
  return true;
}

// For this style lbHatch holds a bitmap handle. The pixels are copied, so later changes to the
// bitmap do not reach the brush.
bool makePattern(Brush& b) {
  Bitmap* bm = LookupBitmap(b.logical.lbHatch);
  if (!bm) return false;
  b.patWidth = bm->width;
  b.patHeight = bm->height;
  b.pattern.assign(bm->data(), bm->data() + bm->count());
  return true;
}

}  // namespace

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return 0;
  auto* b = new Brush;
  b->logical = *lb;
  // Masked before makeHatch runs, since that turns the colour into pixels.
  b->logical.lbColor &= 0xFFFFFF;
  bool ok = true;
  switch (lb->lbStyle) {
    case BS_SOLID:
    case BS_NULL: break;
    case BS_HATCHED: ok = makeHatch(*b); break;
    case BS_PATTERN: ok = makePattern(*b); break;
    default: ok = false;
  }
  if (!ok) {
    delete b;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Registered only once its tile is complete, so a failed brush never gets a handle.
  return Register(b);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  LOGBRUSH lb{BS_SOLID, colour, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  // A negative hatch becomes a huge unsigned value here, which makeHatch refuses as above
  // HS_DIAGCROSS.
  LOGBRUSH lb{BS_HATCHED, colour, static_cast<ULONG>(hatch)};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  LOGBRUSH lb{BS_PATTERN, 0, bitmap};
  return CreateBrushIndirect(&lb);
}
