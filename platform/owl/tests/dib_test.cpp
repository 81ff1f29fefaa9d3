/*
 * Checks how TDib reads a bitmap resource of a module and swaps its button colours for the
 * system's. The fixture registers a strip of five pixels, one for each of the four mapped colours
 * and one that must stay as it is. A test sets the system colours first, then builds the dib, maps
 * it and reads the pixels back. System colours are shared by the whole process, so they are put
 * back after each test.
 */
#include "platform/owl/dib.h"

#include <gtest/gtest.h>

#include "platform/user/sys_color.h"

namespace {

constexpr HINSTANCE kModule = 0x4712;

class DibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Face, text, shadow, highlight, and one colour that is none of them (0x00RRGGBB pixels).
    const uint32_t pixels[] = {0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF, 0x123456};
    ASSERT_TRUE(RegisterBitmapResource(kModule, "GLYPH", 5, 1, pixels));
  }
  void TearDown() override { SetSysColors(4, kIndices, kClassic); }
  static constexpr int kIndices[4] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  // These equal the first four pixels of the strip. Red, green and blue are the same in each of
  // them, so the byte order of pixel and COLORREF does not matter here.
  static constexpr COLORREF kClassic[4] = {0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF};
};

TEST_F(DibTest, ComesFromTheModuleByNameOrIsNotOK) {
  TDib dib(kModule, "GLYPH");
  ASSERT_TRUE(dib.IsOK());
  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 1);
  // The pixel holds red in its high byte and a COLORREF holds it in the low one, so 0x123456 comes
  // back as 0x563412.
  EXPECT_EQ(dib.GetColor(4, 0), RGB(0x12, 0x34, 0x56));
  // With a width of 5 the last column is 4; one further gives CLR_INVALID.
  EXPECT_EQ(dib.GetColor(5, 0), CLR_INVALID);
  EXPECT_FALSE(TDib(kModule, "OTHER").IsOK());
  EXPECT_FALSE(TDib(kModule + 1, "GLYPH").IsOK());
}

TEST_F(DibTest, MapsTheFourButtonColoursEachPixelOnce) {
  // Each replacement is another fixed colour: mapping in passes would carry face on to text.
  const COLORREF chained[4] = {0x000000, 0x808080, 0xFFFFFF, RGB(1, 2, 3)};
  SetSysColors(4, kIndices, chained);
  TDib dib(kModule, "GLYPH");
  dib.MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dib.GetColor(i, 0), chained[i]) << i;
  EXPECT_EQ(dib.GetColor(4, 0), RGB(0x12, 0x34, 0x56));
}

TEST_F(DibTest, MapsOnlyTheColoursAskedForAndFaceToAGivenBackground) {
  const COLORREF other[4] = {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(100, 110, 120)};
  SetSysColors(4, kIndices, other);
  TDib dib(kModule, "GLYPH");
  const COLORREF background = RGB(200, 0, 0);
  // The background stands in for other[0] on the face pixel. Text and highlight were not asked
  // for, so they keep their pixel values although the system colours have changed.
  dib.MapUIColors(TDib::MapFace | TDib::MapShadow, &background);
  EXPECT_EQ(dib.GetColor(0, 0), background);
  EXPECT_EQ(dib.GetColor(1, 0), 0x000000u);
  EXPECT_EQ(dib.GetColor(2, 0), other[2]);
  EXPECT_EQ(dib.GetColor(3, 0), 0xFFFFFFu);
}

}  // namespace
