/*
 * Copies a bitmap resource into memory, where its pixels can be read and recoloured without the
 * GDI object. A failed load leaves the size at zero, which IsOK reports.
 */
#include "platform/owl/dib.h"

#include "platform/user/sys_color.h"

namespace {

// A COLORREF has red in its low byte and a pixel has blue there: pure red is 0x0000FF as the one
// and 0xFF0000 as the other.
uint32_t toPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF toColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

}  // namespace

TDib::TDib(HINSTANCE module, const char* name) {
  HBITMAP bitmap = name ? LoadBitmapA(module, name) : 0;
  if (!bitmap) return;
  int w = 0, h = 0;
  const uint32_t* bits = BitmapPixels(bitmap, &w, &h);
  if (bits && w > 0 && h > 0) {
    pixels_.assign(bits, bits + static_cast<size_t>(w) * h);
    width_ = w;
    height_ = h;
  }
  // The pixels have been copied, so the bitmap is no longer needed.
  DeleteObject(bitmap);
}

COLORREF TDib::GetColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return toColor(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void TDib::MapUIColors(UINT flags, const COLORREF* bkColor) {
  struct Map {
    UINT flag;
    uint32_t from;
    COLORREF to;
  };
  const Map maps[] = {{MapFace, 0xC0C0C0, bkColor ? *bkColor : GetSysColor(COLOR_BTNFACE)},
                      {MapText, 0x000000, GetSysColor(COLOR_BTNTEXT)},
                      {MapShadow, 0x808080, GetSysColor(COLOR_BTNSHADOW)},
                      {MapHighlight, 0xFFFFFF, GetSysColor(COLOR_BTNHIGHLIGHT)}};
  for (uint32_t& p : pixels_)
    for (const Map& m : maps)
      if ((flags & m.flag) && (p & 0xFFFFFF) == m.from) {
        p = toPixel(m.to);
        // Without this, a face mapped to 0x808080 would go on to match the shadow entry.
        break;
      }
}
