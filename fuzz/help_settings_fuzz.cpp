// The help and colour settings the dialogs read from the active preference set: the input is
// loaded as the library's set, then the help folder, the reader's folder and name come back as
// texts that the help setup dialog splits into exactly the path it showed, both folders end in a
// separator, and the colour sequence the colour dialog shows has a colour and saves and loads
// back the same. The file header's payload size and checksum are set from the input.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/pref_set_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/help_setup_dlg.h"
#include "velmar/memory/heap_manager.h"

namespace {

std::string took(char* text) {
  fuzz::Require(text != nullptr, "a help setting comes back");
  std::string s = text;
  i_free(text);
  return s;
}

bool endsInSeparator(const std::string& folder) {
  return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

std::vector<ULONG> sequence() {
  std::vector<ULONG> out;
  NVectorUInt* v = qemCSGenTranslate();
  if (!v) return out;
  ULONG tag = v->Tag();
  for (ULONG i = 0; i < v->DimensionSize(0); ++i) out.push_back(v->Get(i));
  v->UnTag(tag);
  return out;
}

UserPref* libraryPrefs() {
  static UserPref* prefs = [] {
    fuzz::PrefSetFolder();
    auto* made = new UserPref;
    made->AddRef();
    qemLibraryState().prefs = made;
    return made;
  }();
  return prefs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UserPref* prefs = libraryPrefs();
  fuzz::ErrorScope errors;
  if (!fuzz::WriteFile(fuzz::PrefSetFolder() + "/input.prf", fuzz::WithSoundStoreHeader(data, size))) return 0;
  if (!prefs->LoadPrefs("input")) return 0;

  const std::string help = took(GetHelpPath());
  const std::string folder = took(GetBrowserPath()), name = took(GetBrowserName());
  fuzz::Require(endsInSeparator(help) && endsInSeparator(folder), "a help folder ends in a separator");
  std::string splitFolder, splitName;
  HelpSetupDlg::ExtractPath(folder + name, &splitFolder, &splitName);
  fuzz::Require(splitFolder + splitName == folder + name, "the reader's path splits into what was shown");

  qemCSLoad();
  const std::vector<ULONG> shown = sequence();
  fuzz::Require(!shown.empty(), "the colour dialog is shown a colour");
  fuzz::Require(qemCSSave(), "a shown sequence saves");
  qemCSLoad();
  fuzz::Require(sequence() == shown, "a saved sequence loads back the same");
  return 0;
}
