// Block transfers: the point-symbol XOR, the two-colour bitmap operation, stretching and overlap.
#include <gtest/gtest.h>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

TEST(BitBlt, SrcInvertPointDrawnTwiceIsErased) {
  Canvas plot(20, 20, RGB(0, 0, 0x80));
  Canvas point(5, 5, 0);
  // The symbol holds the wanted colour XORed with the back colour: yellow (FF, FF, 0) with (0, 0,
  // 80) gives (FF, FF, 80), and XOR with the back colour turns that into yellow again. The
  // symbol's other pixels are 0 and change nothing.
  for (int i = 0; i < 5; ++i) SetPixel(point.dc, i, 2, RGB(0xFF, 0xFF, 0) ^ RGB(0, 0, 0x80));
  auto before = plot.pixels();
  BitBlt(plot.dc, 8, 8, 5, 5, point.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(plot.at(9, 10), RGB(0xFF, 0xFF, 0));  // the point colour on the back colour
  BitBlt(plot.dc, 8, 8, 5, 5, point.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(plot.pixels(), before);
}

TEST(BitBlt, MonoBitmapOperationPaintsTheBrushWhereTheBitmapIsBlack) {
  Canvas dst(8, 1);
  Canvas bits(8, 1, 0xFFFFFF);
  for (int x = 0; x < 8; ++x) SetPixel(dst.dc, x, 0, RGB(x * 30, 100, 7));
  for (int x : {1, 4, 6}) SetPixel(bits.dc, x, 0, 0);
  auto before = dst.pixels();
  HBRUSH b = CreateSolidBrush(RGB(0xFF, 0, 0x40));
  HGDIOBJ old = SelectObject(dst.dc, b);
  // Under this raster operation a black source pixel takes the brush and a white one keeps the
  // destination, so only columns 1, 4 and 6 may change.
  BitBlt(dst.dc, 0, 0, 8, 1, bits.dc, 0, 0, 0xB80746);
  for (int x = 0; x < 8; ++x) {
    bool black = x == 1 || x == 4 || x == 6;
    // The brush is 0x4000FF as a COLORREF but 0xFF0040 in the store, where red is the high byte.
    EXPECT_EQ(dst.pixels()[x], black ? 0xFF0040u : before[x]) << x;  // pixels are 0x00RRGGBB
  }
  SelectObject(dst.dc, old);
  DeleteObject(b);
}

TEST(BitBlt, CopiesFromTheSourceOriginAndClipsToTheSource) {
  Canvas src(10, 10, 0);
  SetPixel(src.dc, 6, 7, 0xFFFFFF);
  SetPixel(src.dc, 9, 9, 0x00FF00);
  Canvas dst(10, 10, 0);
  // Only 5 x 5 source pixels remain from (5, 5) on, so (6, 7) lands on (1, 2) and (9, 9) on (4,
  // 4).
  BitBlt(dst.dc, 0, 0, 10, 10, src.dc, 5, 5, SRCCOPY);
  EXPECT_EQ(dst.at(1, 2), 0xFFFFFFu);
  EXPECT_EQ(dst.at(4, 4), 0x00FF00u);
  EXPECT_EQ(dst.inked().size(), 2u);  // no source beyond (9, 9): nothing written there
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x) SetPixel(c.dc, x, 0, x);
  // Copying in place from left to right would read columns already overwritten and repeat 0 and 1;
  // the source has to be taken as it was before the call.
  BitBlt(c.dc, 2, 0, 8, 1, c.dc, 0, 0, SRCCOPY);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(c.at(x, 0), static_cast<COLORREF>(x - 2));
}

TEST(StretchBlt, DoublesAndMirrors) {
  Canvas src(2, 1);
  SetPixel(src.dc, 0, 0, 0x0000FF);
  SetPixel(src.dc, 1, 0, 0x00FF00);
  Canvas dst(4, 2);
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 1), 0x0000FFu);
  EXPECT_EQ(dst.at(1, 0), 0x0000FFu);
  EXPECT_EQ(dst.at(2, 1), 0x00FF00u);
  // A negative width runs leftwards from x = 3, so source column 0 ends at the right and column 1
  // at the left.
  StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 0x00FF00u);
  EXPECT_EQ(dst.at(3, 0), 0x0000FFu);
}

// Extents reaching far past the bitmap, as a metafile record may give them: only the part on the
// bitmap is worked out, and all of it is written.
TEST(StretchBlt, ExtentsFarPastTheBitmapWriteTheWholeBitmap) {
  Canvas src(1, 1, 0x0000FF);
  Canvas dst(8, 4);
  // The span ends at -2000000000 + 2100000000 = 100000000, so it covers all 8 columns.
  ASSERT_TRUE(StretchBlt(dst.dc, -2000000000, 0, 2100000000, 4, src.dc, 0, 0, 1, 1, SRCCOPY));
  ASSERT_TRUE(BitBlt(dst.dc, 0, -2000000000, 4, 2100000000, 0, 0, 0, WHITENESS));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.at(x, y), x < 4 ? 0xFFFFFFu : 0x0000FFu) << x << "," << y;
}

TEST(PatBlt, PatternBrushTilesFromTheOrigin) {
  uint32_t tile[] = {0xFFFFFF, 0, 0, 0xFFFFFF};
  HBITMAP bits = CreateBitmap(2, 2, 1, 32, tile);
  HBRUSH b = CreatePatternBrush(bits);
  Canvas c(4, 4);
  SelectObject(c.dc, b);
  // The 2 x 2 checkerboard repeats, so (3, 3) shows tile pixel (1, 1), which is white.
  PatBlt(c.dc, 0, 0, 4, 4, PATCOPY);
  EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(c.at(1, 0), 0u);
  EXPECT_EQ(c.at(3, 3), 0xFFFFFFu);
  PatBlt(c.dc, 0, 0, 4, 4, DSTINVERT);
  EXPECT_EQ(c.at(0, 0), 0u);
  // The canvas outlives the deletes below, so its DC has to let go of the pattern brush first.
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  DeleteObject(bits);
}

}  // namespace
