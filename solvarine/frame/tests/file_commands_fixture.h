#pragma once
// The data-file commands over the library as the program starts it (its file kinds, the data
// store, the preferences of a folder of the test's own), with our callback object as the
// application, an object manager that records its calls and a frame whose title, menu and
// window calls are counted. Dialogs and boxes answer from their script queues.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message_box.h"
#include "qem/frame/mv_mru.h"
#include "qem/library/library_functions.h"
#include "qem/qem.h"
#include "solvarine/frame/data_file_commands.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/scratch_folder.h"

namespace slvtest {

class FileCommandsFixture : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    previousExit_ = platform::SetExitHook([](UINT code) { exits().push_back(code); });
    exits().clear();
    platform::ClearMessageBoxAnswers();
    platform::ClearFileDialogAnswers();
    platform::ClearDialogScripts();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    qemSetAppFString(APP_SOLVARINE);
    qemSlvHomeDirPathSet(home_.Path().c_str());
    ASSERT_TRUE(qemInit()) << testkit::NewestErrorText();
    callback_ = new SolvarineQEMCallBack(nullptr, nullptr, nullptr);
    callback_->SetAppMenuInfo(SlvBuildMenuInfo());
    qemSetApplication(callback_);
    callback_->SetObjectManager(&manager_);
    recent_ = new MvMRU;
    recent_->AddRef();
    while (testkit::TakeError()) {
    }
    boxes_ = platform::MessageBoxCount();
  }
  void TearDown() override {
    platform::ClearMessageBoxAnswers();
    platform::ClearFileDialogAnswers();
    platform::ClearDialogScripts();
    recent_->Release();
    callback_->SetObjectManager(nullptr);
    qemDestroy();  // deletes the callback object
    qemSlvHomeDirPathSet("");
    platform::SetExitHook(previousExit_);
    ErrorStoreTest::TearDown();
  }
  static std::vector<UINT>& exits() {
    static std::vector<UINT> codes;
    return codes;
  }

  FileCommandFrame frame() {
    FileCommandFrame f;
    f.recent = recent_;
    f.updateTitle = [this] { ++titles_; };
    f.updateMenu = [this] { ++menus_; };
    f.show = [this] { ++shows_; };
    f.askMergeKind = [this](bool* asSamples) {
      ++mergeAsks_;
      if (mergeAnswer_) *asSamples = mergeAsSamples_;
      return mergeAnswer_;
    };
    return f;
  }
  DataFileCommands commands() { return DataFileCommands(frame()); }

  // A copy of the iris table (150 samples) in the test's folder.
  std::string irisCopy(const std::string& name) {
    const std::string path = files_.File(name);
    std::filesystem::copy_file(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  ULONG boxesShown() const { return platform::MessageBoxCount() - boxes_; }
  static platform::MessageBoxRequest lastBox() { return platform::LastMessageBoxRequest(); }
  std::vector<ULONG> treeCommands() const {
    std::vector<ULONG> kinds;
    for (const auto& a : manager_.actions)
      if (a.verb == "COMMAND") kinds.push_back(a.kind);
    return kinds;
  }

  testkit::ScratchFolder home_{"home"};
  testkit::ScratchFolder files_{"files"};
  RecordingObjectManager manager_;
  SolvarineQEMCallBack* callback_ = nullptr;
  MvMRU* recent_ = nullptr;
  int titles_ = 0, menus_ = 0, shows_ = 0, mergeAsks_ = 0;
  bool mergeAnswer_ = false, mergeAsSamples_ = true;

 private:
  platform::ExitHook previousExit_ = nullptr;
  ULONG boxes_ = 0;
};

}  // namespace slvtest
