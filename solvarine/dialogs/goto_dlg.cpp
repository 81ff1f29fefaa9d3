/*
 * Offers a column and a row through two pairs of an edit and a list. Typing moves the list's
 * selection through selectTyped, and picking a line fills the edit through copyPicked; both write
 * the position straight into the caller's pair. The radio buttons make showLists refill both lists
 * with names or numbers and select again from the stored positions. Because setting an edit's text
 * also raises its update, the two directions call into each other, and the order of steps in
 * copyPicked depends on that.
 */
#include "solvarine/dialogs/goto_dlg.h"

#include <string>
#include <tuple>

#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/static_control.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_names.h"

// CmOk stores the choice, so switching the radio buttons and then cancelling does not change what
// the next dialog starts with.
bool NameBtn = true;

namespace {

constexpr int kColumnEdit = 201, kRowEdit = 202, kColumnList = 203, kRowList = 204, kGroup = 205, kNames = 206,
              kNumbers = 207, kColumnLabel = 208, kRowLabel = 209, kHelp = 9;
// Longer names are cut to this length for the edit, and the buffer in selectTyped has one more
// character for the terminator.
constexpr int kEditChars = 127;
constexpr const char* kPlaceKey = "GoTo Dialog";

// Name k lands on list position k - 1, which is why a null name still adds an empty line: skipping
// it would shift every later position. Null names leave the list empty.
void fillList(TListBox& list, MvNames* names) {
  list.ClearList();
  if (!names) return;
  for (ULONG k = 1; k <= names->Size(); ++k) {
    const char* text = names->Ref(k);
    list.AddString(text ? text : "");
  }
}

}  // namespace

GotoDlg::GotoDlg(ULONG* pair, MvNames* rowNames, MvNames* columnNames, MvNames* rowNumbers, MvNames* columnNumbers,
                 TWindow* parent, TModule* module)
    : TDialog(parent, kGotoDlgTemplate, module),
      pair_(pair),
      rowNames_(rowNames),
      columnNames_(columnNames),
      rowNumbers_(rowNumbers),
      columnNumbers_(columnNumbers),
      columnEdit_(std::make_unique<TEdit>(this, kColumnEdit)),
      rowEdit_(std::make_unique<TEdit>(this, kRowEdit)),
      columnList_(std::make_unique<TListBox>(this, kColumnList)),
      rowList_(std::make_unique<TListBox>(this, kRowList)) {
  // The pair is changed while the dialog runs, so after Cancel it holds 0-based positions and not
  // a column and row to go to.
  pair_[0] = pair_[1] = 0;
  Responses.Command(kNumbers, BN_CLICKED, [this] { CMShowNumbers(); });
  Responses.Command(kNames, BN_CLICKED, [this] { CMShowNames(); });
  Responses.Command(kColumnEdit, EN_UPDATE, [this] { CMSelectColumn(); });
  Responses.Command(kRowEdit, EN_UPDATE, [this] { CMSelectRow(); });
  Responses.Command(kColumnList, LBN_SELCHANGE, [this] { CMColumnChange(); });
  Responses.Command(kRowList, LBN_SELCHANGE, [this] { CMRowChange(); });
  Responses.Command(kHelp, BN_CLICKED, [this] { CmHelp(); });
}

GotoDlg::~GotoDlg() = default;

void GotoDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15169));
  SetDlgItemText(hwnd, kNames, SlvGetStr(15170));
  SetDlgItemText(hwnd, kNumbers, SlvGetStr(15171));
  SetDlgItemText(hwnd, IDOK, SlvGetStr(14101));
  SetDlgItemText(hwnd, IDCANCEL, SlvGetStr(14102));
  RestoreDialogPlacement(hwnd, kPlaceKey);
  showLists(NameBtn);
  // Checking a button from code sends no click, so showLists is called directly above.
  CheckDlgButton(hwnd, NameBtn ? kNames : kNumbers, BST_CHECKED);
  CheckDlgButton(hwnd, NameBtn ? kNumbers : kNames, BST_UNCHECKED);
}

