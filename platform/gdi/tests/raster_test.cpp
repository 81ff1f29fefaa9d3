// Raster operations must be the bitwise functions their codes name, for every code.
#include <gtest/gtest.h>

#include <random>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

// The reference: bit by bit, the code's bit at index (p << 2 | s << 1 | d).
uint32_t reference(unsigned index, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    unsigned k = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    r |= ((index >> k) & 1u) << bit;
  }
  return r;
}

uint32_t rgbOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct Blocks {
  static constexpr int kW = 8, kH = 4;
  std::vector<uint32_t> src, dst, pat;
  Blocks() {
    std::mt19937 rng(7);
    for (int i = 0; i < kW * kH; ++i) {
      src.push_back(rng() & 0xFFFFFF);
      dst.push_back(rng() & 0xFFFFFF);
      pat.push_back(rng() & 0xFFFFFF);
    }
  }
};

void fill(HBITMAP b, const std::vector<uint32_t>& px) {
  SetBitmapBits(b, static_cast<DWORD>(px.size() * 4), px.data());
}

// Every one of the 256 codes, with a pattern brush (a pattern per pixel) and with a solid brush.
TEST(Rop3, EveryCodeIsItsTruthTable) {
  Blocks k;
  Canvas src(Blocks::kW, Blocks::kH), dst(Blocks::kW, Blocks::kH);
  HBITMAP patBits = CreateBitmap(Blocks::kW, Blocks::kH, 1, 32, k.pat.data());
  HBRUSH patterned = CreatePatternBrush(patBits);
  HBRUSH solid = CreateSolidBrush(RGB(0x12, 0xF0, 0x5A));
  uint32_t solidPixel = rgbOf(RGB(0x12, 0xF0, 0x5A));
  fill(src.bitmap, k.src);
  for (HBRUSH brush : {patterned, solid}) {
    HGDIOBJ old = SelectObject(dst.dc, brush);
    for (unsigned index = 0; index < 256; ++index) {
      fill(dst.bitmap, k.dst);
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, Blocks::kW, Blocks::kH, src.dc, 0, 0, index << 16));
      auto got = dst.pixels();
      for (size_t i = 0; i < got.size(); ++i) {
        uint32_t p = brush == solid ? solidPixel : k.pat[i];
        ASSERT_EQ(got[i], reference(index, p, k.src[i], k.dst[i])) << "code " << index << " pixel " << i;
      }
    }
    SelectObject(dst.dc, old);
  }
  DeleteObject(patterned);
  DeleteObject(solid);
  DeleteObject(patBits);
}

TEST(Rop2, EveryModeIsItsTruthTable) {
  Blocks k;
  Canvas c(Blocks::kW, Blocks::kH);
  const COLORREF penColour = RGB(0xA5, 0x3C, 0x0F);
  HPEN pen = CreatePen(PS_SOLID, 0, penColour);
  HGDIOBJ old = SelectObject(c.dc, pen);
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    fill(c.bitmap, k.dst);
    SetROP2(c.dc, mode);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, Blocks::kW, 1);
    // A mode's table over (pen, destination) is (mode - 1); as a ternary code the source is ignored.
    unsigned t = mode - 1, index = 0;
    for (unsigned k3 = 0; k3 < 8; ++k3)
      if ((t >> (((k3 >> 2) << 1) | (k3 & 1))) & 1) index |= 1u << k3;
    auto got = c.pixels();
    for (int x = 0; x < Blocks::kW; ++x)
      EXPECT_EQ(got[Blocks::kW + x], reference(index, rgbOf(penColour), 0, k.dst[Blocks::kW + x])) << mode;
  }
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

}  // namespace
