/*
 * Asks for one of two ways to merge and reports the answer through a bool the caller supplies.
 * SetupWindow preselects samples, CmOk writes the answer, and the template is registered
 * separately under the name the constructor uses.
 */
#include "solvarine/dialogs/dlg_merge_drop.h"

#include "platform/owl/buttons.h"
#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "solvarine/frame/app_functions.h"

namespace {
constexpr const char* kTemplate = "MERGEDROP_DLG";
constexpr int kGroup = 101, kSamples = 102, kVariables = 103;
}  // namespace

// The pointer is kept, not owned: the bool must live until the dialog has closed.
DlgMergeDrop::DlgMergeDrop(TWindow* parent, TModule* module, bool* asSamples)
    : TDialog(parent, kTemplate, module),
      samples_(std::make_unique<TRadioButton>(this, kSamples)),
      variables_(std::make_unique<TRadioButton>(this, kVariables)),
      asSamples_(asSamples) {}

DlgMergeDrop::~DlgMergeDrop() = default;

void DlgMergeDrop::SetupWindow() {
  // The opening choice is samples whatever *asSamples holds; the caller's value is not read.
  samples_->Check();
  variables_->Uncheck();
  SetCaption(SlvGetStr(15390));
  SetDlgItemText(GetHandle(), kGroup, SlvGetStr(14012));
  SetDlgItemText(GetHandle(), kSamples, SlvGetStr(14013));
  SetDlgItemText(GetHandle(), kVariables, SlvGetStr(14014));
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  SetDlgItemText(GetHandle(), IDCANCEL, SlvGetStr(14102));
}

void DlgMergeDrop::CmOk() {
  // A null pointer is allowed, and the answer is then dropped.
  if (asSamples_) *asSamples_ = samples_->GetCheck() == BST_CHECKED;
  TDialog::CmOk();
}

bool RegisterDlgMergeDropTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 40, 40, 160, 74, "<see LS>", "", "", 8, {}};
  // The English texts are placeholders that SetupWindow overwrites by id. WS_GROUP on kSamples
  // makes the two radio buttons exclude each other.
  t.items = {
      {kGroup, "BUTTON", v | BS_GROUPBOX, 0, 7, 5, 90, 50, "Merge as"},
      {kSamples, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 15, 19, 76, 10, "Samples"},
      {kVariables, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 15, 35, 76, 10, "Variables"},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 104, 9, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 104, 27, 50, 14, "Cancel"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
