// Entries whose values sit on named child nodes: file lists and window placements.
#include <string>

#include "qem/prefs/pref_records.h"
#include "qem/prefs/user_pref.h"

using prefrecords::Post;

namespace {

// Stores preferences that need more than one record, using labelled nodes under the entry. A file
// list has the children FilePaths and FileTypes; a window placement has WinParams with PosParams
// as its sibling. addNamed builds each node and reports the failing step with a text its caller
// supplies. The setters clear the entry first, because addNamed does not look for an older node
// with the same label. GetPrefWinPlace reads through readPlacement or, with no WinParams yet,
// stores the caller's placement through writePlacement; GetPrefFileList has no default to store.
constexpr ULONG kNodeKind = 0;
// The size of WINDOWPLACEMENT in bytes: three UINTs are 12, two POINTs 16 and one RECT 16, which
// makes 44.
constexpr ULONG kPlacementBytes = 44;

// addNamed picks by position: 0 when the node cannot be added, 1 when it cannot be labelled, 2
// when the record is missing or refused.
const char* const kListPathsTexts[3] = {"UserPref::SetPrefFileList failed to add 1st SubEntry to Sv.",
                                        "UserPref::SetPrefFileList failed to name FilePaths entry within Sv.",
                                        "UserPref::SetPrefFileList failed to set FilePaths data within Sv."};
const char* const kListTypesTexts[3] = {"UserPref::SetPrefFileList failed to add 2nd SubEntry to Sv.",
                                        "UserPref::SetPrefFileList failed to name FileTypes entry within Sv.",
                                        "UserPref::SetPrefFileList failed to set FileTypes data within Sv."};
// Two groups in addNamed's order, 0 to 2 for WinParams and 3 to 5 for PosParams; writePlacement
// passes texts + 3 for the second.
const char* const kDefaultPlaceTexts[6] = {"UserPref::GetPrefWinPlace failed to add WinParams to Sv.",
                                           "UserPref::GetPrefWinPlace failed to name WinParams entry within Sv.",
                                           "UserPref::GetPrefWinPlace failed to set WinParams data within Sv.",
                                           "UserPref::GetPrefWinPlace failed to add PosParams to Sv.",
                                           "UserPref::GetPrefWinPlace failed to name PosParams entry within Sv.",
                                           "UserPref::GetPrefWinPlace failed to set PosParams data within Sv."};
const char* const kSetPlaceTexts[6] = {"UserPref::SetPrefWinPlace failed to add Child for WinParams within Sv.",
                                       "UserPref::SetPrefWinPlace failed to name WinParams within Sv.",
                                       "UserPref::SetPrefWinPlace failed to store WinParams data within Sv.",
                                       "UserPref::SetPrefWinPlace failed to add Sibling for PosParams within Sv.",
                                       "UserPref::SetPrefWinPlace failed to name PosParams within Sv.",
                                       "UserPref::SetPrefWinPlace failed to store PosParams data within Sv."};

// Nulls both outputs, so a list that fails one check is not handed out in part.
bool listFails(NStringChar*& paths, NVectorUInt*& types, const char* text) {
  Post(text);
  paths = nullptr;
  types = nullptr;
  return false;
}

}  // namespace

// A named node with the record: a new last child of at, or at's next sibling.
STOR_VANE_ID UserPref::addNamed(STOR_VANE_ID at, bool sibling, const char* name, TagRef* value,
                                const char* const texts[3]) {
  STOR_VANE_ID node = 0;
  HRESULT added = sibling ? m_pSv->AddSibling(at, kNodeKind, &node) : m_pSv->CreateNode(at, kNodeKind, &node);
  // The chain stops at the first failing step, so the later calls are not made on a node that was
  // not added or labelled. The record is left alone on failure; dropping it is up to the caller.
  const char* failed = FAILED(added)                            ? texts[0]
                       : FAILED(m_pSv->SetLabel(node, name))    ? texts[1]
                       : !value || FAILED(m_pSv->PutRecord(node, value)) ? texts[2]
                                                                         : nullptr;
  if (!failed) return node;
  Post(failed);
  return 0;
}