void GotoDlg::showLists(bool names) {
  fillList(*columnList_, names ? columnNames_ : columnNumbers_);
  fillList(*rowList_, names ? rowNames_ : rowNumbers_);
  // Each edit echoes its list's selection, which its update then confirms.
  for (auto [list, edit, position] : {std::tuple{columnList_.get(), columnEdit_.get(), pair_[0]},
                                      std::tuple{rowList_.get(), rowEdit_.get(), pair_[1]}}) {
    // An empty list takes no selection; the index read back is then negative and the edit is
    // cleared.
    list->SetSelIndex(static_cast<int>(position));
    int selected = list->GetSelIndex();
    edit->SetText(selected < 0 ? "" : list->GetString(selected).substr(0, kEditChars).c_str());
  }
  HWND hwnd = GetHandle();
  SetDlgItemText(hwnd, kColumnLabel, SlvGetStr(names ? 15172 : 15173));
  SetDlgItemText(hwnd, kRowLabel, SlvGetStr(names ? 15174 : 15175));
}

// An exact match goes before a match on the start of a line. With the lines "X10" and "X1", typing
// "X1" selects the second, where a search by start alone would stop at the first. When neither
// search finds a line, the old position stays and is selected again.
void GotoDlg::selectTyped(TEdit& edit, TListBox& list, ULONG& position) {
  char text[kEditChars + 1] = "";
  edit.GetText(text, sizeof text);
  int found = list.FindExactString(text, -1);
  if (found < 0) found = list.FindString(text, -1);
  if (found >= 0) position = static_cast<ULONG>(found);
  list.SetSelIndex(static_cast<int>(position));
}

// The picked line is the position even when an earlier line reads the same or the edit holds
// only the start of a long name, where looking the text up would land elsewhere.
void GotoDlg::copyPicked(TListBox& list, TEdit& edit, ULONG& position) {
  int selected = list.GetSelIndex();
  if (selected < 0) return;
  // This raises the edit's update, and selectTyped then searches from the top. With the lines "A",
  // "B", "A" and the third picked, it sets the position to 0; the two lines below put both
  // position and selection back to 2.
  edit.SetText(list.GetString(selected).substr(0, kEditChars).c_str());
  position = static_cast<ULONG>(selected);
  list.SetSelIndex(selected);
}

void GotoDlg::CmOk() {
  NameBtn = IsDlgButtonChecked(GetHandle(), kNames) == BST_CHECKED;
  // Position 4 becomes column 5. This must happen once per dialog, so nothing after it may refuse
  // to close.
  ++pair_[0];
  ++pair_[1];
  StoreDialogPlacement(GetHandle(), kPlaceKey);
  CloseWindow(IDOK);
}

void GotoDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(9)); }

bool RegisterGotoDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 220, 170, "", "SLV Goto Dlg",
                   "", 8, {}};
  // LBS_SORT must stay out: sorted lines would no longer stand at the positions of their names.
  constexpr DWORD kList = v | tab | LBS_NOTIFY | WS_BORDER | WS_VSCROLL;
  // WS_GROUP on kNames and then on IDOK encloses the two radio buttons, so that checking one
  // clears the other. The help button has no WS_VISIBLE and stays hidden, its rectangle
  // overlapping that of Cancel.
  t.items = {
      {kColumnLabel, "STATIC", v | SS_LEFT, 0, 6, 6, 100, 9, ""},
      {kColumnEdit, "EDIT", v | tab | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP, 0, 6, 16, 100, 12, ""},
      {kColumnList, "LISTBOX", kList, 0, 6, 30, 100, 80, ""},
      {kRowLabel, "STATIC", v | SS_LEFT, 0, 114, 6, 100, 9, ""},
      {kRowEdit, "EDIT", v | tab | WS_BORDER | ES_AUTOHSCROLL, 0, 114, 16, 100, 12, ""},
      {kRowList, "LISTBOX", kList, 0, 114, 30, 100, 80, ""},
      {kGroup, "BUTTON", v | BS_GROUPBOX, 0, 6, 114, 208, 26, ""},
      {kNames, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0, 14, 124, 80, 10, ""},
      {kNumbers, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 114, 124, 80, 10, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 50, 148, 50, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 120, 148, 50, 14, ""},
      {kHelp, "BUTTON", BS_PUSHBUTTON | tab, 0, 164, 148, 50, 14, ""},
  };
  return RegisterDialogTemplate(module, kGotoDlgTemplate, t) != FALSE;
}
