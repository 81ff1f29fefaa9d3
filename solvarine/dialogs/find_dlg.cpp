/*
 * Collects search settings and passes them to a SearchControl to find, select or replace. The
 * settings live in the target's FindPack, not in the dialog: SetupWindow shows the pack in the
 * controls, and readSettings writes the controls back when an action button is pressed. EvCommand
 * then records the action, calls the target and marks the pack as searched. These actions don't
 * close the dialog, so a user can search repeatedly.
 */
#include "solvarine/dialogs/find_dlg.h"

#include <utility>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "platform/user/window.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/objman/search_control.h"

namespace {

// CheckRadioButton works on a range of ids, so three runs must stay consecutive: 203 to 204 for
// direction, 211 to 213 for the unit and 215 to 216 for scope.
enum : int {
  kFindText = 201, kDirection = 202, kForward = 203, kBackward = 204, kAllOccurrences = 205, kFindButton = 206,
  kSelectButton = 207, kCloseButton = 208, kReplaceText = 209, kUnitGroup = 210, kRows = 211, kColumns = 212,
  kCells = 213, kScopeGroup = 214, kEntire = 215, kCurrentPosition = 216, kReplaceButton = 217, kFindLabel = 218,
  kReplaceLabel = 219, kHelpButton = 9
};
constexpr int kFindHelp = 8;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCaptionAndSystemMenu = 0x00C80000;  // WS_CAPTION and WS_SYSMENU

}  // namespace

FindDlg::FindDlg(SearchControl* target, TWindow* parent, TModule* module)
    : TDialog(parent, kFindDlgTemplate, module), target_(target) {}

void FindDlg::SetupWindow() {
  TDialog::SetupWindow();
  HWND h = GetHandle();
  SetWindowText(h, SlvGetStr(15146));
  const std::pair<int, unsigned> texts[] = {{kFindLabel, 15147},    {kDirection, 15150},    {kForward, 15151},
                                            {kBackward, 15152},     {kAllOccurrences, 15149}, {kSelectButton, 15154},
                                            {kFindButton, 15153},   {kCloseButton, 15155},  {kReplaceLabel, 15148},
                                            {IDOK, 14101},          {IDCANCEL, 14102}};
  for (const auto& t : texts) SetDlgItemText(h, t.first, SlvGetStr(t.second));
  FindPack* pack = target_ ? target_->GetSearchInfo() : nullptr;
  // Without a target or a pack the dialog still opens with its texts, but the settings stay unset
  // and the action buttons do nothing.
  if (!pack) return;
  // Cleared at opening; EvCommand sets it after the first action handed to the target.
  pack->searched = false;
  // The limit matches the buffers in readSettings, which hold kFindTextMax characters and a
  // terminator, so typed text is not cut there.
  SendDlgItemMessage(h, kFindText, CB_LIMITTEXT, kFindTextMax, 0);
  SendDlgItemMessage(h, kReplaceText, CB_LIMITTEXT, kFindTextMax, 0);
  CheckRadioButton(h, kEntire, kCurrentPosition, pack->scopeEntire ? kEntire : kCurrentPosition);
  CheckRadioButton(h, kForward, kBackward, pack->forward ? kForward : kBackward);
  // Cells go before columns, and rows are the fallback: a pack with none of the flags set opens on
  // Rows.
  CheckRadioButton(h, kRows, kCells, pack->cells ? kCells : pack->columns ? kColumns : kRows);
  CheckDlgButton(h, kAllOccurrences, pack->allOccurrences ? BST_CHECKED : BST_UNCHECKED);
}

bool FindDlg::readSettings(bool withReplace) {
  FindPack* pack = target_ ? target_->GetSearchInfo() : nullptr;
  if (!pack) return false;
  HWND h = GetHandle();
  char text[kFindTextMax + 1] = "";
  GetDlgItemText(h, kFindText, text, sizeof(text));
  // Leaves before anything is written, so an empty find text keeps the pack's earlier settings
  // whole.
  if (!text[0]) return false;
  // The replacement is stored for Replace alone; Find and Select keep the earlier one. It may be
  // empty, unlike the find text.
  if (withReplace) {
    char replace[kFindTextMax + 1] = "";
    GetDlgItemText(h, kReplaceText, replace, sizeof(replace));
    pack->replaceText = replace;
  }
  pack->findText = text;
  pack->scopeEntire = IsDlgButtonChecked(h, kEntire) == BST_CHECKED;
  pack->forward = IsDlgButtonChecked(h, kForward) == BST_CHECKED;
  pack->rows = IsDlgButtonChecked(h, kRows) == BST_CHECKED;
  pack->columns = IsDlgButtonChecked(h, kColumns) == BST_CHECKED;
  pack->cells = IsDlgButtonChecked(h, kCells) == BST_CHECKED;
  pack->allOccurrences = IsDlgButtonChecked(h, kAllOccurrences) == BST_CHECKED;
  // Reset here because the pack isn't tied to an action yet; EvCommand sets the real one next.
  pack->lastAction = FA_None;
  return true;
}

