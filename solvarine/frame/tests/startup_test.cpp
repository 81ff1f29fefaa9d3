// The start-up: what the command line and the INI start ask for, and how each failure of the
// start-up ends (its box, its log line and its status).
#include "solvarine/frame/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/user/message_box.h"
#include "testing/error_store_test.h"
#include "velmar/errors/error_manager.h"

namespace {

// Runs OwlMain and ProcessArgs in process, with steps of the start-up swapped for lambdas, and
// judges each outcome by the returned status, the recorded message box and the log. SetUp puts in
// a step that starts nothing and one that counts its runs. A test then replaces the step it is
// about and calls ownerMain. The steps and the parsed request are shared by the whole process, so
// SetUp and TearDown both reset them, and tests that loop over cases must undo what one case
// leaves for the next.
class StartupTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    StartupArgs() = StartupRequest();
    platform::ClearMessageBoxAnswers();
    recordingSteps();
    folder_ = std::filesystem::current_path();
  }
  // qem itself is not started here: its start is a step the tests replace.
  void recordingSteps() {
    // The reset comes first: it drops any step an earlier case replaced, and after the two lines
    // below it would undo them too.
    ResetStartupSteps();
    Steps().initLibrary = [] {};
    Steps().runApplication = [this] {
      ++runs_;
      return 0;
    };
  }
  // A failed component runtime leaves the program's folder as the working folder.
  void TearDown() override {
    std::filesystem::current_path(folder_);
    ResetStartupSteps();
    StartupArgs() = StartupRequest();
    ErrorStoreTest::TearDown();
  }
  // The program path lies in the scratch folder, so the start-up can make it the working folder.
  int ownerMain(std::vector<std::string> operands = {}) {
    // The program path goes in before any pointer is taken, since an insert moves the strings. The
    // vector is a copy owned by this call, so the pointers hold until OwlMain returns.
    operands.insert(operands.begin(), (root_ / "solvarine").string());
    std::vector<char*> argv;
    for (std::string& text : operands) argv.push_back(text.data());
    // The closing null is not counted: without operands argc is 1 while argv holds two entries.
    argv.push_back(nullptr);
    // Taken just before the run, so boxShown ignores boxes from earlier cases.
    boxesBefore_ = platform::MessageBoxCount();
    return OwlMain(static_cast<int>(operands.size()), argv.data());
  }
  bool boxShown() const { return platform::MessageBoxCount() > boxesBefore_; }

  int runs_ = 0;
  ULONG boxesBefore_ = 0;
  std::filesystem::path folder_;
};

struct ArgsCase {
  const char* runScript;  // the INI value, or null for none
  std::vector<std::string> operands;
  std::string script;
  std::string file;
  std::string type;
};

// An INI value of two or more characters wins and the operands are ignored. The extension matches
// in either case, yet a.b.sscript, with its second dot, counts as a data file. Two scripts, two
// data files or three operands leave the request empty.
TEST_F(StartupTest, ProcessArgsTakesTheIniScriptFirstThenOneOperandOrAScriptAndAFile) {
  const std::string longName = std::string(300, 'n') + ".csv";
  const std::vector<ArgsCase> cases = {
      {"x", {"iris.csv"}, "", "iris.csv", "UNKNOWN"},  // one character is no value
      {"ab.sscript", {"iris.csv"}, "ab.sscript", "", ""},
      {nullptr, {"d.SScript"}, "d.SScript", "", ""},
      {nullptr, {"a.b.sscript"}, "", "a.b.sscript", "UNKNOWN"},
      {nullptr, {}, "", "", ""},
      {nullptr, {"a.csv", "b.csv", "c.sscript"}, "", "", ""},
      {nullptr, {"iris.csv", "run.sscript"}, "run.sscript", "iris.csv", "UNKNOWN"},
      {nullptr, {"one.sscript", "two.sscript"}, "", "", ""},
      {nullptr, {"one.csv", "two.csv"}, "", "", ""},
      {nullptr, {longName}, "", longName, "UNKNOWN"},  // kept whole, past 256 bytes
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(c.operands.empty() ? std::string("no operand") : c.operands[0]);
    // A null value removes the key, so the script of the case before does not carry over.
    WritePrivateProfileString("Solvarine", "Run Script", c.runScript, "Morvenhale.ini");
    StartupArgs() = StartupRequest();
    std::vector<std::string> texts = c.operands;
    texts.insert(texts.begin(), "solvarine");
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    // The result is 1 even where nothing was accepted. This argv has no closing null, so the count
    // alone bounds it.
    EXPECT_EQ(ProcessArgs(static_cast<int>(argv.size()), argv.data()), 1);
    EXPECT_EQ(StartupArgs().scriptPath, c.script);
    EXPECT_EQ(StartupArgs().cmdLineFile, c.file);
    EXPECT_EQ(StartupArgs().cmdLineType, c.type);
  }
}

