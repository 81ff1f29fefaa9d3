/*
 * Stamps points from ready-made bitmaps, so that a symbol is drawn once per colour and selection
 * state and then only copied. Stamp gets the bitmap from MadeFor, which caches it in made_ until
 * the destructor. Without an opaque_ callback the bitmap is XORed onto the target; with one,
 * MaskFor supplies a mask that clears the symbol's pixels before the colour is ORed in.
 */
#include "grafon/plot/point_stamps.h"

PointStamps::PointStamps(HDC like, unsigned size, const unsigned char* mask, const unsigned char* selMask, ULONG back,
                         Symbol opaque)
    : like_(like), size_(size), mask_(mask), selMask_(selMask), back_(back), opaque_(std::move(opaque)) {}

PointStamps::Made PointStamps::Blank(ULONG fill) {
  Made m{CreateCompatibleDC(like_), CreateCompatibleBitmap(like_, size_, size_), 0};
  // A part-made result is returned as it is: callers test both handles, and Free releases
  // whichever exists.
  if (!m.dc || !m.bitmap) return m;
  m.old = SelectObject(m.dc, m.bitmap);
  for (unsigned row = 0; row < size_; ++row)
    for (unsigned col = 0; col < size_; ++col) SetPixel(m.dc, col, row, fill);
  return m;
}

namespace {

void Free(HDC dc, HBITMAP bitmap, HGDIOBJ old) {
  if (old) SelectObject(dc, old);
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
}

}  // namespace

PointStamps::~PointStamps() {
  for (auto& m : made_) Free(m.second.dc, m.second.bitmap, m.second.old);
  for (Made& m : masks_) Free(m.dc, m.bitmap, m.old);
}

// White where the symbol is not, black where it is: an AND through it clears the symbol's pixels.
PointStamps::Made& PointStamps::MaskFor(bool selected) {
  Made& m = masks_[selected ? 1 : 0];
  // One mask per selection state serves every colour, as it records only the shape.
  if (m.dc) return m;
  m = Blank(0xFFFFFF);
  if (m.dc && m.bitmap) opaque_(m.dc, static_cast<int>(size_ / 2), 0, selected);
  return m;
}

PointStamps::Made& PointStamps::MadeFor(ULONG colour, bool selected) {
  auto key = std::make_pair(colour, selected);
  auto found = made_.find(key);
  if (found != made_.end()) return found->second;
  if (opaque_) {
    // The symbol's own drawing in its colour over black, so that OR paints exactly its pixels.
    Made m = Blank(0);
    if (m.dc && m.bitmap) opaque_(m.dc, static_cast<int>(size_ / 2), colour, selected);
    // Failed bitmaps are cached as well, so later points of that colour are skipped without
    // another attempt.
    return made_.emplace(key, m).first->second;
  }
  Made m{CreateCompatibleDC(like_), CreateCompatibleBitmap(like_, size_, size_), 0};
  if (m.dc && m.bitmap) {
    m.old = SelectObject(m.dc, m.bitmap);
    const unsigned char* mask = selected ? selMask_ : mask_;
    for (unsigned row = 0; row < size_; ++row)
      for (unsigned col = 0; col < size_; ++col)
        SetPixel(m.dc, col, row, mask[row * size_ + col] ? (colour ^ back_) : 0);
  }
  return made_.emplace(key, m).first->second;
}

void PointStamps::Stamp(HDC dc, int x, int y, ULONG colour, bool selected) {
  Made& m = MadeFor(colour, selected);
  if (!m.dc || !m.bitmap) return;
  int c = static_cast<int>(size_ / 2);
  if (!opaque_) {
    BitBlt(dc, x - c, y - c, size_, size_, m.dc, 0, 0, SRCINVERT);
    return;
  }
  Made& mask = MaskFor(selected);
  if (!mask.dc || !mask.bitmap) return;
  // The AND must come first: it turns the symbol's pixels to 0, so the OR leaves exactly the new
  // colour there. Elsewhere white keeps the target and black adds nothing, so stamping twice looks
  // the same as once, unlike the XOR.
  BitBlt(dc, x - c, y - c, size_, size_, mask.dc, 0, 0, SRCAND);
  BitBlt(dc, x - c, y - c, size_, size_, m.dc, 0, 0, SRCPAINT);
}

bool PointStamps::CopiesAsDrawn(HDC dc) {
  if (GetMapMode(dc) == MM_TEXT) return true;
  SIZE window{0, 0}, viewport{0, 0};
  if (!GetWindowExtEx(dc, &window) || !GetViewportExtEx(dc, &viewport)) return false;
  // True only when one logical unit is one pixel and neither axis is flipped: extents of 1000 and
  // 1000 pass, 1000 and 500 do not, and equal negative ones are refused.
  return window.cx == viewport.cx && window.cy == viewport.cy && window.cx > 0 && window.cy > 0;
}
