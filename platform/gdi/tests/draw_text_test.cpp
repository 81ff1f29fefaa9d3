// Laid-out text with the fixed test face: cells 8 x 16, ink from column 1 to 6 of a cell.
#include <gtest/gtest.h>

#include <cstring>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    old = SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, 0x000000);
    SetBkMode(canvas.dc, TRANSPARENT);
  }
  void TearDown() override {
    SelectObject(canvas.dc, old);
    DeleteObject(font);
  }
  // The leftmost and rightmost inked columns and the topmost row.
  RECT inkBox() {
    RECT box{1000, 1000, -1, -1};
    for (const auto& p : canvas.inked(0xFFFFFF)) {
      box.left = std::min<LONG>(box.left, p.first);
      box.right = std::max<LONG>(box.right, p.first);
      box.top = std::min<LONG>(box.top, p.second);
    }
    return box;
  }
  Canvas canvas{100, 40, 0xFFFFFF};
  HFONT font = 0;
  HGDIOBJ old = 0;
};

struct AlignCase {
  UINT format;
  int firstInkColumn, topRow;
};

TEST_F(DrawTextTest, AlignmentPlacesTheTextInTheRectangle) {
  // "ab" is 16 wide and 16 high in a 100 x 40 rectangle.
  const AlignCase cases[] = {{DT_LEFT | DT_SINGLELINE, 1, 1},
                             {DT_CENTER | DT_SINGLELINE, 42 + 1, 1},
                             {DT_RIGHT | DT_SINGLELINE, 84 + 1, 1},
                             {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 42 + 1, 12 + 1}};
  for (const AlignCase& c : cases) {
    canvas.clear(0xFFFFFF);
    RECT r{0, 0, 100, 40};
    EXPECT_EQ(DrawText(canvas.dc, "ab", -1, &r, c.format), 16);
    RECT ink = inkBox();
    EXPECT_EQ(ink.left, c.firstInkColumn) << c.format;
    EXPECT_EQ(ink.top, c.topRow) << c.format;
  }
}

TEST_F(DrawTextTest, PrefixesAreDroppedAndCalcRectMeasuresLines) {
  RECT r{5, 5, 6, 6};
  EXPECT_EQ(DrawText(canvas.dc, "&Open\nA&&B", -1, &r, DT_CALCRECT), 32);
  EXPECT_EQ(r.right, 5 + 4 * 8);  // "Open", and "A&B" is shorter
  EXPECT_EQ(r.bottom, 5 + 32);
  EXPECT_TRUE(canvas.inked(0xFFFFFF).empty());
  RECT one{0, 0, 100, 40};
  DrawText(canvas.dc, "&Open", -1, &one, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  EXPECT_EQ(one.right, 5 * 8);
}

}  // namespace