TEST_F(StartupTest, AnIniScriptLongerThan256BytesIsKeptWhole) {
  const std::string script = std::string(1000, 's') + ".sscript";
  WritePrivateProfileString("Solvarine", "Run Script", script.c_str(), "Morvenhale.ini");
  char program[] = "solvarine";
  char* argv[] = {program, nullptr};
  ProcessArgs(1, argv);
  EXPECT_EQ(StartupArgs().scriptPath, script);
}

struct FailureCase {
  const char* name;
  std::function<void()> arrange;
  const char* caption;
  const char* text;
  const char* logged;  // a line the log holds, or null
};

// The shifted 22 puts the version in the high word with a low word of 0. Error levels 2 and 3 both
// stop the start-up, unlike level 1 in the warning test.
TEST_F(StartupTest, EachStartupFailureShowsItsBoxAndEndsBeforeTheApplicationRuns) {
  const char* diagnostics = "The Morvenhale log may contain error diagnostics.";
  const std::vector<FailureCase> cases = {
      {"naming refused", [] { Steps().nameApplication = [] { return false; }; }, "Programmer Error",
       "Illegal application specified", nullptr},
      {"component runtime 22", [] { Steps().comBuildVersion = [] { return DWORD{22u << 16}; }; },
       "Solvarine Initialize Failed", diagnostics, "Solvarine initialization failure"},
      {"qem start-up error",
       [] { Steps().initLibrary = [] { err_Declare("qemInit", 2, 20000, 0); }; },
       "Solvarine startup failure", diagnostics, nullptr},
      {"qem critical stop",
       [] { Steps().initLibrary = [] { err_Declare("qemInit", 3, 20000, 0); }; },
       "Solvarine startup failure", diagnostics, nullptr},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the refused naming of the first case would still be in place for the later
    // ones.
    recordingSteps();
    c.arrange();
    EXPECT_EQ(ownerMain(), -1);
    // The counter is not reset between cases, so zero means that no case so far reached the
    // application.
    EXPECT_EQ(runs_, 0);
    ASSERT_TRUE(boxShown());
    platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.style & 0xFFu, 48u);
    if (c.logged) {
      EXPECT_NE(logText().find(c.logged), std::string::npos);
    }
    // The declared error would otherwise stay in the store for the next case.
    err_ClearAll(nullptr);
  }
}

TEST_F(StartupTest, AStartupWarningStartsAndANormalRunEndsWithZeroLogged) {
  Steps().initLibrary = [] { err_Declare("qemInit", 1, 20000, 0); };
  EXPECT_EQ(ownerMain(), 0);
  EXPECT_EQ(runs_, 1);
  EXPECT_FALSE(boxShown());
  std::string log = logText();
  EXPECT_NE(log.find("Solvarine started"), std::string::npos);
  EXPECT_NE(log.find("Solvarine ended"), std::string::npos);
}

// Covers a standard exception, a text of 600 characters of which the box shows the first 511, a
// thrown int that carries no text, and a system exception whose code gives the text.
TEST_F(StartupTest, AnEscapedExceptionShowsTheLastChanceBox) {
  struct ThrowCase {
    std::function<int()> run;
    std::string text;
  };
  const std::string longText(600, 'e');
  const std::vector<ThrowCase> cases = {
      {[]() -> int { throw std::runtime_error("InitInstance failed"); }, "InitInstance failed"},
      {[&]() -> int { throw std::runtime_error(longText); }, longText.substr(0, 511)},
      {[]() -> int { throw 7; }, "Unidentified exception"},
      {[]() -> int { throw SystemException{0xC0000005u}; }, "Access Violation Exception"},
  };
  for (const ThrowCase& c : cases) {
    // Each case overwrites the same step, so no reset is needed between them.
    Steps().runApplication = c.run;
    EXPECT_EQ(ownerMain(), -1);
    ASSERT_TRUE(boxShown());
    platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
    EXPECT_EQ(box.caption, "Last Chance Exception!");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.style & 0xFFu, 48u);
  }
}

// The loop's 3 is not passed on: the run returns -1, and the end is not logged.
TEST_F(StartupTest, ALoopEndingWithAStatusFailsWithoutABox) {
  Steps().runApplication = [] { return 3; };
  EXPECT_EQ(ownerMain(), -1);
  EXPECT_FALSE(boxShown());
  EXPECT_EQ(logText().find("Solvarine ended"), std::string::npos);
}

TEST_F(StartupTest, TheWorkingFolderComesBackAfterStartup) {
  std::filesystem::path before = std::filesystem::current_path();
  EXPECT_EQ(ownerMain(), 0);
  // Checked here because TearDown sets the folder itself and would hide a start-up that left it
  // changed.
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
