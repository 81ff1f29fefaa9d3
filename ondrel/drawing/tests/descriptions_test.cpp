/*
 * Checks the generated pen, brush and font descriptions field by field. Fonts are compared with a
 * table holding one entry per face index, and an index outside it must give null. Each description
 * belongs to the caller, so a unique_ptr frees it.
 */
#include "ondrel/drawing/descriptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ondrel {
namespace {

// The pen takes style, width, colour; the brush takes colour, style, hatch. Unequal values make
// swapped arguments visible.
TEST(Descriptions, PenAndBrushTakeTheirValuesInTheirOwnOrder) {
  std::unique_ptr<LOGPEN> pen(GenPenDesc(PS_DOT, 3, 0x123456));
  EXPECT_EQ(pen->lopnStyle, PS_DOT);
  EXPECT_EQ(pen->lopnWidth.x, 3);
  EXPECT_EQ(pen->lopnColor, 0x123456u);
  std::unique_ptr<LOGBRUSH> brush(GenBrushDesc(0x654321, BS_HATCHED, HS_CROSS));
  EXPECT_EQ(brush->lbColor, 0x654321u);
  EXPECT_EQ(brush->lbStyle, BS_HATCHED);
  EXPECT_EQ(brush->lbHatch, HS_CROSS);
}

TEST(Descriptions, EveryFaceOfTheTableAndNoneOutsideIt) {
  // Names repeat with other attributes, as Courier does at 0, 8 and 13, so only the index
  // identifies a template.
  struct Face {
    const char* name;
    LONG weight;
    BYTE charSet, pitch;
  } table[kFontFaces] = {
      {"Courier", 400, 0, 0},  {"Helv", 400, 255, 0},   {"Modern", 400, 0, 0},        {"Roman", 400, 0, 0},
      {"Script", 400, 0, 0},   {"MS Sans Serif", 400, 0, 0}, {"System", 400, 0, 0},   {"Tms Rmn", 400, 0, 0},
      {"Courier", 0, 255, 48}, {"Modern", 0, 255, 48},  {"Roman", 0, 255, 48},        {"Script", 0, 255, 32},
      {"System", 0, 255, 32},  {"Courier", 700, 0, 0},
  };
  for (int face = 0; face < kFontFaces; ++face) {
    SCOPED_TRACE(face);
    // Four different numbers, so a mix-up of width, height, escapement and orientation would show.
    std::unique_ptr<LOGFONTA> d(GenFontDesc(face, 4, 12, 900, 450));
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string(d->lfFaceName), table[face].name);
    EXPECT_EQ(d->lfWeight, table[face].weight);
    EXPECT_EQ(d->lfCharSet, table[face].charSet);
    EXPECT_EQ(d->lfPitchAndFamily, table[face].pitch);
    EXPECT_EQ(d->lfWidth, 4);
    EXPECT_EQ(d->lfHeight, 12);
    EXPECT_EQ(d->lfEscapement, 900);
    EXPECT_EQ(d->lfOrientation, 450);
    // These fields are unsigned bytes, so their sum is 0 only when each one is 0.
    EXPECT_EQ(d->lfItalic + d->lfUnderline + d->lfStrikeOut + d->lfOutPrecision + d->lfClipPrecision + d->lfQuality, 0);
  }
  EXPECT_EQ(GenFontDesc(-1, 4, 12, 0, 0), nullptr);
  EXPECT_EQ(GenFontDesc(kFontFaces, 4, 12, 0, 0), nullptr);
  EXPECT_EQ(FontFaceTemplate(14), nullptr);
}

}  // namespace
}  // namespace ondrel
