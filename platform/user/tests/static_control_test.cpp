/*
 * Tests the static text control by its messages and its pixels. A fixed-cell font makes each
 * character a known 4 x 8 cell, so line breaks, alignment and mnemonic marks can be checked by
 * asking whether a given cell is inked. Make creates a control and notes it for clean-up, Pixel
 * sets the font, paints and reads one point, and Inked turns a column and line into such a point.
 * The remaining tests cover text and font messages, colours, refused types and the etched frame.
 */
#include "platform/user/static_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/sys_color.h"

namespace {

// The fixed test face gives every character a 4-pixel cell inked in its columns 1 and 2, on
// rows 1 to 5 below the line's top; lines are 8 pixels apart. A 40-pixel control holds ten.
constexpr COLORREF kFace = RGB(192, 192, 192);

class StaticControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStaticControlClass();
    LOGFONTA lf{};
    lf.lfHeight = 8;
    lf.lfWidth = 4;
    std::strcpy(lf.lfFaceName, kFixedTestFace);
    font = CreateFontIndirectA(&lf);
  }
  void TearDown() override {
    // The controls go first, since they still hold the font that is deleted after them.
    for (HWND w : made) DestroyWindow(w);
    DeleteObject(font);
  }
  HWND Make(DWORD style, const char* text, int width = 40, int height = 24) {
    HWND w = CreateWindowEx(0, kStaticClassName, text, WS_VISIBLE | style, 0, 0, width, height, 0, 0, 0, nullptr);
    // A refused creation gives 0 and is not noted, so TearDown only destroys windows that were
    // really made.
    if (w) made.push_back(w);
    return w;
  }
  // Paints the control and reads one pixel of it.
  COLORREF Pixel(HWND w, int x, int y) {
    // The font is set with the redraw flag on each read, so UpdateWindow has something to paint at
    // once and the result does not depend on an earlier paint.
    SendMessage(w, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    UpdateWindow(w);
    HDC dc = GetWindowDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  // The cell of character column, on text line (both from 0), inked or not.
  bool Inked(HWND w, int column, int line) { return Pixel(w, column * 4 + 1, line * 8 + 3) != kFace; }

  HFONT font = 0;
  std::vector<HWND> made;
};

TEST_F(StaticControlTest, TextGoesInAndComesBackCutToTheBuffer) {
  HWND w = Make(SS_LEFT, "first");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("replaced text")));
  char buffer[32] = {};
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 13);
  EXPECT_STREQ(buffer, "replaced text");
  char small[5];
  // The size counts the closing null but the result does not: a buffer of 5 takes 4 characters,
  // and a size of 0 takes none.
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 4);
  EXPECT_STREQ(small, "repl");
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(static_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), 0u);
  SendMessage(w, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(static_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), font);
}

TEST_F(StaticControlTest, LinesBreakToFitTheWidth) {
  struct Probe {
    int column, line;
    bool inked;
  };
  const struct Case {
    const char* what;
    DWORD style;
    const char* text;
    std::vector<Probe> probes;
  } cases[] = {
      {"at the last blank that fits", SS_LEFT, "aaaa bbbb cccc",
       {{0, 0, true}, {8, 0, true}, {9, 0, false}, {0, 1, true}, {3, 1, true}, {4, 1, false}}},
      {"a word wider than the line, between characters", SS_LEFT, "abcdefghijklmn",
       {{9, 0, true}, {0, 1, true}, {3, 1, true}, {4, 1, false}}},
      {"blanks at a break are not carried to the next line", SS_LEFT, "aaaaaaaaa    bb",
       {{0, 1, true}, {1, 1, true}, {2, 1, false}}},
      {"at line breaks", SS_LEFT, "ab\r\ncd\n\ne",
       {{1, 0, true}, {2, 0, false}, {1, 1, true}, {0, 2, false}}},
      {"not at all without word wrap", SS_LEFTNOWORDWRAP, "aaaa bbbb cccc", {{8, 0, true}, {0, 1, false}}},
      {"centred", SS_CENTER, "ab", {{3, 0, false}, {4, 0, true}, {5, 0, true}, {6, 0, false}}},
      {"to the right", SS_RIGHT, "ab", {{7, 0, false}, {8, 0, true}, {9, 0, true}}},
      {"a mnemonic mark is not shown", SS_LEFT, "&a&&", {{0, 0, true}, {1, 0, true}, {2, 0, false}}},
      {"unless prefixes are off", SS_LEFT | SS_NOPREFIX, "&a&&", {{3, 0, true}, {4, 0, false}}},
  };
  for (const Case& c : cases) {
    HWND w = Make(c.style, c.text);
    ASSERT_NE(w, 0u) << c.what;
    for (const Probe& p : c.probes)
      EXPECT_EQ(Inked(w, p.column, p.line), p.inked) << c.what << ": column " << p.column << ", line " << p.line;
  }
}

TEST_F(StaticControlTest, PaintsTheFaceColourAndTextColour) {
  HWND w = Make(SS_LEFT, "a");
  // The single letter fills only the first cell, so (30, 20) is bare background, while (1, 3) is
  // in an inked column and row.
  EXPECT_EQ(Pixel(w, 30, 20), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(w, 1, 3), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(StaticControlTest, PictureAndFrameTypesAreRefused) {
  for (DWORD type : {0x3u, 0x4u, 0x7u, 0xEu, 0x10u}) {
    // Cleared before each attempt, so the error code read afterwards must come from this creation
    // and not from the one before.
    SetLastError(0);
    EXPECT_EQ(Make(type, "x"), 0u) << type;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << type;
  }
}

TEST_F(StaticControlTest, AnEtchedFrameIsTwoBandsRoundTheFace) {
  HWND w = Make(SS_ETCHEDFRAME, "ignored");
  ASSERT_NE(w, 0u);
  // Each band is one pixel wide, so stepping one pixel in from the corner goes from the outer
  // shadow to the inner highlight.
  EXPECT_EQ(Pixel(w, 0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(Pixel(w, 1, 1), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(Pixel(w, 30, 20), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
