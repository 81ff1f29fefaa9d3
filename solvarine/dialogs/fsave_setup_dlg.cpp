/*
 * Lets the user pick one model from an enumeration and remembers its position in it. The
 * constructor loads the enumeration, SetupWindow adds one list line per model, and each change of
 * selection refreshes the information box. CmOk stores the selected line's index, which
 * GetLBSelIdx hands out once the dialog has closed.
 */
#include "solvarine/dialogs/fsave_setup_dlg.h"

#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/dialogs/key_stroke_list_box.h"
#include "solvarine/dialogs/model_items.h"
#include "solvarine/frame/app_functions.h"

namespace {
constexpr const char* kTemplate = "FSAVE_SETUP_DLG";
constexpr int kModelList = 200, kOtherList = 201, kInfo = 202, kModelLabel = 204, kInfoLabel = 205;
}  // namespace

FSaveSetupDlg::FSaveSetupDlg(int mode, TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module),
      mode_(mode),
      modelList_(std::make_unique<KeyStrokeListBox>(this, kModelList, module)) {
  qemModelInfoLoad();
  models_ = qemMSMEnumerate();
  // Without an enumeration the count is zero, so the list stays empty.
  count_ = models_ ? models_->GetCount() : 0;
  Responses.Command(kModelList, LBN_SELCHANGE, [this] { OnLBSelChange_Model(); });
  Responses.DrawItem(kModelList, [this](DRAWITEMSTRUCT& d) { EvDrawItem(d); });
}

FSaveSetupDlg::~FSaveSetupDlg() {
  // The enumeration is held until here because drawing and selection keep asking it for models by
  // index.
  if (models_) models_->Release();
}

void FSaveSetupDlg::SetupWindow() {
  HWND h = GetHandle();
  SetCaption(SlvGetStr(15250));
  if (GetDlgItem(h, IDCANCEL)) SetDlgItemText(h, IDCANCEL, SlvGetStr(14102));
  if (HWND info = GetDlgItem(h, kInfo)) ShowWindow(info, SW_SHOW);
  SetDlgItemText(h, kModelLabel, SlvGetStr(14011));
  SetDlgItemText(h, kInfoLabel, SlvGetStr(14009));
  // The list is owner-drawn and keeps no strings, so this number becomes the line's item data. It
  // is the index plus one: model 0 is stored as 1, and EvDrawItem takes the one off again.
  for (ULONG k = 0; k < count_; ++k) modelList_->SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(k + 1));
  if (count_ > 0) modelList_->SetSelIndex(0);
  if (HWND other = GetDlgItem(h, kOtherList)) ShowWindow(other, SW_HIDE);
}

// Catches a negative index, from a list without a selection or from item data 0, and gives null.
MvModel* FSaveSetupDlg::ModelAt(int index) const {
  return models_ && index >= 0 ? models_->GetModel(static_cast<ULONG>(index)) : nullptr;
}

void FSaveSetupDlg::EvDrawItem(DRAWITEMSTRUCT& item) {
  // A null model still draws its line, grey and without text.
  MvModel* model = ModelAt(static_cast<int>(item.itemData) - 1);
  model_items::DrawItem(item, model ? model->GetName() : nullptr, model_items::ModelPermitted(model));
}

void FSaveSetupDlg::OnLBSelChange_Model() {
  shown_ = ModelAt(modelList_->GetSelIndex());
  model_items::ShowModelInfo(GetDlgItem(GetHandle(), kInfo), shown_);
}

void FSaveSetupDlg::CmOk() {
  // Unless exactly one line is selected, the dialog stays open and chosen_ keeps its value.
  if (modelList_->GetSelCount() != 1) return;
  chosen_ = modelList_->GetSelIndex();
  TDialog::CmOk();
}

bool RegisterFSaveSetupDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP, caption = 0x00C00000, sysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 260, 160, "<see LS>",
                   "FSave Setup Dlg", "", 8, {}};
  // The two lists share one rectangle, and kOtherList is created hidden. SetupWindow replaces the
  // label and Cancel texts but leaves "Save Selection" as it is here.
  t.items = {
      {kModelLabel, "STATIC", v | SS_LEFT, 0, 7, 7, 110, 9, "Models:"},
      {kModelList, "LISTBOX", v | LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | tab, 0, 7, 18, 110, 110, ""},
      {kOtherList, "LISTBOX", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 0, 7, 18, 110, 110, ""},
      {kInfoLabel, "STATIC", v | SS_LEFT, 0, 124, 7, 128, 9, "Information:"},
      {kInfo, "EDIT", v | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 124, 18, 129, 110, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab, 0, 124, 139, 62, 14, "Save Selection"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 191, 139, 62, 14, "Cancel"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
