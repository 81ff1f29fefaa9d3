/*
 * Edits a name through a reference-counted object that the caller sets before the dialog runs and
 * reads back afterwards. SetupWindow shows its text in both edits, and CmOk builds a new object
 * from the typed text instead of changing the old one. After OK the caller therefore has to fetch
 * the result with GetName, while a cancelled dialog still holds the name it was given.
 */
#include "solvarine/dialogs/rename_dlg.h"

#include <cstring>

#include "grafon/windows/message_box.h"
#include "platform/owl/edit.h"
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "platform/user/window.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr int kOldNameId = 201, kNewNameId = 202, kOldLabelId = 203, kNewLabelId = 204, kHelpId = 9;
constexpr unsigned kCaptionText = 15010, kOldLabelText = 15011, kNewLabelText = 15012, kOkText = 14101,
                   kCancelText = 14102, kErrorCaption = 10009, kColonText = 10023;
constexpr int kRenameHelp = 17;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCaptionAndSystemMenu = 0x00C80000;  // WS_CAPTION and WS_SYSMENU

}  // namespace

RenameDlg::RenameDlg(TWindow* parent, TModule* module)
    : TDialog(parent, kRenameDlgTemplate, module),
      oldName_(new TEdit(this, kOldNameId)),
      newName_(new TEdit(this, kNewNameId)) {}

RenameDlg::~RenameDlg() {
  delete oldName_;
  delete newName_;
  if (name_) name_->Release();
}

void RenameDlg::SetName(MvName* name) {
  // The new reference is taken before the old one is released; otherwise setting the same object
  // again could free it in between.
  if (name) name->AddRef();
  if (name_) name_->Release();
  name_ = name;
}

void RenameDlg::SetupWindow() {
  TDialog::SetupWindow();
  // A missing name, or one without text, shows as two empty edits.
  const char* text = name_ && name_->Text() ? name_->Text() : "";
  oldName_->SetText(text);
  // Matches the buffer in CmOk, which has 128 bytes for 127 characters and the terminator.
  newName_->LimitText(kRenameNameMax);
  newName_->SetText(text);
  SetWindowText(GetHandle(), SlvGetStr(kCaptionText));
  const std::pair<int, unsigned> labels[] = {
      {kOldLabelId, kOldLabelText}, {kNewLabelId, kNewLabelText}, {IDOK, kOkText}, {IDCANCEL, kCancelText}};
  for (const auto& l : labels) SetDlgItemText(GetHandle(), l.first, SlvGetStr(l.second));
}

void RenameDlg::CmOk() {
  char text[kRenameNameMax + 1] = "";
  newName_->GetText(text, sizeof(text));
  // Refused before anything is stored, so the held name is unchanged while the dialog stays open.
  if (std::strchr(text, ':')) {
    MvhlMessageBox(SlvGetStr(kErrorCaption), SlvGetStr(kColonText), MB_ICONHAND | MB_OK);
    return;
  }
  MvName* name = new MvName(text, 0);
  SetName(name);
  TDialog::CmOk();
}

bool RenameDlg::EvCommand(int id, int code) {
  // Help is taken out first; OK, Cancel and the rest go on to the base class.
  if (id != kHelpId) return TDialog::EvCommand(id, code);
  DoHelp(static_cast<MvHelpType>(kRenameHelp));
  return true;
}

bool RegisterRenameDlgTemplate(HINSTANCE module) {
  DialogTemplate t{WS_POPUP | kCaptionAndSystemMenu | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 200, 70,
                   "Rename Object", "", "", 8, {}};
  // The old name is read-only and has no tab stop, so tabbing skips it. Help lacks WS_VISIBLE and
  // starts hidden.
  t.items = {
      {kOldLabelId, "STATIC", kChild | SS_LEFT, 0, 6, 8, 50, 8, "Old name:"},
      {kOldNameId, "EDIT", kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 60, 6, 134, 12, ""},
      {kNewLabelId, "STATIC", kChild | SS_LEFT, 0, 6, 26, 50, 8, "New name:"},
      {kNewNameId, "EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 60, 24, 134, 12, ""},
      {IDOK, "BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 30, 48, 44, 14, "OK"},
      {IDCANCEL, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 80, 48, 44, 14, "Cancel"},
      {kHelpId, "BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 48, 44, 14, "Help"},
  };
  return RegisterDialogTemplate(module, kRenameDlgTemplate, t) != 0;
}
