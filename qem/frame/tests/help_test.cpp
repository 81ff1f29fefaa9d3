/*
 * Checks how a help request turns into a program start. DoHelp picks a document from the type,
 * joins it to the stored help folder and starts the configured reader with that path, or shows a
 * box when the reader is missing. The fixture makes fresh preferences, points the home folder at a
 * scratch folder and records starts, so a test stores its settings first, calls DoHelp, and then
 * reads the record. The later tests cover the defaults that the path and name getters fall back
 * on.
 */
#include "qem/frame/frame_functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "qem/library/library_functions.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/tests/spawn_recorder.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_registry.h"

namespace {

class HelpTest : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
    home_ = reader_.Path().string();
    qemSlvHomeDirPathSet(home_.c_str());
  }
  std::vector<qemtest::SpawnRecord>& started() { return qemtest::SpawnRecorder::started(); }
  // A reader program in the scratch folder, named in the help settings.
  std::string installReader() {
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // before DoHelp looks for it.
    std::ofstream(reader_.File("reader")) << "#";
    EXPECT_TRUE(SetBrowserPath(reader_.Path().string().c_str()));
    EXPECT_TRUE(SetBrowserName("reader"));
    return reader_.File("reader");
  }

  testkit::ScratchFolder reader_{"reader"};
  std::string home_;
  qemtest::SpawnRecorder recorder_;
};

TEST_F(HelpTest, TypesWithoutADocumentStartNothing) {
  installReader();
  for (int type : {0, -3, 256, 512, 23}) DoHelp(static_cast<MvHelpType>(type));
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(boxesShown(), 0u);
}

TEST_F(HelpTest, AMissingReaderIsShownAndNothingStarts) {
  // The setter accepts a folder that does not exist; its absence shows up only when DoHelp runs.
  ASSERT_TRUE(SetBrowserPath(reader_.File("nowhere").c_str()));
  DoHelp(static_cast<MvHelpType>(1));
  EXPECT_TRUE(started().empty());
  ASSERT_EQ(boxesShown(), 1u);
  EXPECT_EQ(lastBox().caption, qemLangStr(10008));
  EXPECT_EQ(lastBox().text, qemLangStr(10229));
  EXPECT_EQ(styleOf(lastBox()), 48u);
  EXPECT_EQ(Took(GetBrowserPath()), reader_.File("nowhere") + "/");
}

TEST_F(HelpTest, APresentReaderOpensTheDocumentOfTheType) {
  const std::string reader = installReader();
  const std::string help = Took(GetHelpPath());
  EXPECT_EQ(help, home_ + "/HELP/");
  struct {
    int type;
    const char* document;
  } cases[] = {{1, "Solvarine.pdf"}, {2, "Index.pdf"}, {3, "RelNotes.pdf"}, {4, "Help.pdf"}, {22, "Help.pdf"}};
  for (const auto& c : cases) {
    // The recorder keeps adding up, so it is emptied for each case and a size of 1 means one start
    // per request.
    started().clear();
    DoHelp(static_cast<MvHelpType>(c.type));
    ASSERT_EQ(started().size(), 1u) << c.type;
    EXPECT_EQ(started()[0].program, reader);
    EXPECT_EQ(started()[0].argv, (std::vector<std::string>{reader, help + c.document})) << c.type;
  }
}

TEST_F(HelpTest, AQuotedFolderWithBlanksStaysOneArgument) {
  const std::string reader = installReader();
  ASSERT_TRUE(SetHelpPath("/docs/my \"help\" files"));
  DoHelp(static_cast<MvHelpType>(1));
  ASSERT_EQ(started().size(), 1u);
  EXPECT_EQ(started()[0].argv, (std::vector<std::string>{reader, "/docs/my \"help\" files/Solvarine.pdf"}));
}

TEST_F(HelpTest, AnEmptyStoredHelpFolderIsReplacedByTheDefaultAndKept) {
  ASSERT_TRUE(SetHelpPath(""));
  EXPECT_EQ(Took(GetHelpPath()), home_ + "/HELP/");
  // Reading the path in the line before wrote the default back, so the fallback "other" is not
  // returned. The stored form has no final slash; the getter adds it.
  EXPECT_EQ(Took(qemUserPrefStrGen("HELP", "PATH", "other")), home_ + "/HELP");
}

TEST_F(HelpTest, TheReaderDefaultsComeFromTheRegistry) {
  testkit::ScratchRegistry registry;
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
  EXPECT_EQ(Took(GenReaderFolderFromRegistry()), "c:\\Program Files\\Adobe\\Reader");
  // The folder is what stands before the last separator, here the backslash, which leaves
  // "/usr/local/reader/bin".
  const std::string value = "/usr/local/reader/bin\\AcroRd32.exe";
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, key, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  EXPECT_EQ(Took(GenReaderFolderFromRegistry()), "/usr/local/reader/bin");
  EXPECT_EQ(Took(GetBrowserName()), "AcroRd32.EXE");
  // A different name is stored first, so the restore has something visible to undo.
  ASSERT_TRUE(SetBrowserName("other"));
  RestoreDefaultHelpSettings();
  EXPECT_EQ(Took(GetBrowserName()), "AcroRd32.EXE");
  EXPECT_EQ(Took(GetBrowserPath()), "/usr/local/reader/bin/");
}

}  // namespace
