#pragma once
// The data table's dialogs in a test: the main program's qem state, the dialog templates on the
// module the callback object runs them from, the fixed test face, and empty script and run queues.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/dialog_script.h"
#include "platform/user/dialog_template.h"
#include "platform/user/tests/dialog_test_template.h"
#include "platform/kernel/ini_file.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "solvarine/dialogs/table_dialogs.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "velmar/data/mv_names.h"

namespace slvtest {

class TableDialogFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dialog_test::UseTestFace();
    ASSERT_TRUE(RegisterTableDialogTemplates(0));
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
  }
  void TearDown() override {
    UserPref*& kept = qemLibraryState().prefs;
    if (kept) kept->Release();
    kept = nullptr;
    platform::SetDialogTemplateFontOverride(nullptr);
    AppFixture::TearDown();
  }
  // The one run recorded since the fixture started.
  static platform::DialogRun onlyRun() {
    std::vector<platform::DialogRun> runs = platform::DialogRuns();
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? platform::DialogRun{} : runs.back();
  }
  static std::string text(const platform::DialogRun& run, int id) {
    const platform::DialogControlRecord* c = run.Control(id);
    return c ? c->text : "<no control>";
  }
  static std::string lang(unsigned number) {
    const char* t = SlvGetStr(number);
    return t ? t : "";
  }
  // A preference set in the test's own folder, for the dialogs' stored places.
  void makePrefs() {
    std::filesystem::path folder = root_ / "prefs";
    std::filesystem::create_directory(folder);
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", folder.c_str(), "Morvenhale.ini");
    UserPref* made = new UserPref;
    made->AddRef();
    qemLibraryState().prefs = made;
  }
  static LONG storedLeft(const char* key) {
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    return qemUserPrefWindPlaceGet("Solvarine", key, &place) ? place.rcNormalPosition.left : -1;
  }
  // The dialog opens where the entry says; a move then Cancel leaves the entry, a move then OK
  // stores the new place. run opens the dialog with the steps.
  void expectPlacementStoredOnOkOnly(const char* key,
                                            const std::function<void(const std::vector<platform::DialogStep>&)>& run) {
    makePrefs();
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    place.showCmd = SW_SHOWNORMAL;
    place.rcNormalPosition = {31, 32, 331, 282};
    ASSERT_TRUE(qemUserPrefWindPlaceSet("Solvarine", key, place));
    LONG openedAt = -1;
    auto moveTo = [](int x) {
      return platform::DialogStep::Inspect(
          [x](HWND hwnd) { SetWindowPos(hwnd, 0, x, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    };
    auto where = platform::DialogStep::Inspect([&openedAt](HWND hwnd) {
      RECT r{};
      GetWindowRect(hwnd, &r);
      openedAt = r.left;
    });
    run({where, moveTo(55), platform::DialogStep::Click(IDCANCEL)});
    EXPECT_EQ(openedAt, 31);
    EXPECT_EQ(storedLeft(key), 31);
    run({moveTo(66), platform::DialogStep::Click(IDOK)});
    EXPECT_EQ(storedLeft(key), 66);
    run({moveTo(77), platform::DialogStep::Click(IDCANCEL)});
    EXPECT_EQ(storedLeft(key), 66);
  }
};

// A name list from base 1 holding the texts, with one reference for the caller.
inline MvNames* names(const std::vector<std::string>& texts) {
  MvNames* n = new MvNames(ULONG{0}, ULONG{1});
  n->AddRef();
  for (const std::string& t : texts) n->Add(t.c_str());
  return n;
}

}  // namespace slvtest
