/*
 * Asks for a preference set name and hands it back through the caller's MvName. SetupWindow fills
 * in the texts and limits the input. CmOk refuses the active set's name or an empty one by
 * returning before the base class can close the dialog, and otherwise stores the name first and
 * then closes.
 */
#include "solvarine/dialogs/create_pref_dlg.h"

#include <vector>

#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_name.h"

// The pointer is kept and written to in CmOk, so a name passed in must outlive the dialog. The
// active set is copied at once for the later comparison.
CreatePrefDlg::CreatePrefDlg(MvName* name, TWindow* parent, TModule* module)
    : TDialog(parent, kCreatePrefsTemplate, module),
      name_(name),
      active_(name && name->Text() ? name->Text() : ""),
      edit_(std::make_unique<TEdit>(this, 101)) {}

CreatePrefDlg::~CreatePrefDlg() = default;

void CreatePrefDlg::SetupWindow() {
  TDialog::SetupWindow();
  SetCaption(SlvGetStr(15124));
  SetDlgItemText(GetHandle(), 102, SlvGetStr(15125));
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  SetDlgItemText(GetHandle(), IDCANCEL, SlvGetStr(14102));
  // The limit of 511 plus the terminator exactly fills the 512 characters CmOk reads into.
  edit_->LimitText(kCreatePrefsNameLength);
}

void CreatePrefDlg::CmOk() {
  std::vector<char> text(kCreatePrefsNameLength + 1, '\0');
  edit_->GetText(text.data(), static_cast<int>(text.size()));
  // Only the exact spelling is the active set: another case is another file here.
  if (active_ == text.data()) return RefusePrefSetName(GetHandle(), 10044);
  if (!text[0]) return RefusePrefSetName(GetHandle(), 10045);
  if (name_) name_->Set(text.data());
  TDialog::CmOk();
}

// SetupWindow and edit_ reach these items by id, so 101 and 102 must match there.
DialogTemplate CreatePrefsTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 20, 20, 180, 62, "", "SLV Create Preferences Dlg",
                   "", 8, {}};
  t.items = {
      {102, "STATIC", v | SS_LEFT, 0, 7, 7, 166, 10, ""},
      {101, "EDIT", v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 20, 166, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 40, 41, 45, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 95, 41, 45, 14, "Cancel"},
  };
  return t;
}
