#pragma once
// Preference sets for the fuzz target and its seeds: the library's data store served in-process
// (no registry entry is needed), and a preference folder inside the target's scratch folder.
#include <string>

#include "components/storvane/share_data.h"
#include "fuzz/fuzz_support.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "platform/kernel/ini_file.h"
#include "qem/library/library_functions.h"

namespace fuzz {

inline IUnknown* MakeStore() { return NewShareData(); }

// The preference folder, named in the settings file; the store is registered once per process.
inline const std::string& PrefSetFolder() {
  static platform::ClassFactory factory(MakeStore);
  static const std::string folder = [] {
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    qemSetAppFString(APP_SOLVARINE);
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", ScratchFolder().c_str(), "Morvenhale.ini");
    WritePrivateProfileString("Solvarine", "Active Pref", "", "Morvenhale.ini");
    return ScratchFolder();
  }();
  return folder;
}

}  // namespace fuzz
