/*
 * Draws a small text box on a plain canvas and compares pixels to check its place, its colours and
 * what hiding brings back. The fixture prepares the text, font, colours and position, so a test
 * only has to show or hide the box. Whether Show was told to save decides whether Hide has
 * anything to restore.
 */
#include "ondrel/views/comp_rect.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/canvas.h"

namespace ondrel {
namespace {

constexpr COLORREF kBack = 0x0000FF, kText = 0xFFFFFF, kCanvas = 0x123456;

LOGFONTA* cellFont() {
  auto* lf = new LOGFONTA{};
  lf->lfHeight = 16;
  lf->lfWidth = 7;
  std::snprintf(lf->lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  return lf;
}

class CompRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.SetText("ab");
    box.SetFont(cellFont());
    box.SetTextColor(kText);
    box.SetBackgroundColor(kBack);
    box.SetPosition(MvPoint(100, 50));
  }
  // The canvas is declared before the DC that wraps its handle, so it is built first and destroyed
  // last.
  testkit::Canvas canvas{200, 100, kCanvas};
  MvDC dc{canvas.hdc(), true, DC_DEFAULT};
  CompRect box;
};

TEST_F(CompRectTest, TheBoxEndsBeforeItsPositionAndHoldsTheText) {
  auto before = canvas.pixels();
  HGDIOBJ font = GetCurrentObject(canvas.hdc(), OBJ_FONT);
  box.Show(dc, true);
  EXPECT_TRUE(box.IsShown());
  // Both edges are inclusive and end one pixel short of the position (100, 50), which makes the
  // box 16 by 17 pixels.
  EXPECT_EQ(box.GetRect(), MvRect(84, 33, 99, 49));
  int text = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      COLORREF c = canvas.at(x, y);
      bool in = x >= 84 && x <= 99 && y >= 33 && y <= 49;
      if (!in) {
        EXPECT_EQ(c, kCanvas) << x << "," << y;
        continue;
      }
      EXPECT_TRUE(c == kBack || c == kText) << x << "," << y;
      text += c == kText;
    }
  EXPECT_GT(text, 0) << "the text is inked inside";
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_FONT), font) << "the DC's font is put back";
  EXPECT_EQ(GetBkMode(canvas.hdc()), OPAQUE);
  box.Hide(dc);
  EXPECT_FALSE(box.IsShown());
  EXPECT_EQ(canvas.pixels(), before) << "hiding restores bit for bit";
}

TEST_F(CompRectTest, HidingABoxNeverSavedChangesNothing) {
  // With false the pixels underneath are not saved, so the following Hide must leave the drawn box
  // in place.
  box.Show(dc, false);
  auto drawn = canvas.pixels();
  EXPECT_EQ(canvas.at(84, 33), kBack);
  box.Hide(dc);
  EXPECT_EQ(canvas.pixels(), drawn);
  // This Show saves the box drawn above, not the bare canvas.
  box.Show(dc, true);
  box.Hide(dc);
  auto hidden = canvas.pixels();
  box.Hide(dc);
  EXPECT_EQ(canvas.pixels(), hidden) << "a second Hide finds nothing saved";
}

TEST_F(CompRectTest, WithoutTextNothingIsDrawn) {
  auto before = canvas.pixels();
  box.Invalidate();
  EXPECT_EQ(box.GetText(), nullptr);
  // The cast picks the MvName overload, since a bare nullptr would also suit a character pointer.
  box.SetText(static_cast<MvName*>(nullptr));
  box.Show(dc, true);
  EXPECT_EQ(canvas.pixels(), before);
  EXPECT_FALSE(box.IsShown());
  box.SetText("x");
  EXPECT_STREQ(box.GetTextString(), "x");
}

}  // namespace
}  // namespace ondrel
