#pragma once
// A batch script run in process: qem started as the program starts it (over the build's
// registry), a host that loads data as qem loads it or answers what the test gives, and records
// the close request, the tree rebuilds and the state the script left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "platform/user/message_box.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/script/script_messages.h"
#include "solvarine/script/script_run.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/scratch_folder.h"

namespace slvscript {

class QuietHost : public MvApplication {
 public:
  QuietHost() : MvApplication(nullptr, nullptr, nullptr, 0) {}
  void Update(char*, AppUpdateInfo*) override {}
  void UpdateMenuStates() override {}
};

class RecordingScriptHost : public ScriptHost {
 public:
  ULONG LoadFile(const std::string& path) override {
    loads.push_back(path);
    if (loadAnswer) return loadAnswer;
    ULONG type = 0, sub = 0;
    return qemLoadFile(path.c_str(), &type, &sub, false);
  }
  void AfterLoad() override { ++afterLoads; }
  void PostExit() override { ++exits; }
  void RebuildTree() override { ++rebuilds; }
  void Finished(const ScriptState& state) override { dump = DumpScriptState(state); }

  ULONG loadAnswer = 0;  // 0: load through qem
  std::vector<std::string> loads;
  int afterLoads = 0, exits = 0, rebuilds = 0;
  std::string dump;
};

class ScriptFixture : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    previousExit_ = platform::SetExitHook([](UINT) {});
    platform::ClearMessageBoxAnswers();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    qemSetAppFString(APP_SOLVARINE);
    qemSlvHomeDirPathSet(home_.Path().c_str());
  }
  void TearDown() override {
    stop();
    qemSlvHomeDirPathSet("");
    platform::SetExitHook(previousExit_);
    ErrorStoreTest::TearDown();
  }
  // qem as the program starts it; only the tests that reach the workspace need it.
  void start() {
    while (testkit::TakeError()) {
    }
    ASSERT_TRUE(qemInit()) << testkit::NewestErrorText();
    started_ = true;
    qemSetApplication(new QuietHost);
  }
  void stop() {
    if (started_) {
      EXPECT_TRUE(qemDestroy());
    }
    started_ = false;
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = files_.File(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  ScriptReport run(const std::string& script, const std::string& name = "run.sscript") {
    const ULONG answer = host_.loadAnswer;
    host_ = RecordingScriptHost();
    host_.loadAnswer = answer;
    return RunScriptFile(write(name, script), host_, false);
  }
  // The texts the script posted, in order.
  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const ScriptMessageLine& m : ScriptMessages()) out.push_back(m.text);
    return out;
  }
  // The "name=value" line of the state dump.
  std::string field(const std::string& name) const {
    const std::string key = name + "=";
    size_t at = host_.dump.find("\n" + key);
    at = host_.dump.compare(0, key.size(), key) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    if (at == std::string::npos) return "?";
    size_t end = host_.dump.find('\n', at);
    return host_.dump.substr(at + key.size(), end - at - key.size());
  }

  RecordingScriptHost host_;
  testkit::ScratchFolder home_{"script-home"};
  testkit::ScratchFolder files_{"script-files"};

 private:
  platform::ExitHook previousExit_ = nullptr;
  bool started_ = false;
};

}  // namespace slvscript
