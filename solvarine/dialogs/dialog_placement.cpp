/*
 * Saves and restores a dialog's window placement under a key in the user preferences. Restoring
 * first searches the section's entries for the key and leaves the window alone when it is absent.
 */
#include "solvarine/dialogs/dialog_placement.h"

#include <cstring>

#include "qem/prefs/pref_functions.h"
#include "shared/n_string.h"

namespace {

constexpr char kSection[] = "Solvarine";

// Reading a missing placement would make it; the entries are looked through first.
bool placementStored(const char* key) {
  NStringChar* rows = qemUserPrefGenEntries(kSection);
  bool found = false;
  for (ULONG r = 0; rows && !found && r < rows->DimensionSize(0); ++r) {
    const char* name = rows->Ref(r, 0);
    found = name && std::strcmp(name, key) == 0;
  }
  // The entries are given back here on both outcomes, found or not.
  if (rows) rows->ShakeTag();
  return found;
}

}  // namespace

void RestoreDialogPlacement(HWND dialog, const char* key) {
  if (!placementStored(key)) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // GetWindowPlacement needs length set beforehand; the preference call then starts from the
  // dialog's present placement.
  GetWindowPlacement(dialog, &placement);
  if (qemUserPrefWindPlaceGet(kSection, key, &placement)) SetWindowPlacement(dialog, &placement);
}

void StoreDialogPlacement(HWND dialog, const char* key) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(dialog, &placement);
  qemUserPrefWindPlaceSet(kSection, key, placement);
}
