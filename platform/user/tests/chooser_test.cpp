/*
 * Runs the colour and font choosers without a user: each test queues a script of dialog steps for
 * a template, then calls the chooser, which plays the steps while it is open. Inspect steps copy
 * what the dialog shows into local variables, and the checks follow once the call has returned. A
 * call with no script queued ends as cancelled, which the tests use to check that the caller's
 * record stays unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/colour_chooser.h"
#include "platform/user/dialog_script.h"
#include "platform/user/font_chooser.h"
#include "platform/user/list_box.h"
#include "platform/user/tests/dialog_test_template.h"

namespace {

using platform::DialogStep;

COLORREF probeCentre(HWND control) {
  UpdateWindow(control);
  RECT r;
  GetClientRect(control, &r);
  HDC dc = GetDC(control);
  // The client rectangle starts at 0, 0, so half of right and bottom is the centre.
  COLORREF c = GetPixel(dc, r.right / 2, r.bottom / 2);
  ReleaseDC(control, dc);
  return c;
}

std::vector<std::string> lines(HWND list) {
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
    char text[64] = {};
    // LB_GETTEXT is given no buffer size, so the entries listed here have to fit in 64 bytes with
    // their terminator.
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::string selected(HWND list) {
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers a negative value when nothing is selected, and that becomes an empty
  // string.
  if (at < 0) return "";
  char text[64] = {};
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripts and recorded runs outlive a single test, so leftovers are cleared before they can
    // feed the next dialog.
    dialog_test::UseTestFace();
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
  }
  void TearDown() override { platform::SetDialogTemplateFontOverride(nullptr); }
};

TEST_F(ChooserTest, AClickedBasicCellIsTheColourChosenAndTheCustomColoursStay) {
  COLORREF custom[16];
  // Each entry gets a different colour, so a mixed-up cell would show: entry 5, probed below, is
  // RGB(50, 205, 7).
  for (int i = 0; i < 16; ++i) custom[i] = RGB(i * 10, 255 - i * 10, 7);
  const std::vector<COLORREF> before(custom, custom + 16);
  // Starting from CLR_INVALID makes the test fail if the Inspect step does not run.
  COLORREF probed = CLR_INVALID, customProbed = CLR_INVALID, preview = CLR_INVALID;
  platform::QueueDialogScript(
      platform::kChooseColorTemplate,
      {DialogStep::Click(platform::kColourBasicFirst + 3), DialogStep::Inspect([&](HWND dialog) {
         probed = probeCentre(GetDlgItem(dialog, platform::kColourBasicFirst + 3));
         customProbed = probeCentre(GetDlgItem(dialog, platform::kColourCustomFirst + 5));
         preview = probeCentre(GetDlgItem(dialog, platform::kColourPreview));
       }),
       DialogStep::Click(IDOK)});
  CHOOSECOLOR cc{sizeof(CHOOSECOLOR), 0, 0, RGB(1, 2, 3), custom, CC_RGBINIT | CC_FULLOPEN, 0, nullptr, nullptr};
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_NE(probed, CLR_INVALID);
  EXPECT_EQ(cc.rgbResult, probed);
  EXPECT_EQ(preview, probed);
  EXPECT_EQ(customProbed, before[5]);
  EXPECT_EQ(std::vector<COLORREF>(custom, custom + 16), before);
}

TEST_F(ChooserTest, TypedPartsMakeTheColourAndCancelKeepsTheRecord) {
  COLORREF custom[16] = {};
  // Three backspaces remove up to three digits before the new number is typed. Green is left alone
  // and must keep the 40 given through CC_RGBINIT.
  platform::QueueDialogScript(platform::kChooseColorTemplate,
                              {DialogStep::Type(platform::kColourRedEdit, "\b\b\b200"),
                               DialogStep::Type(platform::kColourBlueEdit, "\b\b\b17"), DialogStep::Click(IDOK)});
  CHOOSECOLOR cc{sizeof(CHOOSECOLOR), 0, 0, RGB(0, 40, 0), custom, CC_RGBINIT, 0, nullptr, nullptr};
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(200, 40, 17));
  cc.rgbResult = RGB(9, 9, 9);
  EXPECT_FALSE(ChooseColor(&cc));  // no script: cancelled
  EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
  // A structure size that does not match must be refused.
  cc.lStructSize = 3;
  EXPECT_FALSE(ChooseColor(&cc));
}

TEST_F(ChooserTest, TheFontChooserShowsTheCallersFontAndAnswersTheChoice) {
  LOGFONTA lf{};
  // At 96 dots per inch a height of -12 is 12 * 72 / 96 = 9 points, the size expected to be
  // selected. The lower-case face name must still find "Courier New".
  lf.lfHeight = -12;
  std::strncpy(lf.lfFaceName, "courier new", LF_FACESIZE - 1);
  std::string face, size;
  std::vector<std::string> sizes, faces;
  platform::QueueDialogScript(
      platform::kChooseFontTemplate,
      {DialogStep::Inspect([&](HWND dialog) {
         face = selected(GetDlgItem(dialog, platform::kFontFaceList));
         size = selected(GetDlgItem(dialog, platform::kFontSizeList));
         sizes = lines(GetDlgItem(dialog, platform::kFontSizeList));
         faces = lines(GetDlgItem(dialog, platform::kFontFaceList));
       }),
       DialogStep::SelectItems(platform::kFontSizeList, {4}),  // 8, 9, 10, 11, 12
       DialogStep::SelectItems(platform::kFontColourCombo, {9}), DialogStep::Click(platform::kFontUnderline),
       DialogStep::Click(IDOK)});
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  // The limits of 4 and 24 points cut the size list at the top; at the bottom it still starts at
  // 8.
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;
  cf.nSizeMin = 4;
  cf.nSizeMax = 24;
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(size, "9");
  EXPECT_EQ(sizes, (std::vector<std::string>{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24"}));
  // Strictly rising order regardless of case also rules out a face listed twice.
  for (size_t i = 1; i < faces.size(); ++i) EXPECT_LT(strcasecmp(faces[i - 1].c_str(), faces[i].c_str()), 0);
  EXPECT_NE(std::find(faces.begin(), faces.end(), "Arial"), faces.end());
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfHeight, -16);  // -MulDiv(12, 96, 72)
  // iPointSize counts tenths of a point, so 12 points are 120.
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  EXPECT_TRUE(lf.lfUnderline);

  LOGFONTA unchanged = lf;
  EXPECT_FALSE(ChooseFont(&cf));  // no script: cancelled
  // Comparing the whole structure catches a change to any field, not just those the dialog shows.
  EXPECT_EQ(std::memcmp(&unchanged, &lf, sizeof lf), 0);
}

TEST_F(ChooserTest, PointSizesRoundToHeights) {
  struct Case {
    int points;
    LONG height;
  };
  // -MulDiv(points, 96, 72) worked by hand.
  const Case cases[] = {{8, -11}, {9, -12}, {10, -13}, {11, -15}, {24, -32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_INITTOLOGFONTSTRUCT;
    // The record holds a pointer to lf, so a height set after that assignment is still the one the
    // chooser reads.
    lf.lfHeight = c.height;
    std::string size;
    platform::QueueDialogScript(platform::kChooseFontTemplate,
                                {DialogStep::Inspect([&](HWND dialog) {
                                   size = selected(GetDlgItem(dialog, platform::kFontSizeList));
                                 }),
                                 DialogStep::Click(IDOK)});
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(size, std::to_string(c.points));
    // Accepting the dialog untouched must give back the same height, so the two roundings may not
    // drift.
    EXPECT_EQ(lf.lfHeight, c.height);
  }
}

}  // namespace
