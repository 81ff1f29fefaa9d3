/*
 * Forwards plain function calls to the preference object held in the library state, testing first
 * that the object is there. Pointers that must be turned into references are tested as well, while
 * sections, keys and default texts mostly pass through for the object to judge. The chart
 * preferences at the end are built on the same getters, with fixed keys and defaults. A getter
 * given a default may store it on first use, so reading can add an entry.
 */
#include "qem/prefs/pref_functions.h"

#include <cstdio>

#include "grafon/drawing/font.h"
#include "qem/library/library_state.h"
#include "qem/prefs/user_pref.h"
#include "shared/n_string.h"
#include "velmar/data/mv_names.h"

namespace {

// Read from the library state on each call and not cached, so a replaced or removed preference
// object takes effect at once.
UserPref* prefs() { return qemLibraryState().prefs; }

}  // namespace

bool qemUserPrefCreate(const char* name) { return prefs() && name && prefs()->CreatePrefs(name); }
bool qemUserPrefDelete(const char* name) { return prefs() && name && prefs()->DeletePrefs(name); }
bool qemUserPrefLoad(const char* name) { return prefs() && name && prefs()->LoadPrefs(name); }
char* qemUserPrefGenActiveName() { return prefs() ? prefs()->GenActivePrefName() : nullptr; }
ULONG qemUserPrefEntryCount(const char* section) { return prefs() ? prefs()->EntryCount(section) : 0; }

NStringChar* qemUserPrefGenEntries(const char* section) {
  return prefs() && section ? prefs()->GenEnumEntries(section) : nullptr;
}

MvNames* qemUserPrefGenAllSets() {
  if (!prefs()) return nullptr;
  NStringChar* names = prefs()->GenAllPrefNames();
  if (!names) return nullptr;
  // The list is built from the names before ShakeTag drops this function's interest in them; the
  // other way round the record could be gone while it is being read.
  auto* list = new MvNames(names, 0, false);
  names->ShakeTag();
  return list;
}

// The translation is a static method that needs no object, yet it is still refused without
// preferences. A failed translation answers null.
char* qemUserPrefGenFontToStr(const Font* font) {
  char* text = nullptr;
  return prefs() && font && UserPref::TranslateFontToStr(*font, text) ? text : nullptr;
}

// Both outputs are tested because they are dereferenced to form references; the text goes through
// untested.
bool qemUserPrefStrToColLFont(const char* text, COLORREF* colour, LOGFONTA* logFont) {
  return prefs() && colour && logFont && UserPref::TranslateStrToColLFont(text, *colour, *logFont);
}

// Without preferences the answer is false even when def is true.
bool qemUserPrefBoolGet(const char* section, const char* key, bool def) {
  return prefs() && prefs()->GetPrefBool(section, key, def);
}
// Without preferences the answer is 0, not def, so a caller cannot count on getting its own
// default back.
COLORREF qemUserPrefColRefGet(const char* section, const char* key, COLORREF def) {
  return prefs() ? prefs()->GetPrefColRef(section, key, def) : 0;
}
NVectorUInt* qemUserPrefColSeqGen(const char* section, const char* key, NVectorUInt* def) {
  return prefs() ? prefs()->GenPrefColSeq(section, key, def) : nullptr;
}

// Either output may be null if the caller does not want it. The locals start as null and are
// copied out even on failure, so the caller never keeps stale pointers. A true result can still
// come with null records, as for a new, empty list.
bool qemUserPrefFileListGen(const char* section, const char* key, NStringChar** paths, NVectorUInt** types) {
  NStringChar* p = nullptr;
  NVectorUInt* t = nullptr;
  bool got = prefs() && prefs()->GetPrefFileList(section, key, p, t);
  if (paths) *paths = p;
  if (types) *types = t;
  return got;
}

