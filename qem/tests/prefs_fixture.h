#pragma once
// The library with a recording data store and a preference folder of the test's own, named in the
// settings file as the installation names it; the library's preference object is made on request.
#include <filesystem>
#include <string>

#include "platform/kernel/ini_file.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/qem_fixture.h"
#include "velmar/memory/heap_manager.h"

namespace qemtest {

class PrefsFixture : public QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    std::filesystem::create_directory(prefsFolder());
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", prefsFolder().c_str(), "Morvenhale.ini");
    useRecordingStore();
  }
  void TearDown() override {
    qemCSDestroy();
    dropPrefs();
    QemFixture::TearDown();
  }

  // The library's preference object, made anew over the active set of the settings file.
  UserPref& makePrefs() {
    dropPrefs();
    UserPref* made = new UserPref;
    made->AddRef();
    qemLibraryState().prefs = made;
    return *made;
  }
  void dropPrefs() {
    UserPref*& kept = qemLibraryState().prefs;
    if (kept) kept->Release();
    kept = nullptr;
  }
  // Whether the text was posted to the log since the last text found; messages of severity 0 are
  // logged but never pending.
  bool Posted(const std::string& text) {
    std::string log = logText();
    size_t at = log.find(text, logMark_);
    if (at == std::string::npos) return false;
    logMark_ = at + text.size();
    return true;
  }
  std::filesystem::path prefsFolder() const { return root_ / "prefs"; }
  std::string setFile(const std::string& name) const { return (prefsFolder() / (name + ".prf")).string(); }
  // A text handed out by the library, as a string; the text is freed.
  static std::string Took(char* text) {
    std::string s = text ? text : "<null>";
    if (text) i_free(text);
    return s;
  }

 private:
  size_t logMark_ = 0;
};

}  // namespace qemtest
