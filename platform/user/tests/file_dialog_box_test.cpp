// The open and save dialog as a user drives it: by the dialog script on the headless display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "platform/user/input.h"
#include "platform/user/list_box.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"
#include "testing/scratch_folder.h"

namespace {

using platform::DialogStep;

// Reads the list box back line by line, in display order. The positions in the result are the same
// zero-based indexes that the SelectItems and DoubleClick steps take.
std::vector<std::string> listLines(HWND dialog) {
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::string itemText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// A folder of two csv files differing in case, a text file and a sub-folder.
class FileDialogBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The font must be set before a dialog opens for the pixel checks to hold. Scripts, recorded
    // runs and queued answers are kept outside the fixture, so leftovers from an earlier test are
    // cleared here too.
    dialog_test::UseTestFace();
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
    platform::ClearFileDialogAnswers();
    platform::ClearMessageBoxAnswers();
    for (const char* name : {"iris.csv", "IRIS2.CSV", "x.txt"}) std::ofstream(dir_ + "/" + name) << "1";
    std::filesystem::create_directory(dir_ + "/sub");
  }
  void TearDown() override {
    platform::ClearDialogScripts();
    platform::ClearMessageBoxAnswers();
    platform::SetDialogTemplateFontOverride(nullptr);
  }
  // The returned structure points into this fixture, at file_ and dir_, so it must not outlive the
  // test. Later calls with the same structure write to the same buffer.
  OPENFILENAME request(DWORD flags, const char* defExt = nullptr) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of a label and a pattern, each ended by a zero byte. The literal's own terminator
    // supplies the second zero that ends the whole list.
    ofn.lpstrFilter = "Text (*.CSV)\0*.CSV\0All (*.*)\0*.*\0";
    // Filter numbers count from 1 here, while the script's SelectItems on the filter box counts
    // from 0: its {1} is the second filter, "*.*".
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof file_;
    ofn.lpstrInitialDir = dir_.c_str();
    ofn.Flags = flags;
    ofn.lpstrDefExt = defExt;
    return ofn;
  }
  bool stillOpen(HWND dialog) { return IsWindow(dialog) && IsWindowVisible(dialog); }

  // Must stay declared before dir_, whose initializer reads its path; members are initialized in
  // declaration order.
  testkit::ScratchFolder scratch_{"filedlg_box"};
  const std::string dir_ = scratch_.Path().string();
  char file_[1024] = "";
};

TEST_F(FileDialogBox, TheListShowsTheParentTheFoldersThenTheMatchingFilesIgnoringCase) {
  std::vector<std::string> shown, all, folder;
  std::string entered;
  RECT listRect{};
  COLORREF chosenPixel = CLR_INVALID;
  int itemHeight = 0;
  // The script is queued first and played while GetOpenFileName runs, so the steps can safely
  // capture this test's locals by reference. The results are checked after the call has returned.
  platform::QueueDialogScript(
      platform::kFileOpenTemplate,
      {DialogStep::Inspect([&](HWND d) { shown = listLines(d); }),
       DialogStep::SelectItems(platform::kFileDlgList, {2}),
       DialogStep::Inspect([&](HWND d) {
         HWND list = GetDlgItem(d, platform::kFileDlgList);
         GetWindowRect(list, &listRect);
         // Both corners of the rectangle are converted from screen to dialog coordinates, treating
         // the RECT as two consecutive POINTs.
         ScreenToClient(d, reinterpret_cast<POINT*>(&listRect.left));
         ScreenToClient(d, reinterpret_cast<POINT*>(&listRect.right));
         itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
         UpdateWindow(list);
         HDC dc = GetDC(list);
         // Right of the text: the highlight itself, not a glyph.
         chosenPixel = GetPixel(dc, listRect.right - listRect.left - 10, 1 + 2 * itemHeight + itemHeight / 2);
         ReleaseDC(list, dc);
       }),
       DialogStep::SelectItems(platform::kFileDlgFilter, {1}),
       DialogStep::Inspect([&](HWND d) {
         // Choosing the second filter must refill the list, which now gains x.txt, while the file
         // name picked earlier stays in the name field.
         all = listLines(d);
         folder = {itemText(d, platform::kFileDlgFolder), itemText(d, platform::kFileDlgName)};
       }),
       DialogStep::DoubleClick(platform::kFileDlgList, 1),
       DialogStep::Inspect([&](HWND d) { entered = itemText(d, platform::kFileDlgFolder); }),
       DialogStep::Click(IDCANCEL)});
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // A false return covers both cancelling and failure; the extended error tells them apart, with
  // zero meaning the user cancelled.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled";
  // A plain byte order would put IRIS2.CSV first, since 'I' sorts before 'i'. Ignoring case, the
  // names first differ at '.' against '2', so iris.csv leads.
  EXPECT_EQ(shown, (std::vector<std::string>{"..", "sub/", "iris.csv", "IRIS2.CSV"}));
  EXPECT_EQ(all, (std::vector<std::string>{"..", "sub/", "iris.csv", "IRIS2.CSV", "x.txt"}));
  EXPECT_EQ(folder, (std::vector<std::string>{dir_, "iris.csv"})) << "a file chosen in the list is the name";
  EXPECT_EQ(entered, dir_ + "/sub") << "a double click enters a folder";
  // The list lies where the template puts it (5, 18, 240 x 110 units at base units 6, 12).
  EXPECT_EQ(listRect.left, 5 * 6 / 4);
  EXPECT_EQ(listRect.top, 18 * 12 / 8);
  // 240 * 6 / 4 is 360 pixels wide and 110 * 12 / 8 is 165 high. The pixel probe above, 10 in from
  // the right edge, is thus at column 350.
  EXPECT_EQ(listRect.right - listRect.left, 240 * 6 / 4);
  EXPECT_EQ(listRect.bottom - listRect.top, 110 * 12 / 8);
  EXPECT_EQ(chosenPixel, GetSysColor(COLOR_HIGHLIGHT)) << "the third line is the one chosen";
}

