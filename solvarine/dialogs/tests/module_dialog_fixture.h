#pragma once
// The program's dialogs in a test as the frame opens them: a preference set in the test's own
// folder, the dialog templates on the program's module, the fixed test face, a visible owner and
// empty script, run and file-dialog queues.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/ini_file.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/dialog_template.h"
#include "platform/user/file_dialog.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"

namespace slvtest {

class ModuleDialogFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    useRecordingStore();
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
    dialog_test::UseTestFace();
    module_ = new TModule("solvarine", qemHInstance());
    RegisterSolvarineResources(module_);
    owner_.Attr.Style = WS_VISIBLE;
    ASSERT_TRUE(owner_.Create());
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
    platform::ClearFileDialogAnswers();
  }
  void TearDown() override {
    platform::SetDialogTemplateFontOverride(nullptr);
    delete module_;
    qemLibraryState().prefs = nullptr;
    prefs_->Release();
    AppFixture::TearDown();
    qemCSDestroy();
  }

  UserPref* prefs_ = nullptr;
  TModule* module_ = nullptr;
  TWindow owner_{nullptr, "Owner"};
};

}  // namespace slvtest
