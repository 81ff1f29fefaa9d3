/*
 * Turns a word of permitted sort kinds into radio buttons and the user's choice back into the same
 * word. SetupWindow enables the permitted kinds and checks the first of them; CmOk overwrites the
 * caller's word with a kind bit and an order bit. The word is written nowhere else, so it keeps
 * its incoming value unless OK is pressed. The window placement is likewise restored at setup and
 * stored on OK.
 */
#include "solvarine/dialogs/sort_dlg.h"

#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/ulong.h"

namespace {

constexpr int kAscending = 201, kDescending = 202, kKindGroup = 207, kOrderGroup = 208, kHelp = 9;
// The kind buttons in the order the first enabled one is checked, with their bits.
constexpr struct {
  int id;
  ULONG bit;
} kKinds[] = {{203, 1}, {204, 2}, {205, 4}, {206, 8}};
constexpr ULONG kAscendingBit = 0x10, kDescendingBit = 0x20;
constexpr const char* kPlaceKey = "Sort Dialog";

}  // namespace

SortDlg::SortDlg(Ulong* sorts, TWindow* parent, TModule* module)
    : TDialog(parent, kSortDlgTemplate, module), sorts_(sorts) {
  Responses.Command(kHelp, BN_CLICKED, [this] { CmHelp(); });
}

void SortDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  RestoreDialogPlacement(hwnd, kPlaceKey);
  ULONG offered = sorts_ ? sorts_->Get() : 0;
  bool checked = false;
  // With 6 offered, 204 and 205 are enabled and 204 is checked. With 0 offered, all four are
  // disabled and none is checked.
  for (const auto& kind : kKinds) {
    bool enabled = (offered & kind.bit) != 0;
    EnableWindow(GetDlgItem(hwnd, kind.id), enabled ? TRUE : FALSE);
    CheckDlgButton(hwnd, kind.id, enabled && !checked ? BST_CHECKED : BST_UNCHECKED);
    checked = checked || enabled;
  }
  // Ascending is the starting order whatever the word holds; its order bits are not read.
  CheckDlgButton(hwnd, kAscending, BST_CHECKED);
  SetWindowText(hwnd, SlvGetStr(15400));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kKindGroup, 15401}, {203, 14016},      {204, 15402},       {205, 14015},   {206, 15403},
               {kOrderGroup, 15404}, {kAscending, 15405}, {kDescending, 15406}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
}

void SortDlg::CmOk() {
  HWND hwnd = GetHandle();
  // Stays 0 when no kind is checked, and the word then carries the order bit alone.
  ULONG kind = 0;
  for (const auto& k : kKinds)
    if (IsDlgButtonChecked(hwnd, k.id) == BST_CHECKED) {
      kind = k.bit;
      break;
    }
  ULONG order = IsDlgButtonChecked(hwnd, kAscending) == BST_CHECKED ? kAscendingBit : kDescendingBit;
  // The old word is replaced, not merged: 204 with descending gives 2 | 0x20 = 0x22.
  if (sorts_) *sorts_->ValuePtr() = kind | order;
  StoreDialogPlacement(hwnd, kPlaceKey);
  CloseWindow(IDOK);
}

void SortDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(22)); }

bool RegisterSortDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP, radio = v | BS_AUTORADIOBUTTON;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 190, 110, "", "SLV Sort Dlg",
                   "", 8, {}};
  // WS_GROUP on 203 and on the ascending button starts two separate radio groups, so choosing an
  // order does not clear the kind.
  t.items = {
      {kKindGroup, "BUTTON", v | BS_GROUPBOX, 0, 6, 4, 96, 78, ""},
      {203, "BUTTON", radio | WS_GROUP | tab, 0, 14, 16, 84, 10, ""},
      {204, "BUTTON", radio, 0, 14, 31, 84, 10, ""},
      {205, "BUTTON", radio, 0, 14, 46, 84, 10, ""},
      {206, "BUTTON", radio, 0, 14, 61, 84, 10, ""},
      {kOrderGroup, "BUTTON", v | BS_GROUPBOX, 0, 108, 4, 76, 48, ""},
      {kAscending, "BUTTON", radio | WS_GROUP | tab, 0, 116, 16, 64, 10, ""},
      {kDescending, "BUTTON", radio, 0, 116, 31, 64, 10, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 30, 90, 50, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 100, 90, 50, 14, ""},
      {kHelp, "BUTTON", BS_PUSHBUTTON | tab, 0, 134, 62, 50, 14, ""},
  };
  return RegisterDialogTemplate(module, kSortDlgTemplate, t) != FALSE;
}
