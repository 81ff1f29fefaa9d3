// Text: the fixed test face lands on known pixels; installed faces stand in for the system's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testing/canvas.h"
#include "testing/scratch_folder.h"

namespace {

using testkit::Canvas;

HFONT makeFont(const char* face, LONG height, LONG width = 0, LONG escapement = 0, LONG weight = FW_NORMAL) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

struct FontIn {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  FontIn(HDC d, HFONT f) : dc(d), font(f) { old = SelectObject(d, f); }
  ~FontIn() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

TEST(TestFace, MetricsAndExtentsAreFixed) {
  Canvas c(10, 10);
  FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8));
  SIZE s;
  ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "abc d", 5, &s));
  EXPECT_EQ(s.cx, 40);
  EXPECT_EQ(s.cy, 16);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  char name[40];
  GetTextFaceA(c.dc, sizeof name, name);
  EXPECT_STREQ(name, kFixedTestFace);
}

// A description may ask for any size: past 4096 pixels the font is made 4096 high or wide.
TEST(TestFace, SizesPastTheLargestAreTakenAsIt) {
  Canvas c(10, 10);
  struct Case {
    LONG height, width;
  } cases[] = {{INT32_MIN, 0}, {2000000000, 2000000000}, {-5000, 9000}};
  for (const Case& k : cases) {
    FontIn f(c.dc, makeFont(kFixedTestFace, k.height, k.width));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 4096) << k.height;
    SIZE s;
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "ab", 2, &s));
    EXPECT_EQ(s.cx, 2 * (k.width ? 4096 : 2048)) << k.width;
  }
  FontIn f(c.dc, makeFont("Courier New", 2000000000));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 4096, 1);
}

// Cell of 8 x 16: ink from column 1 to 6 and from row 1 to the row above the baseline (11).
TEST(TestFace, GlyphsLandOnTheExpectedPixels) {
  Canvas c(40, 40);
  FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8));
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, 0xFFFFFF);
  TextOutA(c.dc, 5, 3, "A B", 3);
  std::set<std::pair<int, int>> expected;
  for (int cell : {0, 2})
    for (int y = 1; y <= 11; ++y)
      for (int x = 1; x <= 6; ++x) expected.insert({5 + cell * 8 + x, 3 + y});
  EXPECT_EQ(c.inked(), expected);
}

TEST(TestFace, AlignmentMovesTheReferencePoint) {
  struct Case {
    UINT align;
    int left, top;  // where the ink of "X" (at 20, 20) starts
  } cases[] = {{TA_LEFT | TA_TOP, 21, 21},       {TA_RIGHT | TA_TOP, 13, 21},    {TA_CENTER | TA_TOP, 17, 21},
               {TA_LEFT | TA_BOTTOM, 21, 5},     {TA_LEFT | TA_BASELINE, 21, 9}};
  for (const auto& k : cases) {
    Canvas c(40, 40);
    FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8));
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, 0xFFFFFF);
    SetTextAlign(c.dc, k.align);
    TextOutA(c.dc, 20, 20, "X", 1);
    auto ink = c.inked();
    ASSERT_EQ(ink.size(), 66u) << k.align;
    EXPECT_TRUE(ink.count({k.left, k.top})) << k.align;
    EXPECT_TRUE(ink.count({k.left + 5, k.top + 10})) << k.align;
  }
}

TEST(TestFace, OpaqueModeFillsTheCellsWithTheBackgroundColour) {
  Canvas c(40, 40);
  FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8));
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, 0x0000FF);
  SetTextColor(c.dc, 0xFFFFFF);
  TextOutA(c.dc, 2, 2, "ab", 2);
  EXPECT_EQ(c.inked().size(), 16u * 16u);
  EXPECT_EQ(c.at(2, 2), 0x0000FFu);
  EXPECT_EQ(c.at(3, 3), 0xFFFFFFu);
  EXPECT_EQ(c.at(17, 17), 0x0000FFu);
  EXPECT_EQ(c.at(18, 18), 0u);
}