TEST_F(FileDialogBox, TypedFoldersAndPatternsNavigateAndAMissingFileIsRefused) {
  std::vector<std::string> inSub, typedPattern;
  std::string shownFolder;
  bool openAfterBox = false;
  // The count runs on across tests, so the check below compares it with this starting value.
  const ULONG boxes = platform::MessageBoxCount();
  platform::QueueDialogScript(
      platform::kFileOpenTemplate,
      {DialogStep::Type(platform::kFileDlgName, "sub"), DialogStep::Key(VK_RETURN),
       DialogStep::Inspect([&](HWND d) {
         // Read after Enter on "sub": the name was taken as a folder to enter, not as an answer,
         // so the dialog is still open. The empty sub-folder then lists just the parent entry.
         shownFolder = itemText(d, platform::kFileDlgFolder);
         inSub = listLines(d);
       }),
       DialogStep::SelectItems(platform::kFileDlgList, {0}), DialogStep::Key(VK_RETURN),
       DialogStep::Type(platform::kFileDlgName, "*.txt"), DialogStep::Key(VK_RETURN),
       DialogStep::Inspect([&](HWND d) { typedPattern = listLines(d); }),
       DialogStep::Inspect([](HWND d) { SetDlgItemText(d, platform::kFileDlgName, ""); }),
       DialogStep::Type(platform::kFileDlgName, "nope.csv"), DialogStep::Click(IDOK),
       DialogStep::Inspect([&](HWND d) { openAfterBox = stillOpen(d); })});
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(shownFolder, dir_ + "/sub");
  EXPECT_EQ(inSub, (std::vector<std::string>{".."}));
  EXPECT_EQ(typedPattern, (std::vector<std::string>{"..", "sub/", "x.txt"})) << "Enter on .. went back up";
  EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
  EXPECT_NE(platform::LastMessageBoxRequest().text.find("nope.csv"), std::string::npos);
  EXPECT_TRUE(openAfterBox);
  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  // The script has no closing step after the refused name. A run that reaches the end of its
  // script is closed as cancelled, which is also why the call returned false.
  EXPECT_EQ(platform::DialogRuns().back().closingId, IDCANCEL);
}

