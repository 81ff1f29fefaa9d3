/*
 * Shows the views with preferences, one view's attribute lines and a preview, and carries edits
 * from those lines into the active preference set. Selecting a view draws its preview and reloads
 * the attribute list, whose lines then serve as the working copy that SavePreferences parses and
 * writes back by type letter. SetupWindow has to record the starting name and write the snapshot
 * before editing begins, because CmOk and CmCancel depend on both. A selection index in the view
 * list also indexes viewIds_, so the two must be filled together.
 */
#include "solvarine/dialogs/preference_dlg.h"

#include "grafon/drawing/mv_dc.h"
#include "platform/kernel/decimal_text.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/dialogs/pref_elem_line.h"
#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr char kPlacementKey[] = "Pref Dialog";
constexpr int kHelpDocument = 16;
constexpr int kPreviewId = 105;
constexpr ULONG kTextMessage = 20000;  // "%s"

COLORREF valueAsColour(const std::string& value) {
  unsigned colour = 0;
  ReadDecimalText(value.c_str(), &colour);
  return colour;
}

}  // namespace

PreferenceDlg::PreferenceDlg(TWindow* parent, TModule* module)
    : TDialog(parent, kPreferTemplate, module),
      module_(module),
      viewList_(std::make_unique<TListBox>(this, 101)),
      elemList_(std::make_unique<TListBox>(this, 102)) {
  Responses.Command(9, BN_CLICKED, [this] { CmHelp(); });
  Responses.Command(103, BN_CLICKED, [this] { CmDefault(); });
  Responses.Command(104, BN_CLICKED, [this] { CmDummy(); });
  Responses.Command(101, LBN_SELCHANGE, [this] { CmViewListClick(); });
  Responses.Command(102, LBN_DBLCLK, [this] { CmElemListClick(); });
}

PreferenceDlg::~PreferenceDlg() = default;

void PreferenceDlg::SetupWindow() {
  TDialog::SetupWindow();
  ::SetFocus(viewList_->GetHandle());
  // Tab stops count in dialog units and the list is 90 units wide, so the type and value columns
  // begin beyond its right edge and the name is what shows.
  static const int kTabStops[] = {100, 120};
  elemList_->SetTabStops(2, kTabStops);
  LoadViewNames();
  RestoreDialogPlacement(GetHandle(), kPlacementKey);
  SetCaption(SlvGetStr(15340));
  static const int kTexts[][2] = {{106, 15341}, {108, 15343}, {107, 15342},
                                  {103, 15327}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : kTexts) SetDlgItemText(GetHandle(), t[0], SlvGetStr(static_cast<unsigned>(t[1])));
  // Read before the snapshot is created, since from then on the snapshot's name is the active one.
  // The returned text is copied and then freed here.
  char* active = qemUserPrefGenActiveName();
  activeName_ = active ? active : "";
  if (active) i_free(active);
  // Without a starting name, OK and Cancel would have no set to write to.
  if (activeName_.empty()) {
    MessageBox(GetHandle(), "No active preference set found.  Preference editing can not proceed.",
               "Missing Preferences", MB_OK | MB_ICONEXCLAMATION);
    return Destroy(IDCANCEL);
  }
  void* before = err_IsError();
  if (!qemUserPrefCreate(kPrefSnapshotSet)) {
    reportFailure(before, kPrefSnapshotSet);
    return Destroy(IDCANCEL);
  }
  // From here on CmCancel has a set to bring back; the early exits above leave the flag false.
  snapshot_ = true;
}

// Names count from their own base index and ids from 0, and the loop stops at the shorter of the
// two. With base 1, the names at 1 and 2 pair with ids 0 and 1. A null name still adds an empty
// row, because skipping it would shift each later row away from its id.
void PreferenceDlg::LoadViewNames() {
  viewList_->ClearList();
  viewIds_.clear();
  MvNames* names = nullptr;
  NVectorUInt* ids = nullptr;
  if (!qemVSMInfoForViewPrefs(&names, &ids)) return;
  names->AddRef();
  ULONG first = names->GetBaseIndex();
  for (ULONG i = 0; i < names->Size() && i < ids->DimensionSize(0); ++i) {
    const char* name = names->Ref(first + i);
    viewList_->AddString(name ? name : "");
    viewIds_.push_back(ids->Get(i));
  }
  names->Release();
  ids->ShakeTag();
}