// Escapement 900 turns the text a quarter counter-clockwise: it runs upwards from the reference
// point and the cell's top faces left.
TEST(TestFace, EscapementTurnsTheText) {
  Canvas c(40, 40);
  FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8, 900));
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, 0xFFFFFF);
  TextOutA(c.dc, 10, 30, "X", 1);
  std::set<std::pair<int, int>> expected;
  for (int tx = 1; tx <= 6; ++tx)
    for (int ty = 1; ty <= 11; ++ty) expected.insert({10 + ty, 30 - tx - 1});
  EXPECT_EQ(c.inked(), expected);
}

TEST(TestFace, UpdateCurrentPositionAdvancesAlongTheBaseline) {
  Canvas c(60, 20);
  FontIn f(c.dc, makeFont(kFixedTestFace, 16, 8));
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 3, 0, nullptr);
  TextOutA(c.dc, 0, 0, "abc", 3);
  POINT p;
  GetCurrentPositionEx(c.dc, &p);
  EXPECT_EQ(p.x, 27);
}

TEST(InstalledFaces, SystemNamesMapToLiberationFamilies) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {{"Courier", "Liberation Mono"}, {"Helv", "Liberation Sans"},  {"MS Sans Serif", "Liberation Sans"},
               {"Tms Rmn", "Liberation Serif"}, {"Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"}};
  Canvas c(4, 4);
  for (const auto& k : cases) {
    FontIn f(c.dc, makeFont(k.face, -12));
    char name[64];
    GetTextFaceA(c.dc, sizeof name, name);
    EXPECT_STREQ(name, k.family) << k.face;
  }
}

// A cell height (positive) gives that height; a character height (negative) gives that em and a
// taller cell. Liberation Mono, like the face it stands in for, advances 0.6 em per character.
// Fonts of one description share their face: the later one draws as the first did, and goes on
// drawing after the first is deleted.
TEST(InstalledFaces, AFontOfTheSameDescriptionOutlivesTheFirst) {
  const char* text = "Full Data\tPCA";
  Canvas first(120, 30, 0xFFFFFF), later(120, 30, 0xFFFFFF);
  HFONT a = makeFont("MS Sans Serif", -11), b = makeFont("MS Sans Serif", -11);
  HGDIOBJ old = SelectObject(first.dc, a);
  TextOutA(first.dc, 2, 4, text, 9);
  SelectObject(first.dc, old);
  DeleteObject(a);
  old = SelectObject(later.dc, b);
  TextOutA(later.dc, 2, 4, text, 9);
  SelectObject(later.dc, old);
  DeleteObject(b);
  EXPECT_FALSE(first.inked(0xFFFFFF).empty());
  EXPECT_EQ(first.pixels(), later.pixels());
}

TEST(InstalledFaces, HeightsFollowTheirSign) {
  Canvas c(4, 4);
  {
    FontIn f(c.dc, makeFont("Courier New", 20));
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
  }
  FontIn f(c.dc, makeFont("Courier New", -20));
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  EXPECT_GT(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  SIZE s;
  GetTextExtentPoint32A(c.dc, "0123456789", 10, &s);
  EXPECT_EQ(s.cx, 120);
}

TEST(InstalledFaces, TextIsVisibleInAPng) {
  Canvas c(220, 60, 0xFFFFFF);
  FontIn f(c.dc, makeFont("Arial", -28, 0, 0, FW_BOLD));
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(0, 0, 0xC0));
  TextOutA(c.dc, 10, 10, "Grafon 42", 9);
  testkit::ScratchFolder folder("gdi_text");
  std::string path = folder.File("text.png");
  ASSERT_TRUE(WriteBitmapPng(c.bitmap, path.c_str()));
  // The file is a PNG of the pixels checked below.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char sig[8];
  ASSERT_EQ(std::fread(sig, 1, 8, file), 8u);
  std::fclose(file);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  size_t dark = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 220; ++x) {
      COLORREF p = c.at(x, y);
      if (GetBValue(p) > 0x80 && GetRValue(p) < 0x60) (x < 10 || y < 8 ? outside : dark)++;
    }
  EXPECT_GT(dark, 300u);
  EXPECT_EQ(outside, 0u);
}

}  // namespace