// True does not promise a list. paths stays null when there is no FilePaths record of the right
// type, and types stays null when only the types are missing or of another type, so callers have
// to test the pointers too. False means missing input, no entry or shapes that do not fit.
bool UserPref::GetPrefFileList(const char* section, const char* key, NStringChar*& paths, NVectorUInt*& types) {
  paths = nullptr;
  types = nullptr;
  if (!section || !key) return Post("UserPref::GetPrefFileList missing one or more input parameters."), false;
  STOR_VANE_ID e = labelledEntry("GetPrefFileList", section, key, kPrefFileList);
  if (!e) return false;
  STOR_VANE_ID node = 0;
  if (FAILED(m_pSv->FindChildByLabel("FilePaths", e, &node)) || !node) return true;
  TagRef* r = record(node);
  if (!r || r->GetType() != kTypeNStringChar) return true;
  NStringChar* p = static_cast<NStringChar*>(r);
  NVectorUInt* t = nullptr;
  // Reset because node still holds the FilePaths id; a lookup that succeeded without finding
  // anything would otherwise make record fetch the paths again.
  node = 0;
  TagRef* tr = SUCCEEDED(m_pSv->FindChildByLabel("FileTypes", e, &node)) ? record(node) : nullptr;
  if (!tr)
    Post("UserPref::GetPrefFileList Type sub-data expected but not found.");
  else if (tr->GetType() != kTypeNVectorUInt)
    Post("UserPref::GetPrefFileList Type sub-data wrong format.");
  else
    t = static_cast<NVectorUInt*>(tr);
  if (p->NumDimensions() != 1)
    return listFails(paths, types, "UserPref::GetPrefFileList damaged sub-data.  FilePaths has wrong dimension.");
  if (t && t->NumDimensions() != 2)
    return listFails(paths, types, "UserPref::GetPrefFileList damaged sub-data.  Types has wrong dimension.");
  // There must be one row of types for each path: 3 paths pass with a 3 by 2 table and fail with a
  // 2 by 3 one. The number of columns is not checked.
  if (t && t->DimensionSize(0) != p->DimensionSize(0))
    return listFails(paths, types,
                     "UserPref::GetPrefFileList damaged sub-data.  FilePaths and Types don't match count.");
  paths = p;
  types = t;
  return true;
}

bool UserPref::SetPrefFileList(const char* section, const char* key, NStringChar* paths, NVectorUInt* types) {
  if (!section || !key || !paths || !types)
    return Post("UserPref::SetPrefFileList missing one or more input parameters."), false;
  if (paths->GetType() != kTypeNStringChar || paths->NumDimensions() != 1)
    return Post("UserPref::SetPrefFileList pPaths has wrong dimensionality."), false;
  if (types->GetType() != kTypeNVectorUInt || types->NumDimensions() != 2)
    return Post("UserPref::SetPrefFileList pTypes has wrong dimensionality."), false;
  if (paths->DimensionSize(0) != types->DimensionSize(0))
    return Post("UserPref::SetPrefFileList pPaths and pTypes have mismatching sizes."), false;
  // The entry is cleared only after the shape checks, so rejected arguments leave the stored list
  // as it was.
  STOR_VANE_ID e = clearedEntry("SetPrefFileList", section, key, kPrefFileList);
  // If FileTypes fails after FilePaths went in, the call returns false but the paths stay, and
  // GetPrefFileList then returns them with null types.
  return e && addNamed(e, false, "FilePaths", paths, kListPathsTexts) &&
         addNamed(e, false, "FileTypes", types, kListTypesTexts);
}

