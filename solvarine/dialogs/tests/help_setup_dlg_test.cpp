/*
 * Checks that HelpSetupDlg shows the stored reader, accepts an existing file and stores it as a
 * folder and a name. Every dialog test starts from the reader "/opt/reader/" and "reader" set in
 * SetUp(), plays a script through run() and compares the result with stored(). ExtractPath, which
 * splits a path, is also tested alone.
 */
#include "solvarine/dialogs/help_setup_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/dialogs/tests/module_dialog_fixture.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "velmar/memory/heap_manager.h"

namespace {

using platform::DialogStep;
constexpr const char* kName = "HELPSETUP_DLG";

DialogStep setText(int id, const std::string& text) {
  return DialogStep::Inspect([id, text](HWND h) { SetDlgItemText(h, id, text.c_str()); });
}

// Takes ownership of the text and frees it with i_free after copying it. A null pointer becomes
// "<null>", which keeps it apart from an empty string.
std::string took(char* text) {
  std::string s = text ? text : "<null>";
  if (text) i_free(text);
  return s;
}

class HelpSetupDlgTest : public slvtest::ModuleDialogFixture {
 protected:
  void SetUp() override {
    ModuleDialogFixture::SetUp();
    // A failed ASSERT in the base SetUp() only leaves that function, so this check stops the rest
    // from running on a half-made fixture.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_ / "pdf" / "bin");
    viewer_ = (root_ / "pdf" / "bin" / "viewer").string();
    // The file has to exist on disk, since OK refuses a path without a file behind it.
    std::ofstream(viewer_) << "#!/bin/sh\n";
    ASSERT_TRUE(SetBrowserPath("/opt/reader/"));
    ASSERT_TRUE(SetBrowserName("reader"));
  }
  void TearDown() override {
    ModuleDialogFixture::TearDown();
  }
  int run(std::vector<DialogStep> steps) {
    HelpSetupDlg dialog(&owner_, module_);
    platform::QueueDialogScript(kName, steps);
    return dialog.Execute();
  }
  // Joins folder and name with "|", so one comparison covers both and shows where the path was
  // split. The folder keeps its closing separator, as in "/opt/reader/|reader".
  std::string stored() { return took(GetBrowserPath()) + "|" + took(GetBrowserName()); }
  std::string viewer_;
};

TEST_F(HelpSetupDlgTest, TheEditShowsTheReaderAndOkStoresAnExistingFileSplit) {
  EXPECT_EQ(run({setText(101, viewer_), DialogStep::Click(IDOK)}), IDOK);
  platform::DialogRun r = platform::DialogRuns().back();
  EXPECT_EQ(r.caption, "Help Setup");
  EXPECT_EQ(stored(), (root_ / "pdf" / "bin").string() + "/|viewer");
  // A second dialog with no steps shows what was stored: folder and name put together must give
  // the full path again.
  run({});
  EXPECT_EQ(platform::DialogRuns().back().Control(101)->text, viewer_);
}

TEST_F(HelpSetupDlgTest, AMissingFileIsRefusedAndAnEmptyEditStoresNothing) {
  ULONG boxes = platform::MessageBoxCount();
  // Although OK is clicked, a refused path makes Execute() answer IDCANCEL after one message box.
  // The empty edit further down answers IDOK and leaves the stored reader as it was.
  EXPECT_EQ(run({setText(101, viewer_ + "-gone"), DialogStep::Click(IDOK)}), IDCANCEL);
  EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
  EXPECT_EQ(platform::LastMessageBoxRequest().text, SlvGetStr(10230));
  EXPECT_EQ(platform::LastMessageBoxRequest().caption, SlvGetStr(10009));
  // A folder is no reader either.
  EXPECT_EQ(run({setText(101, (root_ / "pdf").string()), DialogStep::Click(IDOK)}), IDCANCEL);
  EXPECT_EQ(stored(), "/opt/reader/|reader");
  EXPECT_EQ(run({setText(101, ""), DialogStep::Click(IDOK)}), IDOK);
  EXPECT_EQ(stored(), "/opt/reader/|reader");
}

TEST_F(HelpSetupDlgTest, AReaderChosenByBrowseStaysStoredWhenTheDialogIsCancelled) {
  // The answer must be waiting before the script clicks 102, which opens the file dialog. The
  // choice is stored at that click, so the later IDCANCEL does not undo it.
  platform::QueueFileDialogAnswer({true, viewer_, 0});
  std::string shown;
  EXPECT_EQ(run({DialogStep::Click(102), DialogStep::Inspect([&](HWND h) {
                   char text[300] = "";
                   GetDlgItemText(h, 101, text, sizeof text);
                   shown = text;
                 }),
                 DialogStep::Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(shown, viewer_);
  EXPECT_EQ(stored(), (root_ / "pdf" / "bin").string() + "/|viewer");
  platform::FileDialogRequest asked = platform::LastFileDialogRequest();
  EXPECT_EQ(asked.title, SlvGetStr(15022));
  EXPECT_EQ(asked.flags, 0x00080000u | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
}

TEST(HelpSetupDlgPathTest, ExtractPathSplitsAtEitherSeparator) {
  struct Case {
    const char *path, *folder, *name;
  };
  // The split is after the last separator of either kind: "/mixed\dir/prog" gives "/mixed\dir/"
  // and "prog". Without a separator the folder is empty and the whole text is the name.
  const std::vector<Case> cases = {{"c:\\Viewer\\view.exe", "c:\\Viewer\\", "view.exe"},
                                   {"/usr/bin/viewer", "/usr/bin/", "viewer"},
                                   {"/mixed\\dir/prog", "/mixed\\dir/", "prog"},
                                   {"viewer", "", "viewer"}};
  for (const Case& c : cases) {
    std::string folder, name;
    HelpSetupDlg::ExtractPath(c.path, &folder, &name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

}  // namespace
