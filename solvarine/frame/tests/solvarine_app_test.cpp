// The whole run in process: the start-up builds the application object, its loop runs until the
// frame closes, and the end is logged; an exception during the instance steps gives the
// last-chance box; an idle program waits in its loop and asks its enablers once.
#include "solvarine/frame/solvarine_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "platform/user/message_box.h"
#include "qem/library/library_state.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/qem_fixture.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/startup.h"

namespace {

std::atomic<int>& ruleCalls() {
  static std::atomic<int> calls{0};
  return calls;
}
void countRule(unsigned) { ++ruleCalls(); }

class ProgramRunTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    folder_ = std::filesystem::current_path();
    std::filesystem::path prefs = root_ / "prefs";
    std::filesystem::create_directory(prefs);
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", prefs.c_str(), "Morvenhale.ini");
    auto* made = new UserPref;
    made->AddRef();
    qemLibraryState().prefs = made;
    StartupArgs() = StartupRequest();
    ResetStartupSteps();
    Steps().initLibrary = [] {};
    ruleCalls() = 0;
    SetMenuRuleSleep(countRule);
  }
  void TearDown() override {
    Solvarine::InstanceStepObserver() = nullptr;
    SetMenuRuleSleep(nullptr);
    ResetStartupSteps();
    std::filesystem::current_path(folder_);
    LibraryState& s = qemLibraryState();
    // The application's end shut qem down; the fixture ends the language binding it began.
    if (!s.lang) {
      s.lang = new MvLang;
      s.lang->AddRef();
    }
    if (s.prefs) s.prefs->Release();
    s.prefs = nullptr;
    QemFixture::TearDown();
  }
  int ownerMain() {
    std::string program = (root_ / "solvarine").string();
    char* argv[] = {program.data(), nullptr};
    return OwlMain(1, argv);
  }
  std::filesystem::path folder_;
};

TEST_F(ProgramRunTest, ExitEndsTheLoopAndTheRunEndsWithZeroLogged) {
  std::vector<std::string> steps;
  Solvarine::InstanceStepObserver() = [&](const char* step) {
    steps.push_back(step);
    if (steps.size() == 5) SlvApplication()->GetFrame()->Exit();
  };
  EXPECT_EQ(ownerMain(), 0);
  EXPECT_EQ(steps.size(), 5u);
  EXPECT_EQ(SlvApplication(), nullptr);
  EXPECT_EQ(qemLibraryState().application, nullptr);  // qem let its callback object go
  std::string log = logText();
  EXPECT_NE(log.find("Solvarine started"), std::string::npos);
  EXPECT_NE(log.find("Solvarine ended"), std::string::npos);
}

TEST_F(ProgramRunTest, AThrowFromTheInstanceStepsShowsTheLastChanceBox) {
  Solvarine::InstanceStepObserver() = [](const char* step) {
    if (std::string(step) == "Objects") throw std::runtime_error("no object manager");
  };
  ULONG before = platform::MessageBoxCount();
  EXPECT_EQ(ownerMain(), -1);
  ASSERT_EQ(platform::MessageBoxCount(), before + 1);
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, "Last Chance Exception!");
  EXPECT_EQ(box.text, "no object manager");
  EXPECT_EQ(box.style & 0xFFu, 48u);
  EXPECT_EQ(SlvApplication(), nullptr);
  EXPECT_EQ(logText().find("Solvarine ended"), std::string::npos);
}

// The tool bar's three ruled buttons ask their enablers each time the loop goes idle; an idle
// loop then sleeps in GetMessage and asks nothing more until a message comes.
TEST_F(ProgramRunTest, AnIdleLoopAsksItsEnablersOnceAndThenWaits) {
  DWORD uiThread = GetCurrentThreadId();
  int settled = -1, afterIdle = -1;
  std::thread watcher;
  Solvarine::InstanceStepObserver() = [&](const char* step) {
    if (std::string(step) != "LoadCmdLineFile") return;
    watcher = std::thread([&, uiThread] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      settled = ruleCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      afterIdle = ruleCalls();
      PostThreadMessage(uiThread, WM_QUIT, 0, 0);
    });
  };
  EXPECT_EQ(ownerMain(), 0);
  watcher.join();
  EXPECT_GT(settled, 0);
  EXPECT_EQ(settled % 3, 0);
  EXPECT_EQ(afterIdle, settled);
}

}  // namespace
