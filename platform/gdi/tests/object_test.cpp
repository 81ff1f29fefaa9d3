// Device contexts and the objects selected into them.
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

// Large pixel stores are used again for later bitmaps: those start all black as any new one.
TEST(CreateBitmap, ALaterBitmapStartsBlackWhereAnEarlierOneWasPainted) {
  const struct {
    // 90000, 62500 and 60000 pixels after one of 90000: the same size and two smaller ones, which
    // might be given the larger store.
    int width, height;
  } later[] = {{300, 300}, {250, 250}, {300, 200}};
  for (const auto& k : later) {
    HBITMAP earlier = CreateBitmap(300, 300, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, earlier);
    RECT all{0, 0, 300, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bitmap has to leave the DC first; deleted while selected it would live on and its pixels
    // would not be free for the next one.
    SelectObject(dc, old);
    DeleteObject(earlier);
    HBITMAP fresh = CreateBitmap(k.width, k.height, 1, 32, nullptr);
    int w = 0, h = 0;
    const uint32_t* p = BitmapPixels(fresh, &w, &h);
    // count walks the pointer, so a null one has to end the test here.
    ASSERT_TRUE(p);
    EXPECT_EQ(std::count(p, p + w * h, 0u), w * h) << k.width << "x" << k.height;
    DeleteObject(fresh);
    DeleteDC(dc);
  }
}

TEST(SelectObject, ReturnsThePreviousObjectOfItsKind) {
  HDC dc = CreateCompatibleDC(0);
  HPEN a = CreatePen(PS_SOLID, 0, 0xFF), b = CreatePen(PS_DOT, 0, 0xFF00);
  EXPECT_EQ(SelectObject(dc, a), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), b);
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
  // Handle 0 selects nothing and gives 0, which callers can tell from a previous object's handle.
  EXPECT_EQ(SelectObject(dc, 0), 0u);
  // Takes b out of the DC before it is deleted; a left when b was selected.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(CompatibleDC, StartsWithAOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(0);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // The new bitmap has 32 bits a pixel although the DC holds a 1-bit one: 30 pixels x 4 bytes make
  // the 120 bytes of a row.
  HBITMAP big = CreateCompatibleBitmap(dc, 30, 20);
  GetObjectA(big, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 30);
  EXPECT_EQ(bm.bmHeight, 20);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidthBytes, 120);
  DeleteObject(big);
  DeleteDC(dc);
}

TEST(CompatibleDC, ABitmapIsSelectedIntoOneDCAtATime) {
  HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
  HBITMAP bm = CreateCompatibleBitmap(a, 4, 4);
  HGDIOBJ old = SelectObject(a, bm);
  EXPECT_NE(old, 0u);
  // Refused with 0 while a holds the bitmap; once a has its old one back, b can take it.
  EXPECT_EQ(SelectObject(b, bm), 0u);
  SelectObject(a, old);
  EXPECT_NE(SelectObject(b, bm), 0u);
  // b still holds the bitmap, so the DCs go before it.
  DeleteDC(b);
  DeleteDC(a);
  DeleteObject(bm);
}

// A pen deleted while selected stays usable until the DC lets it go; its handle is gone at once.
TEST(DeleteObject, WhileSelectedTheObjectLivesUntilDeselected) {
  Canvas c(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 0, 0xFFFFFF);
  HGDIOBJ old = SelectObject(c.dc, pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 5, 0);
  // The line covers columns 0 to 4, so this last pixel proves the pen drew after its handle was
  // gone.
  EXPECT_EQ(c.at(4, 0), 0xFFFFFFu);
  SelectObject(c.dc, old);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects are never deleted
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST(Attributes, SettersReturnThePreviousValue) {
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetTextColor(dc, 0xFF), 0u);
  EXPECT_EQ(SetBkColor(dc, 0), 0xFFFFFFu);
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(SetTextAlign(dc, TA_CENTER | TA_BOTTOM), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetTextAlign(dc), TA_CENTER | TA_BOTTOM);
  DeleteDC(dc);
  // 0 is the failure answer: OPAQUE and TRANSPARENT are both other than 0, so it cannot be a
  // previous mode.
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
}

TEST(GetObject, GivesBackTheDescriptions) {
  LOGPEN lp;
  HPEN pen = CreatePen(PS_DASH, 3, 0x123456);
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, 0x123456u);
  LOGBRUSH lb;
  HBRUSH brush = CreateHatchBrush(HS_CROSS, 0xFF);
  GetObjectA(brush, sizeof lb, &lb);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG>(HS_CROSS));
  // 4 bytes cannot hold a LOGBRUSH, so no bytes are reported.
  EXPECT_EQ(GetObjectA(brush, 4, &lb), 0);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GetDC, DesktopHasAScreenAndWindowsNeedTheWindowLayer) {
  HDC screen = GetDC(0);
  RECT box;
  GetClipBox(screen, &box);
  EXPECT_EQ(box.right, 1024);
  EXPECT_EQ(box.bottom, 768);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(GetDC(12345), 0u);
}

}  // namespace
