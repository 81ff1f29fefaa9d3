/*
 * Changes a bitmap's row count within the store it was created with, and checks what survives.
 * numbered builds a bitmap whose values tell the rows apart; pixelsOf copies them out along with
 * the current size. The first test shrinks six rows to three, grows back to five, then asks for
 * one more than the store has. The second goes through the refusals: held by a DC, outside memory,
 * monochrome, zero rows and a null handle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Pixel (x, y) of a w-wide bitmap holds y * 100 + x + 1, so a row out of place shows.
HBITMAP numbered(int w, int h) {
  std::vector<uint32_t> bits;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits.push_back(static_cast<uint32_t>(y * 100 + x + 1));
  return CreateBitmap(w, h, 1, 32, bits.data());
}

// The result is a copy, so a later resize does not disturb it; without pixels it is empty.
std::vector<uint32_t> pixelsOf(HBITMAP b, int* w, int* h) {
  uint32_t* p = BitmapPixels(b, w, h);
  return p ? std::vector<uint32_t>(p, p + static_cast<size_t>(*w) * *h) : std::vector<uint32_t>{};
}

TEST(BitmapRows, FewerAndMoreRowsWithinTheStoreKeepTheRowsLeftAndBlackenTheNewOnes) {
  HBITMAP b = numbered(4, 6);
  int w = 0, h = 0;
  ASSERT_TRUE(ResizeBitmapRows(b, 3));
  std::vector<uint32_t> p = pixelsOf(b, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p[y * 4 + x], static_cast<uint32_t>(y * 100 + x + 1)) << x << "," << y;

  ASSERT_TRUE(ResizeBitmapRows(b, 5));
  p = pixelsOf(b, &w, &h);
  EXPECT_EQ(h, 5);
  // Row 2, column 3 was numbered 2 * 100 + 3 + 1 = 204.
  EXPECT_EQ(p[2 * 4 + 3], 204u) << "a kept row";
  for (int i = 3 * 4; i < 5 * 4; ++i) EXPECT_EQ(p[i], 0u) << "new rows are black, not the rows once shed";

  EXPECT_FALSE(ResizeBitmapRows(b, 7)) << "more rows than the store ever held";
  pixelsOf(b, &w, &h);
  EXPECT_EQ(h, 5);
  DeleteObject(b);
}

TEST(BitmapRows, RefusedWhereTheStoreIsNotTheBitmapsOwnOrADcHoldsIt) {
  HBITMAP held = numbered(3, 3);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, held);
  EXPECT_FALSE(ResizeBitmapRows(held, 2)) << "a DC drawing on it would reach past its rows";
  SelectObject(dc, old);
  EXPECT_TRUE(ResizeBitmapRows(held, 2)) << "once let go";
  DeleteDC(dc);

  std::vector<uint32_t> outside(9);
  HBITMAP onMemory = CreateBitmapOnMemory(3, 3, BitmapMemory{outside.data(), nullptr, nullptr, nullptr});
  EXPECT_FALSE(ResizeBitmapRows(onMemory, 2));
  HBITMAP mono = CreateBitmap(3, 3, 1, 1, nullptr);
  EXPECT_FALSE(ResizeBitmapRows(mono, 2));
  // By now held is out of the DC and owns its store, so the zero row count alone causes the
  // refusal.
  EXPECT_FALSE(ResizeBitmapRows(held, 0));
  EXPECT_FALSE(ResizeBitmapRows(0, 2));
  for (HBITMAP b : {held, onMemory, mono}) DeleteObject(b);
}

}  // namespace