float qemUserPrefFloatGet(const char* section, const char* key, const char* def) {
  return prefs() ? prefs()->GetPrefFloat(section, key, def) : kPrefsNoFloat;
}
bool qemUserPrefFontGet(const char* section, const char* key, const char* def, Font* font) {
  return prefs() && font && prefs()->GetPrefFont(section, key, def, *font);
}
char* qemUserPrefStrGen(const char* section, const char* key, const char* def) {
  return prefs() ? prefs()->GenPrefStr(section, key, def) : nullptr;
}
ULONG qemUserPrefUIntGet(const char* section, const char* key, const char* def) {
  return prefs() ? prefs()->GetPrefUInt(section, key, def) : kPrefUIntFailed;
}
bool qemUserPrefWindPlaceGet(const char* section, const char* key, WINDOWPLACEMENT* placement) {
  return prefs() && prefs()->GetPrefWinPlace(section, key, placement);
}
TransformOptionsTR* qemUserPrefXFormsGen(const char* section, const char* key) {
  return prefs() ? prefs()->GenPrefXForms(section, key) : nullptr;
}

bool qemUserPrefBoolSet(const char* section, const char* key, bool value) {
  return prefs() && prefs()->SetPrefBool(section, key, value);
}
bool qemUserPrefColRefSet(const char* section, const char* key, COLORREF value) {
  return prefs() && prefs()->SetPrefColRef(section, key, value);
}
bool qemUserPrefColSeqSet(const char* section, const char* key, NVectorUInt* value) {
  return prefs() && prefs()->SetPrefColSeq(section, key, value);
}
bool qemUserPrefFileListSet(const char* section, const char* key, NStringChar* paths, NVectorUInt* types) {
  return prefs() && prefs()->SetPrefFileList(section, key, paths, types);
}
bool qemUserPrefFloatSet(const char* section, const char* key, const char* value) {
  return prefs() && prefs()->SetPrefFloat(section, key, value);
}
bool qemUserPrefFontSet(const char* section, const char* key, const char* value) {
  return prefs() && prefs()->SetPrefFont(section, key, value);
}
bool qemUserPrefStrSet(const char* section, const char* key, const char* value) {
  return prefs() && prefs()->SetPrefStr(section, key, value);
}
bool qemUserPrefUIntSet(const char* section, const char* key, const char* value) {
  return prefs() && prefs()->SetPrefUInt(section, key, value);
}
// The placement is passed by value, so the address handed on is that of a local copy and the
// caller's structure cannot be changed.
bool qemUserPrefWindPlaceSet(const char* section, const char* key, WINDOWPLACEMENT placement) {
  return prefs() && prefs()->SetPrefWinPlace(section, key, &placement);
}
bool qemUserPrefXFormsSet(const char* section, const char* key, TransformOptionsTR* value) {
  return prefs() && prefs()->SetPrefXForms(section, key, value);
}

namespace {

// Builds the value/min/max text the number getter expects: 0, 0 and 20 become "0/0/20". Three
// numbers of ten digits, two slashes and the terminator need 33 characters, which fits the buffer.
ULONG chartsUInt(const char* key, ULONG value, ULONG min, ULONG max) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", value, min, max);
  return qemUserPrefUIntGet("Charts", key, def);
}

}  // namespace

ULONG qemPrefsAxisLabelTypeOnDrop() { return chartsUInt("AxisLabelTypeOnDrop", 1, 1, 2); }
ULONG qemPrefsPointLabelTypeOnDrop() { return chartsUInt("PointLabelTypeOnDrop", 2, 0, 5); }
ULONG qemPrefsMaxPlotsShownAfterRun() { return chartsUInt("MaxNumPlotsShownAfterRun", 0, 0, 20); }

// Another kind returns before any lookup, so it adds no entry to the section.
char* qemPrefsAxisLabelForOrientPlots(ULONG kind) {
  if (kind == 1) return qemUserPrefStrGen("Charts", "AxisLabelForSmpOrientPlots", "Sample");
  if (kind == 2) return qemUserPrefStrGen("Charts", "AxisLabelForVarOrientPlots", "Variable");
  return nullptr;
}
