/*
 * Draws on a small test canvas through CDC and checks both the answers and the pixels. Each test
 * attaches the canvas's context and detaches it before the end, because the canvas keeps the
 * handle. Objects selected into a context are replaced by the earlier ones before they are
 * destroyed.
 */
#include "platform/mfc/dc.h"

#include <gtest/gtest.h>

#include "platform/mfc/temp_map.h"
#include <cstdio>

#include "testing/canvas.h"

namespace {

TEST(CDC, SelectionsAnswerThePreviousObjectOfTheirKind) {
  testkit::Canvas canvas(20, 20);
  CDC dc;
  dc.Attach(canvas.hdc());
  CPen red(PS_SOLID, 1, RGB(255, 0, 0)), blue(PS_SOLID, 1, RGB(0, 0, 255));
  CPen* stock = dc.SelectObject(&red);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->m_hObject, GetStockObject(BLACK_PEN));
  EXPECT_EQ(dc.SelectObject(&blue), &red) << "an object holding the handle answers itself";
  size_t temps = mfc::TempCount();
  // The inner call selects red and answers blue; the outer call then selects blue again, so each
  // pass ends as it began.
  for (int i = 0; i < 100; ++i) dc.SelectObject(dc.SelectObject(&red));
  EXPECT_EQ(mfc::TempCount(), temps) << "selecting held objects makes no temporaries";
  dc.SelectObject(stock);
  CBrush brush(RGB(0, 255, 0));
  dc.SelectObject(&brush);
  EXPECT_EQ(dc.GetCurrentBrush()->m_hObject, brush.m_hObject);
  // Puts a stock brush in place of the local one, which is then no longer selected when it is
  // destroyed.
  dc.SelectStockObject(WHITE_BRUSH);
  EXPECT_EQ(dc.Detach(), canvas.hdc());
  AfxDeleteTempMaps();
  EXPECT_EQ(GetObjectType(canvas.hdc()), OBJ_MEMDC) << "a detached DC lives on";
}

TEST(CDC, LinesFillsAndBlitsReachTheContext) {
  testkit::Canvas canvas(20, 20);
  CDC dc;
  dc.Attach(canvas.hdc());
  CPen white(PS_SOLID, 0, RGB(255, 255, 255));
  CPen* old = dc.SelectObject(&white);
  EXPECT_EQ(dc.MoveTo(2, 3), CPoint(0, 0));
  EXPECT_TRUE(dc.LineTo(6, 3));
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(6, 3));
  dc.SelectObject(old);
  // A line leaves out its end point, so going from x 2 to 6 inks 2, 3, 4 and 5.
  EXPECT_EQ(canvas.inked().size(), 4u);
  CRect r(10, 10, 13, 12);
  dc.FillSolidRect(&r, RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(12, 11), RGB(0, 0, 255));
  // The right edge is outside the fill: a rectangle from 10 to 13 covers columns 10 to 12.
  EXPECT_EQ(dc.GetPixel(13, 11), 0u);

  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 3, 2));
  CBitmap* first = memory.SelectObject(&bitmap);
  memory.BitBlt(0, 0, 3, 2, &dc, 10, 10, SRCCOPY);
  // Pixel (2, 1) was copied from (10 + 2, 10 + 1), inside the blue fill.
  EXPECT_EQ(memory.GetPixel(2, 1), RGB(0, 0, 255));
  memory.SelectObject(first);
  HDC memoryHandle = memory.m_hDC;
  memory.DeleteDC();
  EXPECT_EQ(GetObjectType(memoryHandle), 0u);
  dc.Detach();
}

struct CountingDC : CDC {
  int calls = 0;
  BOOL TextOutA(int x, int y, LPCSTR text, int length) override {
    ++calls;
    return CDC::TextOutA(x, y, text, length);
  }
};

TEST(CDC, TextOutIsVirtualAndTheExtentComesFromTheSelectedFont) {
  testkit::Canvas canvas(40, 20);
  CountingDC counting;
  // The calls go through the base type, so the counter moves only if TextOutA is dispatched
  // virtually.
  CDC& dc = counting;
  dc.Attach(canvas.hdc());
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 7;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  // Two characters of width 7 give 14; the height is the 16 asked for.
  EXPECT_EQ(dc.GetTextExtent("ab", 2), CSize(14, 16));
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  EXPECT_TRUE(dc.TextOutA(0, 0, "ab", 2));
  EXPECT_EQ(counting.calls, 1);
  EXPECT_FALSE(canvas.inked().empty());
  dc.SelectObject(old);
  dc.Detach();
}

}  // namespace