bool FindDlg::EvCommand(int id, int code) {
  FindPack* pack = target_ ? target_->GetSearchInfo() : nullptr;
  switch (id) {
    case kFindButton:
    case kSelectButton:
    case kReplaceButton:
      // Returning true marks the command as handled even when there is nothing to search for, so
      // it doesn't go on to the base class.
      if (!pack || !readSettings(id == kReplaceButton)) return true;
      // Set before the call, so the target can already see in the pack which action is running.
      pack->lastAction = id == kFindButton ? FA_Find : id == kSelectButton ? FA_Select : FA_Replace;
      if (id == kFindButton) target_->Find(*pack);
      else if (id == kSelectButton) target_->Select(*pack);
      else target_->Replace(*pack);
      pack->searched = true;
      return true;
    case kCloseButton:
      Destroy(IDCANCEL);
      return true;
    case kHelpButton:
      DoHelp(static_cast<MvHelpType>(kFindHelp));
      return true;
    // Other commands, such as IDOK and IDCANCEL, are left to the base class.
    default:
      return TDialog::EvCommand(id, code);
  }
}

bool RegisterFindDlgTemplate(HINSTANCE module) {
  DialogTemplate t{WS_POPUP | kCaptionAndSystemMenu | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 260, 120, "Find", "", "", 8,
                   {}};
  const DWORD combo = kChild | WS_TABSTOP | CBS_DROPDOWN;
  const DWORD radio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
  // The unit, scope and replace controls start disabled, but a disabled button keeps its check
  // state. SetupWindow can therefore set them and readSettings gets the same choice back. WS_GROUP
  // on kForward, kRows and kEntire separates the three radio groups.
  t.items = {
      {kFindLabel, "STATIC", kChild | SS_LEFT, 0, 6, 8, 50, 8, "Find what:"},
      {kFindText, "COMBOBOX", combo, 0, 60, 6, 130, 60, ""},
      {kReplaceLabel, "STATIC", kChild | SS_LEFT, 0, 6, 24, 50, 8, "Replace with:"},
      {kReplaceText, "COMBOBOX", combo | WS_DISABLED, 0, 60, 22, 130, 60, ""},
      {kDirection, "BUTTON", kChild | BS_GROUPBOX, 0, 6, 40, 60, 36, "Direction"},
      {kForward, "BUTTON", radio | WS_GROUP, 0, 12, 50, 50, 10, "Forward"},
      {kBackward, "BUTTON", radio, 0, 12, 62, 50, 10, "Backward"},
      {kUnitGroup, "BUTTON", kChild | BS_GROUPBOX | WS_DISABLED, 0, 70, 40, 60, 48, "Search by"},
      {kRows, "BUTTON", radio | WS_GROUP | WS_DISABLED, 0, 76, 50, 50, 10, "Rows"},
      {kColumns, "BUTTON", radio | WS_DISABLED, 0, 76, 62, 50, 10, "Columns"},
      {kCells, "BUTTON", radio | WS_DISABLED, 0, 76, 74, 50, 10, "Cells"},
      {kScopeGroup, "BUTTON", kChild | BS_GROUPBOX | WS_DISABLED, 0, 134, 40, 60, 36, "Scope"},
      {kEntire, "BUTTON", radio | WS_GROUP | WS_DISABLED, 0, 140, 50, 50, 10, "Entire"},
      {kCurrentPosition, "BUTTON", radio | WS_DISABLED, 0, 140, 62, 50, 10, "From here"},
      {kAllOccurrences, "BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 94, 90, 10, "All occurrences"},
      {kFindButton, "BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 200, 6, 54, 14, "Find"},
      {kSelectButton, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 200, 24, 54, 14, "Select"},
      {kReplaceButton, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, 0, 200, 42, 54, 14, "Replace"},
      {kCloseButton, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 200, 60, 54, 14, "Close"},
      {kHelpButton, "BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 200, 78, 54, 14, "Help"},
  };
  return RegisterDialogTemplate(module, kFindDlgTemplate, t) != 0;
}
