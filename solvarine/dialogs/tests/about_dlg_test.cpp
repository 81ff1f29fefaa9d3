/*
 * Runs the About dialog from queued scripts and checks its caption, texts and picture. A script is
 * queued before the dialog opens, and the recorded run is examined after it has closed. One test
 * opens the dialog through the frame, the other builds it directly with a version of its own. The
 * fixture sets a test font with known base units, so that template positions can be turned into
 * exact pixels.
 */
#include "solvarine/dialogs/about_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/dialog_script.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/library/library_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/build_stamp.h"
#include "solvarine/frame/command_line.h"
#include "solvarine/frame/tests/app_fixture.h"

namespace {

using platform::DialogStep;

// A null string becomes an empty one, since std::string cannot be built from null.
std::string lang(unsigned number) { return SlvGetStr(number) ? SlvGetStr(number) : ""; }

// The colour of the picture's own top-left pixel.
COLORREF pictureCorner(HINSTANCE module) {
  HBITMAP picture = LoadBitmapA(module, kAboutPicture);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ kept = SelectObject(dc, picture);
  COLORREF c = GetPixel(dc, 0, 0);
  // The picture must leave the device context before it is deleted; GDI does not delete a bitmap
  // that is still selected.
  SelectObject(dc, kept);
  DeleteDC(dc);
  DeleteObject(picture);
  return c;
}

class AboutDlgTest : public slvtest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dialog_test::UseTestFace();
    // Scripts and runs left from earlier tests are dropped, so the check for exactly one run
    // counts this test's dialog alone.
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
  }
  void TearDown() override {
    platform::SetDialogTemplateFontOverride(nullptr);
    AppFixture::TearDown();
  }
};

TEST_F(AboutDlgTest, ShowsProductVersionStampTextsAndPictureAndOkClosesIt) {
  // The mark's template rectangle (8, 8) in dialog units of the test face (base units 6, 12).
  const int markLeft = 8 * dialog_test::kBaseX / 4, markTop = 8 * dialog_test::kBaseY / 8;
  // The mark's corner works out at pixel (12, 12), from 8 * 6 / 4 and 8 * 12 / 8. Starting from
  // CLR_INVALID makes the colour checks fail if the inspection never runs.
  COLORREF atPicture = CLR_INVALID, leftOfPicture = CLR_INVALID;
  std::string caption;
  platform::QueueDialogScript(kAboutDlgTemplate, {DialogStep::Inspect([&](HWND dialog) {
                                                    char text[300] = "";
                                                    GetWindowText(dialog, text, sizeof text);
                                                    caption = text;
                                                    // Forces a complete repaint now, so the pixels read
                                                    // below have been drawn.
                                                    InvalidateRect(dialog, nullptr, TRUE);
                                                    UpdateWindow(dialog);
                                                    HDC dc = GetDC(dialog);
                                                    // The picture is expected to start one pixel inside
                                                    // its rectangle: x = 13 shows its corner colour
                                                    // while x = 12 still shows the dialog face.
                                                    atPicture = GetPixel(dc, markLeft + 1, markTop);
                                                    leftOfPicture = GetPixel(dc, markLeft, markTop);
                                                    ReleaseDC(dialog, dc);
                                                  }),
                                                  DialogStep::Click(IDOK)});
  frame().About();

  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  platform::DialogRun run = platform::DialogRuns().back();
  EXPECT_EQ(run.closingId, IDOK);
  EXPECT_TRUE(run.failedSteps.empty());

  std::string stamp = std::string(BuildDate()) + " " + BuildTime();
  EXPECT_EQ(caption, lang(15201) + " " + qemAppName() + " (" + stamp + ")");
  EXPECT_NE(VersionText().find("(build " + stamp + ")"), std::string::npos);
  // The compiler's forms: "Mmm dd yyyy" and "hh:mm:ss".
  char month[4] = "";
  int day = 0, year = 0, h = -1, m = -1, s = -1;
  // The field count checks the order of the parts and the length checks the padding: a one-digit
  // day is padded with a space, which keeps the text at 11 characters.
  EXPECT_EQ(std::sscanf(BuildDate(), "%3s %d %d", month, &day, &year), 3);
  EXPECT_EQ(std::strlen(BuildDate()), 11u);
  EXPECT_EQ(std::sscanf(BuildTime(), "%d:%d:%d", &h, &m, &s), 3);
  EXPECT_EQ(std::strlen(BuildTime()), 8u);

  EXPECT_EQ(run.Control(kAboutVersion)->text, lang(15207) + " 5.0");
  EXPECT_EQ(run.Control(206)->text, lang(15202));
  // Control 202 pairs with string 15203, and so on up to 205 with 15206.
  for (int id = 202; id <= 205; ++id) EXPECT_EQ(run.Control(id)->text, lang(15203 + (id - 202))) << id;
  EXPECT_EQ(run.Control(IDOK)->text, lang(14101));
  for (unsigned n = 15201; n <= 15207; ++n) EXPECT_FALSE(lang(n).empty()) << n;

  EXPECT_EQ(atPicture, pictureCorner(app().GetInstance()));
  EXPECT_EQ(leftOfPicture, GetSysColor(COLOR_3DFACE));
  // If the picture's corner had the face colour, the two checks above could not tell where it
  // starts.
  EXPECT_NE(atPicture, leftOfPicture);
}

TEST_F(AboutDlgTest, KeepsItsOwnCopyOfTheVersionAndMeasuresTheMarkInClientCoordinates) {
  char version[] = "7.1";
  AboutDlg dialog(nullptr, version, &app());
  // Overwriting the caller's buffer after construction shows whether the dialog kept a copy: the
  // label must still say 7.1.
  std::strcpy(version, "x");
  RECT seen{};
  // The rectangle is read while the dialog is open. The script has no closing click, and the run
  // is expected to end with IDCANCEL.
  platform::QueueDialogScript(kAboutDlgTemplate, {DialogStep::Inspect([&](HWND) { seen = dialog.GetPictureRect(); })});
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(platform::DialogRuns().back().Control(kAboutVersion)->text, lang(15207) + " 7.1");
  // Both sides come to 66 pixels: 44 * 6 / 4 and 44 * 12 / 8.
  const int side = 44 * dialog_test::kBaseX / 4, high = 44 * dialog_test::kBaseY / 8;
  EXPECT_EQ(seen.left, 8 * dialog_test::kBaseX / 4);
  EXPECT_EQ(seen.top, 8 * dialog_test::kBaseY / 8);
  EXPECT_EQ(seen.right - seen.left, side);
  EXPECT_EQ(seen.bottom - seen.top, high);
}

}  // namespace