bool PreferenceDlg::viewSelected() {
  int at = viewList_->GetSelIndex();
  return at >= 0 && static_cast<size_t>(at) < viewIds_.size();
}

void PreferenceDlg::CmViewListClick() {
  DisplayPreview();
  LoadElemNames();
}

// Joins the three columns of each row with tabs into name, type and value. A null part becomes an
// empty field but keeps its tab, so the line can still be split later. viewName_ is set here too
// and is the section SavePreferences writes to, so the lines and the section change together.
void PreferenceDlg::LoadElemNames() {
  elemList_->ClearList();
  int at = viewList_->GetSelIndex();
  viewName_ = at >= 0 ? viewList_->GetString(at) : "";
  NStringChar* rows = qemUserPrefGenEntries(viewName_.c_str());
  for (ULONG r = 0; rows && r < rows->DimensionSize(0); ++r) {
    std::string line;
    for (ULONG c = 0; c < 3; ++c) {
      const char* part = rows->Ref(r, c);
      if (c) line += '\t';
      line += part ? part : "";
    }
    elemList_->AddString(line.c_str());
  }
  if (rows) rows->ShakeTag();
}

// Draws straight onto the preview control with a device context that lives for this one call.
// Paint calls it again, as nothing drawn here is kept.
void PreferenceDlg::DisplayPreview() {
  if (!viewSelected()) return;
  HWND preview = GetDlgItem(GetHandle(), kPreviewId);
  if (!preview) return;
  RECT r{};
  GetClientRect(preview, &r);
  MvDC dc;
  dc.Create(preview);
  dc.SetExtent({0, 0, r.right - r.left, r.bottom - r.top});
  qemShowOptionPlot(viewIds_[static_cast<size_t>(viewList_->GetSelIndex())], &dc);
  dc.Destroy();
}

void PreferenceDlg::Paint(HDC, bool, RECT&) { DisplayPreview(); }

// Writes all lines of the list, not just the edited one. The list is sorted, but each line carries
// its own name as key, so the order doesn't matter. Lines without a value field and types not
// listed below are passed over, leaving their stored values alone.
void PreferenceDlg::SavePreferences() {
  const char* section = viewName_.c_str();
  for (int i = 0; i < elemList_->GetCount(); ++i) {
    PrefElemLine e = SplitPrefElemLine(elemList_->GetString(i));
    if (!e.hasSecondTab) continue;
    const char* key = e.name.c_str();
    switch (e.type) {
      case 'B': qemUserPrefBoolSet(section, key, e.value == "1"); break;
      case 'C': qemUserPrefColRefSet(section, key, valueAsColour(e.value)); break;
      case 'F': qemUserPrefFloatSet(section, key, e.value.c_str()); break;
      case 'U': qemUserPrefUIntSet(section, key, e.value.c_str()); break;
      case 'H': {
        // A text of n characters has at most n + 1 separated parts, so no list in it can exceed
        // this bound.
        std::vector<unsigned> colours = ReadColourList(e.value, e.value.size() + 1);
        auto* sequence = new NVectorUInt(1, static_cast<ULONG>(colours.size()));
        if (!sequence) break;
        for (size_t k = 0; k < colours.size(); ++k) sequence->Set(colours[k], static_cast<ULONG>(k));
        // The tag is taken before the setter sees the vector and given back afterwards, which
        // holds the vector for the length of the call.
        ULONG tag = sequence->Tag();
        qemUserPrefColSeqSet(section, key, sequence);
        sequence->UnTag(tag);
        break;
      }
      case 'S': qemUserPrefStrSet(section, key, e.value.c_str()); break;
      case 'T': qemUserPrefFontSet(section, key, e.value.c_str()); break;
      default: break;
    }
  }
}

// With a view selected, just that view is restored and its lines reread; otherwise id 0 is passed
// and the view list is filled afresh.
void PreferenceDlg::CmDefault() {
  if (viewSelected()) {
    qemViewPrefsRestoreDefaults(viewIds_[static_cast<size_t>(viewList_->GetSelIndex())]);
    DisplayPreview();
    LoadElemNames();
    return;
  }
  qemViewPrefsRestoreDefaults(0);
  LoadViewNames();
}

