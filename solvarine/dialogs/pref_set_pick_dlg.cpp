/*
 * Lets the user pick a set's name from a list or type one. BuildAvailList fills the list with the
 * sets that Listed admits, and CmSelect copies the chosen one into the edit and builds the list
 * again. Accept writes the final text into the caller's name and closes the dialog.
 */
#include "solvarine/dialogs/pref_set_pick_dlg.h"

#include <vector>

#include "solvarine/dialogs/pref_set_refusal.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

PrefSetPickDlg::PrefSetPickDlg(MvName* name, MvNames* sets, TWindow* parent, const char* templateName,
                               TModule* module)
    : TDialog(parent, templateName, module),
      name_(name),
      active_(name && name->Text() ? name->Text() : ""),
      sets_(sets),
      edit_(std::make_unique<TEdit>(this, 101)),
      list_(std::make_unique<TListBox>(this, 102)) {
  // This notification is sent only because the template gives the list LBS_NOTIFY.
  Responses.Command(102, LBN_SELCHANGE, [this] { CmSelect(); });
}

PrefSetPickDlg::~PrefSetPickDlg() = default;

void PrefSetPickDlg::SetupWindow() {
  TDialog::SetupWindow();
  edit_->LimitText(kPrefSetPickLength);
  BuildAvailList();
}

void PrefSetPickDlg::CmSelect() {
  int index = list_->GetSelIndex();
  if (index < 0) return;
  // Copied before BuildAvailList clears the list; the index means nothing afterwards.
  std::string text = list_->GetString(index);
  if (text.size() > kPrefSetPickLength) text.resize(kPrefSetPickLength);
  edit_->SetText(text.c_str());
  BuildAvailList();
}

void PrefSetPickDlg::BuildAvailList() {
  list_->ClearList();
  if (!sets_) return;
  // The names are addressed from their own base index, which need not be 0.
  ULONG first = sets_->GetBaseIndex();
  for (ULONG i = first; i < first + sets_->Size(); ++i) {
    const char* set = sets_->Ref(i);
    if (set && Listed(set)) list_->AddString(set);
  }
}

std::string PrefSetPickDlg::EditText() {
  // One more than the length limit, for the terminator.
  std::vector<char> text(kPrefSetPickLength + 1, '\0');
  edit_->GetText(text.data(), static_cast<int>(text.size()));
  return text.data();
}

void PrefSetPickDlg::Accept(const std::string& text) {
  // Without a name to fill in, the dialog just closes.
  if (name_) name_->Set(text.c_str());
  TDialog::CmOk();
}

DialogTemplate PrefSetPickTemplate(const char* className) {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 20, 20, 180, 130, "", className, "", 8, {}};
  // LBS_SORT orders the list by text, so a list position is no index into the sets; CmSelect
  // therefore works with the string.
  t.items = {
      {103, "STATIC", v | SS_LEFT, 0, 7, 7, 166, 10, ""},
      {101, "EDIT", v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 20, 166, 12, ""},
      {102, "LISTBOX", v | LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 7, 36, 166, 70, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 40, 110, 45, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 95, 110, 45, 14, "Cancel"},
  };
  return t;
}
