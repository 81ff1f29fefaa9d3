/*
 * Blits a small cross onto a green canvas, so that painted, cleared and kept pixels all differ in
 * colour. The first cases cover the tinted symbol and plain bitmaps with their raster operation.
 * The last saves an area with BackRect, floods the canvas and checks what comes back.
 */
#include <gtest/gtest.h>

#include "grafon/drawing/back_rect.h"
#include "grafon/drawing/mono_bitmap.h"
#include "testing/mv_canvas.h"

namespace {

using Canvas = testkit::MvCanvas;

constexpr HINSTANCE kModule = 0x4242;

// A 3 x 3 symbol: black cross on white.
void registerSymbol() {
  const uint32_t W = 0xFFFFFF, B = 0;
  uint32_t px[9] = {W, B, W, B, B, B, W, B, W};
  RegisterBitmapResource(kModule, "cross", 3, 3, px);
}

TEST(MonoBitMap, PaintsTheColourWhereTheBitmapIsBlackAndKeepsTheRest) {
  registerSymbol();
  Canvas c(10, 10, 0x00FF00);
  MonoBitMap m;
  m.Set(kModule, "cross");
  ASSERT_NE(m.Mask().GetHandle(), 0u);
  EXPECT_EQ(m.Mask().GetRop(), SRCAND);
  EXPECT_EQ(m.Colour().GetRop(), kMonoColourRop);
  m.Show(c.dc, 0x0000FF, 4, 4);
  EXPECT_EQ(c.at(5, 5), 0x0000FFu);
  EXPECT_EQ(c.at(4, 5), 0x0000FFu);
  EXPECT_EQ(c.at(4, 4), 0x00FF00u);
  EXPECT_EQ(c.at(6, 6), 0x00FF00u);
  // The cross covers (4, 4) to (6, 6), and its four white corners keep the green: 9 - 4 = 5.
  EXPECT_EQ(c.inked(0x00FF00).size(), 5u);
  EXPECT_EQ(GetCurrentObject(c.hdc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST(GrBitMap, ShowsWithItsRopAndMakesAGreyCheckerCopy) {
  registerSymbol();
  GrBitMap b(kModule, "cross", SRCCOPY);
  ASSERT_NE(b.GetHeader(), nullptr);
  EXPECT_EQ(b.GetHeader()->bmWidth, 3);
  Canvas c(10, 10, 0x00FF00);
  b.Show(c.dc, 1, 1);
  // SRCCOPY writes the white pixels too; (4, 1) lies just past the three columns.
  EXPECT_EQ(c.at(1, 1), 0xFFFFFFu);
  EXPECT_EQ(c.at(2, 1), 0u);
  EXPECT_EQ(c.at(4, 1), 0x00FF00u);
  GrBitMap grey(b.MakeGrayCopy(), SRCCOPY);
  grey.Show(c.dc, 5, 5);
  EXPECT_EQ(c.at(5, 5), 0xC0C0C0u);  // x + y even
  EXPECT_EQ(c.at(6, 5), 0u);         // odd: the image
  // A bitmap made for a DC has no header and is measured when shown.
  GrBitMap plain(c.dc, 2, 2, SRCCOPY);
  EXPECT_EQ(plain.GetHeader(), nullptr);
  // Two by two from (0, 8) ends at (1, 9), so (2, 9) stays green.
  plain.Show(c.dc, 0, 8);
  EXPECT_EQ(c.at(1, 9), 0u);
  EXPECT_EQ(c.at(2, 9), 0x00FF00u);
}

TEST(BackRect, SaveAndRestoreTheInclusiveRectangle) {
  Canvas c(20, 20, 0x00FF00);
  BackRect back(tagRECT{2, 3, 6, 8});
  EXPECT_TRUE(back.IsInvalid());
  back.Save(c.dc);
  EXPECT_TRUE(back.IsValid());
  HBRUSH red = CreateSolidBrush(0xFF);
  RECT all{0, 0, 20, 20};
  ::FillRect(c.hdc(), &all, red);
  DeleteObject(red);
  back.Restore(c.dc);
  auto kept = c.inked(0xFF);
  // Columns 2 to 6 and rows 3 to 8, counted as pixels that are not red.
  EXPECT_EQ(kept.size(), 5u * 6u);
  EXPECT_TRUE(kept.count({2, 3}) && kept.count({6, 8}));
  MvDC& mem = back.GetMemDeviceContext(c.dc);
  // Pixel (0, 0) of the memory DC is the top left of the saved area, so Show puts it at (10, 10).
  SetPixel(mem.GetHDC(), 0, 0, 0x123456);
  back.Show(c.dc, tagRECT{10, 10, 14, 15});
  EXPECT_EQ(c.at(10, 10), 0x123456u);
  back.Resize(tagRECT{0, 0, 1, 1});
  EXPECT_TRUE(back.IsInvalid());
}

}  // namespace