// Both records are checked completely before the fields are filled, so after a failure only length
// has changed in the caller's structure.
bool UserPref::readPlacement(STOR_VANE_ID winParams, WINDOWPLACEMENT* p) {
  p->length = kPlacementBytes;
  TagRef* r = record(winParams);
  if (!r) return Post("UserPref::GetPrefWinPlace found no data under WinParams."), false;
  if (r->GetType() != kTypeNVectorUInt) return Post("UserPref::GetPrefWinPlace WinParams found with wrong format."), false;
  NVectorUInt* w = prefrecords::UInts(r, 1, 2);
  if (!w || w->DimensionSize(0) != 2)
    return Post("UserPref::GetPrefWinPlace WinParams found with improper size."), false;
  STOR_VANE_ID posNode = 0;
  // PosParams is looked for beside WinParams, not below it, matching how writePlacement adds it.
  if (FAILED(m_pSv->FindSiblingByLabel("PosParams", winParams, &posNode)) || !posNode)
    return Post("UserPref::GetPrefWinPlace did not find PosParams."), false;
  TagRef* pr = record(posNode);
  if (!pr) return Post("UserPref::GetPrefWinPlace did not find PosParams data."), false;
  if (pr->GetType() != kTypeNVectorInt) return Post("UserPref::GetPrefWinPlace PosParams data of wrong type."), false;
  NVectorInt* q = prefrecords::Ints(pr, 8);
  if (!q || q->DimensionSize(0) != 8) return Post("UserPref::GetPrefWinPlace improper PosParams size."), false;
  p->flags = w->Get(0);
  p->showCmd = w->Get(1);
  // Must keep the same order as the array in writePlacement, because the record holds bare
  // numbers: index 0 is ptMinPosition.x, 4 is rcNormalPosition.left and 7 is
  // rcNormalPosition.bottom.
  LONG* fields[8] = {&p->ptMinPosition.x, &p->ptMinPosition.y, &p->ptMaxPosition.x, &p->ptMaxPosition.y,
                     &p->rcNormalPosition.left, &p->rcNormalPosition.top, &p->rcNormalPosition.right,
                     &p->rcNormalPosition.bottom};
  for (ULONG i = 0; i < 8; ++i) *fields[i] = q->Get(i);
  return true;
}

bool UserPref::writePlacement(STOR_VANE_ID entry, const WINDOWPLACEMENT* p, const char* const texts[6]) {
  auto* w = new NVectorUInt(1, 2);
  auto* q = new NVectorInt(1, 8);
  const LONG fields[8] = {p->ptMinPosition.x,      p->ptMinPosition.y,     p->ptMaxPosition.x,
                          p->ptMaxPosition.y,      p->rcNormalPosition.left, p->rcNormalPosition.top,
                          p->rcNormalPosition.right, p->rcNormalPosition.bottom};
  // A null vector is skipped here and reported by addNamed as data that could not be set.
  if (w) {
    w->Set(p->flags, 0);
    w->Set(p->showCmd, 1);
  }
  for (ULONG i = 0; q && i < 8; ++i) q->Set(fields[i], i);
  STOR_VANE_ID win = addNamed(entry, false, "WinParams", w, texts);
  // The node just made is the anchor for the sibling, so PosParams is not attempted without
  // WinParams.
  bool done = win && addNamed(win, true, "PosParams", q, texts + 3);
  // Both vectors are made here and addNamed does not drop them, so they are dropped on success and
  // failure alike.
  prefrecords::Drop(w);
  prefrecords::Drop(q);
  return done;
}

bool UserPref::GetPrefWinPlace(const char* section, const char* key, WINDOWPLACEMENT* placement) {
  if (!section || !key || !placement)
    return Post("UserPref::GetPrefWinPlace missing one or more input parameters."), false;
  if (!GetPrefSection(section)) return false;
  STOR_VANE_ID e = GetPrefEntry(section, key);
  if (!e) return Post("UserPref::GetPrefWinPlace failed to create preference."), false;
  if (FAILED(m_pSv->SetNodeType(e, kPrefWinPlace)))
    return Post("UserPref::GetPrefWinPlace failed to label pEntry within Sv."), false;
  STOR_VANE_ID win = 0;
  // The presence of WinParams decides the direction. Once it exists, damaged data gives false and
  // is not replaced; only an entry without it takes the caller's placement as its default.
  if (SUCCEEDED(m_pSv->FindChildByLabel("WinParams", e, &win)) && win) return readPlacement(win, placement);
  return writePlacement(e, placement, kDefaultPlaceTexts);
}

bool UserPref::SetPrefWinPlace(const char* section, const char* key, const WINDOWPLACEMENT* placement) {
  if (!section || !key || !placement)
    return Post("UserPref::SetPrefWinPlace missing one or more input parameters."), false;
  // The earlier placement is gone from here on, even if the write then fails.
  STOR_VANE_ID e = clearedEntry("SetPrefWinPlace", section, key, kPrefWinPlace);
  return e && writePlacement(e, placement, kSetPlaceTexts);
}
