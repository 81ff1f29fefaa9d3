#pragma once
// The preference dialogs in a test: qem with a preference folder of the test's own and the
// program's templates on a module, an owner window, and a step that notes each message box shown.
#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/resources/solvarine_resources.h"

namespace slvtest {

class PrefDialogFixture : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
    dialog_test::UseTestFace();
    ASSERT_TRUE(RegisterSolvarineResources(&module));
    owner.Attr.Style = WS_VISIBLE;
    ASSERT_TRUE(owner.Create());
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
    platform::ClearMessageBoxAnswers();
    boxesSeen = platform::MessageBoxCount();
  }
  void TearDown() override {
    platform::SetDialogTemplateFontOverride(nullptr);
    PrefsFixture::TearDown();
  }
  // Notes the text of the box the steps before showed, empty when none was shown.
  platform::DialogStep noteBox(UINT icon = MB_ICONHAND) {
    return platform::DialogStep::Inspect([this, icon](HWND) {
      platform::MessageBoxRequest r = platform::LastMessageBoxRequest();
      bool shown = platform::MessageBoxCount() != boxesSeen;
      boxesSeen = platform::MessageBoxCount();
      if (shown) {
        EXPECT_EQ(r.caption, SlvGetStr(10009));
        EXPECT_EQ(r.style & 0xF0u, icon);
      }
      boxes.push_back(shown ? r.text : "");
    });
  }
  // Replaces an edit's text as a paste would.
  static platform::DialogStep setText(int id, const char* text) {
    std::string kept = text;
    return platform::DialogStep::Inspect([id, kept](HWND hwnd) { SetDlgItemText(hwnd, id, kept.c_str()); });
  }

  // The entry's value text as the set stores it; "<missing>" without the entry.
  static std::string storedText(const char* section, const char* key) {
    NStringChar* rows = qemUserPrefGenEntries(section);
    std::string found = "<missing>";
    for (ULONG r = 0; rows && r < rows->DimensionSize(0); ++r) {
      const char* name = rows->Ref(r, 0);
      const char* value = rows->Ref(r, 2);
      if (name && std::string(name) == key) found = value ? value : "";
    }
    if (rows) rows->ShakeTag();
    return found;
  }

  TModule module{"solvarine", 0x5197};
  TWindow owner{nullptr, "Owner"};
  std::vector<std::string> boxes;
  ULONG boxesSeen = 0;
};

}  // namespace slvtest