TEST_F(FileDialogBox, SavingOverAFileAsksAndANameTakesTheDefaultExtension) {
  bool openAfterNo = false;
  // Answers the overwrite question that "iris.csv" will raise. It has to be queued before the save
  // dialog runs, because the question comes up in the middle of the script.
  platform::QueueMessageBoxAnswer(IDNO);
  platform::QueueDialogScript(platform::kFileSaveTemplate,
                              {DialogStep::Type(platform::kFileDlgName, "iris.csv"), DialogStep::Click(IDOK),
                               DialogStep::Inspect([&](HWND d) {
                                 openAfterNo = stillOpen(d);
                                 // Empties the field so that "out" is not joined to the refused
                                 // name.
                                 SetDlgItemText(d, platform::kFileDlgName, "");
                               }),
                               DialogStep::Type(platform::kFileDlgName, "out"), DialogStep::Key(VK_RETURN)});
  OPENFILENAME ofn = request(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, "slv");
  // The second filter is set on entry and must come back unchanged. The added extension is "slv"
  // from the default, not one taken from a filter pattern.
  ofn.nFilterIndex = 2;
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_TRUE(openAfterNo);
  // The mask leaves the button set and drops the icon and default-button bits, so the check does
  // not depend on those.
  EXPECT_EQ(platform::LastMessageBoxRequest().style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(std::string(file_), dir_ + "/out.slv");
  // Both offsets are indexes into file_: one to the name after the last slash, the other to the
  // extension after the dot.
  EXPECT_EQ(std::string(file_ + ofn.nFileOffset), "out.slv");
  EXPECT_EQ(std::string(file_ + ofn.nFileExtension), "slv");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogBox, TwoFilesChosenAnswerTheFolderThenEachName) {
  // Items 2 and 3 are the csv files, after ".." and "sub/". The second selection holds Control so
  // that it adds to the first one instead of replacing it.
  platform::QueueDialogScript(platform::kFileOpenTemplate,
                              {DialogStep::SelectItems(platform::kFileDlgList, {2}),
                               DialogStep::SelectItems(platform::kFileDlgList, {3}, platform::kStepControl),
                               DialogStep::Click(IDOK)});
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The expected answer has zero bytes inside it, with one after each part and another to end the
  // list. It is therefore compared by length, since a plain C string would stop after the folder.
  const std::string want = dir_ + '\0' + "iris.csv" + '\0' + "IRIS2.CSV" + '\0' + '\0';
  EXPECT_EQ(std::string(file_, want.size()), want);
  // The first name starts just past the folder and its zero byte.
  EXPECT_EQ(ofn.nFileOffset, dir_.size() + 1);

  // One file chosen in the several-files form is one full path.
  platform::QueueDialogScript(platform::kFileOpenTemplate,
                              {DialogStep::SelectItems(platform::kFileDlgList, {3}), DialogStep::Click(IDOK)});
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), dir_ + "/IRIS2.CSV");
}

TEST_F(FileDialogBox, AnAnswerTooLongForTheBufferIsAnError) {
  // The name alone, 8 characters and a zero byte, would fit in 10 bytes. The answer is the full
  // path, though, and the folder in front makes it too long.
  char tiny[10] = "";
  platform::QueueDialogScript(platform::kFileOpenTemplate,
                              {DialogStep::Type(platform::kFileDlgName, "iris.csv"), DialogStep::Click(IDOK)});
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST);
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof tiny;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST_F(FileDialogBox, WithNothingQueuedAHeadlessDialogIsCancelledUnshown) {
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // No run was recorded, so the call returned without opening a dialog that nobody could close.
  EXPECT_TRUE(platform::DialogRuns().empty());
  // A queued answer of several files comes in the several-files form too.
  platform::QueueFileDialogAnswer({true, "", 1, {dir_ + "/iris.csv", dir_ + "/x.txt"}});
  // The two full paths share a folder, which the answer states once, followed by the bare names.
  ofn.Flags |= OFN_ALLOWMULTISELECT;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  const std::string want = dir_ + '\0' + "iris.csv" + '\0' + "x.txt" + '\0' + '\0';
  EXPECT_EQ(std::string(file_, want.size()), want);
}

TEST(FileNamePatterns, MatchIgnoringCase) {
  // Patterns are separated by semicolons, and a space after one is ignored. A pattern must cover
  // the whole name, so "*.SLV" rejects "a.slv2", and '?' takes exactly one character. "*.*" also
  // matches a name without a dot, as "README" shows, while an empty list matches nothing.
  const struct {
    const char* name;
    const char* patterns;
    bool match;
  } cases[] = {
      {"a.slv", "*.SLV", true},      {"A.SLV", "*.slv", true},       {"a.slv2", "*.SLV", false},
      {"a.csv", "*.TXT;*.CSV", true}, {"a.csv", "*.TXT; *.CSV", true}, {"README", "*.*", true},
      {"ab.dat", "a?.DAT", true},    {"abc.dat", "a?.DAT", false},   {"x", "", false},
      {"data.tar.gz", "*.GZ", true}, {"gz", "*.GZ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::FileNameMatches(c.name, c.patterns), c.match) << c.name << " against " << c.patterns;
}

}  // namespace