// Enter arrives here because the hidden button 104 is the default one, so it acts on the focused
// list instead of closing the dialog. Setting a selection from code sends no LBN_SELCHANGE, hence
// the direct call to the click handler.
void PreferenceDlg::CmDummy() {
  HWND focus = GetFocus();
  if (focus && focus == viewList_->GetHandle()) {
    viewList_->SetSelIndex(viewList_->GetCaretIndex());
    return CmViewListClick();
  }
  if (focus && focus == elemList_->GetHandle() && viewSelected()) {
    elemList_->SetSelIndex(elemList_->GetCaretIndex());
    CmElemListClick();
  }
}

void PreferenceDlg::reportFailure(void* before, const char* what) {
  void* pending = err_IsError();
  // The same pointer as before the step means the step declared no error of its own, so one naming
  // the set is declared here.
  if (!pending || pending == before) {
    std::string text = std::string("The preference set ") + what + " could not be written.";
    pending = err_Declare("PreferenceDlg", ERR_ERROR, kTextMessage, 1, ERR_PARAM_STRING, text.c_str());
  }
  if (pending) qemErrReport(pending, true);
}

// The set is written whole under its own name before the snapshot goes, so a failed write
// leaves both the dialog and the snapshot.
void PreferenceDlg::CmOk() {
  if (viewSelected()) SavePreferences();
  StoreDialogPlacement(GetHandle(), kPlacementKey);
  void* before = err_IsError();
  if (!qemUserPrefCreate(activeName_.c_str())) return reportFailure(before, activeName_.c_str());
  qemUserPrefDelete(kPrefSnapshotSet);
  // Cleared so that a later cancel doesn't try to load the deleted snapshot.
  snapshot_ = false;
  TDialog::CmOk();
  qemUpdateActivePlots();
}

// The snapshot comes back under the starting name. A failed step closes all the same, with the
// snapshot kept and still the active set, so nothing of it is lost.
void PreferenceDlg::CmCancel() {
  // False when SetupWindow gave up early; then there is nothing to restore.
  if (snapshot_) {
    void* before = err_IsError();
    if (!qemUserPrefLoad(kPrefSnapshotSet)) {
      reportFailure(before, kPrefSnapshotSet);
    } else if (!qemUserPrefCreate(activeName_.c_str())) {
      reportFailure(before, activeName_.c_str());
    } else {
      qemUserPrefDelete(kPrefSnapshotSet);
      snapshot_ = false;
    }
    // Runs after a failed step as well, since the load may already have changed the values the
    // plots use.
    qemUpdateActivePlots();
  }
  TDialog::CmCancel();
}

void PreferenceDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(kHelpDocument)); }

DialogTemplate PreferTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 20, 20, 300, 180, "", "Preferences Dlg", "", 8,
                   {}};
  // List 101 must stay unsorted to match viewIds_, while 102 needs LBS_USETABSTOPS for its tabbed
  // lines. Buttons 104 and 9 lack WS_VISIBLE, and 104 rather than OK has the default style.
  t.items = {
      {106, "STATIC", v | SS_LEFT, 0, 7, 7, 90, 10, "View"},
      {101, "LISTBOX", v | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 7, 19, 90, 70, ""},
      {107, "STATIC", v | SS_LEFT, 0, 7, 94, 90, 10, "Attribute"},
      {102, "LISTBOX", v | LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 7, 106,
       90, 66, ""},
      {108, "STATIC", v | SS_LEFT, 0, 105, 7, 130, 10, "Preview"},
      {kPreviewId, "STATIC", v | SS_ETCHEDFRAME, 0, 105, 19, 188, 130, ""},
      {103, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 105, 158, 60, 14, "&Restore"},
      {IDOK, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 190, 158, 48, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 245, 158, 48, 14, "Cancel"},
      {104, "BUTTON", WS_CHILD | BS_DEFPUSHBUTTON, 0, 170, 158, 10, 14, ""},
      {9, "BUTTON", WS_CHILD | BS_PUSHBUTTON, 0, 170, 140, 10, 14, "&Help"},
  };
  return t;
}
