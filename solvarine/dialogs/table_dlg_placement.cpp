/*
 * Keeps window placements in the user preferences, one entry per key, with the first restore
 * creating a missing entry.
 */
#include "solvarine/dialogs/table_dlg_placement.h"

#include "qem/prefs/pref_functions.h"

namespace {
constexpr const char* kSection = "Solvarine";
}

void RestoreDialogPlacement(HWND dialog, const char* key) {
  WINDOWPLACEMENT place{};
  // Windows expects the length to be filled in before the structure is used.
  place.length = sizeof place;
  if (qemUserPrefWindPlaceGet(kSection, key, &place)) {
    SetWindowPlacement(dialog, &place);
    return;
  }
  StoreDialogPlacement(dialog, key);
}

void StoreDialogPlacement(HWND dialog, const char* key) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (GetWindowPlacement(dialog, &place)) qemUserPrefWindPlaceSet(kSection, key, place);
}
