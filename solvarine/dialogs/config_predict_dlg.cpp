/*
 * Builds a list of prediction runs by pairing exclusion sets with models. SetupWindow fills two
 * owner-drawn lists whose items carry 1-based positions into xclHandles_ and models_, which
 * EvDrawItem turns back into names. Add puts a text line in the run list and a RunElem in
 * working_, and Remove takes both away by position. The caller's buffer is written in CmOk alone,
 * so Cancel leaves it as it was.
 */
#include "solvarine/dialogs/config_predict_dlg.h"

#include <algorithm>
#include <string>

#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/dialogs/key_stroke_list_box.h"
#include "solvarine/dialogs/model_items.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/options.h"

namespace {
constexpr const char* kTemplate = "CFGPDT_DLG";
constexpr int kXclList = 200, kModelList = 201, kRunList = 202, kAdd = 203, kRemove = 204, kInfo = 205,
              kXclLabel = 207, kModelLabel = 208, kRunLabel = 209, kInfoLabel = 210, kHelp = 9;
}  // namespace

ConfigPredictDlg::ConfigPredictDlg(RunElemBuffer* runs, TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module),
      runs_(runs),
      working_(runs ? *runs : RunElemBuffer()),
      xclList_(std::make_unique<KeyStrokeListBox>(this, kXclList, module)),
      modelList_(std::make_unique<KeyStrokeListBox>(this, kModelList, module)),
      runList_(std::make_unique<KeyStrokeListBox>(this, kRunList, module)) {
  qemModelInfoLoad();
  models_ = qemMSMEnumerate();
  Responses.Command(kAdd, BN_CLICKED, [this] { Add(); });
  Responses.Command(kRemove, BN_CLICKED, [this] { Remove(); });
  Responses.Command(kModelList, LBN_SELCHANGE, [this] { EvModelChange(); });
  Responses.DrawItem(kXclList, [this](DRAWITEMSTRUCT& d) { EvDrawItem(d); });
  Responses.DrawItem(kModelList, [this](DRAWITEMSTRUCT& d) { EvDrawItem(d); });
}

ConfigPredictDlg::~ConfigPredictDlg() {
  // ModelAt looks models up in this enumeration, so it is held for the dialog's whole life and
  // released once. It may be null, and then no models are listed.
  if (models_) models_->Release();
}

void ConfigPredictDlg::SetupWindow() {
  HWND h = GetHandle();
  SetCaption(SlvGetStr(15038));
  const std::pair<int, unsigned> texts[] = {{kAdd, 15001},       {kRemove, 15002},      {IDOK, 15003},
                                            {IDCANCEL, 14102},   {kXclLabel, 15042},    {kModelLabel, 14011},
                                            {kRunLabel, 15040},  {kInfoLabel, 14009}};
  for (const auto& [id, number] : texts)
    if (GetDlgItem(h, id)) SetDlgItemText(h, id, SlvGetStr(number));
  if (HWND help = GetDlgItem(h, kHelp)) ShowWindow(help, SW_HIDE);
  if (Buffer<ULONG>* handles = qemXSMGenHXclEnum(false)) {
    for (INT i = handles->Begin(); i <= handles->End(); ++i) {
      // The handle is stored before its item is added, so size() is already the 1-based position:
      // the first handle gives item data 1, and EvDrawItem takes 1 off to reach xclHandles_[0].
      xclHandles_.push_back((*handles)[i]);
      xclList_->SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(xclHandles_.size()));
    }
    delete handles;
  }
  for (ULONG k = 0; models_ && k < models_->GetCount(); ++k) modelList_->SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(k + 1));
  if (xclList_->GetCount() > 0) xclList_->SetSel(0, true);
  if (modelList_->GetCount() > 0) modelList_->SetSel(0, true);
  runList_->ClearList();
  xclList_->SetFocus();
}

bool ConfigPredictDlg::XclPermitted(int index) const {
  // An index outside the list counts as not permitted, which covers the -1 that EvDrawItem gets
  // from item data 0.
  if (index < 0 || static_cast<size_t>(index) >= xclHandles_.size()) return false;
  return qemGetXclSetIVarTotal(xclHandles_[static_cast<size_t>(index)]) == qemGetNumIndepVars();
}

MvModel* ConfigPredictDlg::ModelAt(int index) const {
  return models_ && index >= 0 ? models_->GetModel(static_cast<ULONG>(index)) : nullptr;
}

bool ConfigPredictDlg::ModelPermitted(int index) const { return model_items::ModelPermitted(ModelAt(index)); }

void ConfigPredictDlg::EvDrawItem(DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.itemData) - 1;
  if (item.CtlID == static_cast<UINT>(kXclList)) {
    const char* name = index >= 0 && static_cast<size_t>(index) < xclHandles_.size()
                           ? qemXSMXclName(xclHandles_[static_cast<size_t>(index)])
                           : nullptr;
    model_items::DrawItem(item, name, XclPermitted(index));
  } else {
    MvModel* model = ModelAt(index);
    model_items::DrawItem(item, model ? model->GetName() : nullptr, ModelPermitted(index));
  }
}

// Queues each permitted set with each permitted model: 2 sets and 3 models, one of them refused,
// give 4 runs.
void ConfigPredictDlg::Add() {
  const std::vector<int> sets = xclList_->GetSelIndexes(), models = modelList_->GetSelIndexes();
  for (int s : sets) {
    if (!XclPermitted(s)) continue;
    const ULONG handle = xclHandles_[static_cast<size_t>(s)];
    const char* setName = qemXSMXclName(handle);
    for (int m : models) {
      if (!ModelPermitted(m)) continue;
      MvModel* model = ModelAt(m);
      const std::string line = std::string(setName ? setName : "") + " using " + model->GetName();
      runList_->AddString(line.c_str());
      // Each run gets its own copy of the options for the model's algorithm type. The reference
      // taken here lasts until the run has been built and offered to the buffer, and is dropped
      // whether or not it was accepted.
      Options* options = qemAlgOptGenCopy(qemAlgName(static_cast<ALGO_ID>(model->GetModelType())), true);
      if (options) options->AddRef();
      auto* run = new RunElem(model, handle, options);
      if (!working_.Add(run)) delete run;
      if (options) options->Release();
    }
  }
}

// From the last line to the first, so each line goes with the run at its own position.
void ConfigPredictDlg::Remove() {
  std::vector<int> lines = runList_->GetSelIndexes();
  std::sort(lines.begin(), lines.end());
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    runList_->DeleteString(*it);
    working_.Remove(working_.GetBaseIndex() + *it);
  }
}

void ConfigPredictDlg::CmOk() {
  // Run without an earlier Add queues the present selection. If that yields nothing, because
  // nothing is selected or nothing fits, the message appears and the dialog stays open.
  if (runList_->GetCount() <= 0) Add();
  if (runList_->GetCount() <= 0) {
    MessageBox(GetHandle(), SlvGetStr(10022), SlvGetStr(10009), MB_OK | MB_ICONHAND);
    return;
  }
  if (runs_) *runs_ = working_;
  TDialog::CmOk();
}

void ConfigPredictDlg::EvModelChange() {
  // The caret picks the model, not the selection, since several models can be selected at once.
  shown_ = ModelAt(modelList_->GetCaretIndex());
  DisplayModelInfo();
}

void ConfigPredictDlg::DisplayModelInfo() {
  // Without a model, the information shown last stays on view.
  if (shown_) model_items::ShowModelInfo(GetDlgItem(GetHandle(), kInfo), shown_);
}

bool RegisterConfigPredictDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP, caption = 0x00C00000, sysMenu = 0x00080000;
  // These styles leave out LBS_SORT and LBS_HASSTRINGS, so the items stay in the order added and
  // hold just the number sent. Sorting would part the list positions from xclHandles_.
  constexpr DWORD drawn = LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | tab;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 330, 230, "<see LS>",
                   "Configure Predictions Dlg", "", 8, {}};
  t.items = {
      {kXclLabel, "STATIC", v | SS_LEFT, 0, 7, 7, 100, 9, "Exclusion Sets:"},
      {kXclList, "LISTBOX", v | drawn, 0, 7, 18, 100, 70, ""},
      {kModelLabel, "STATIC", v | SS_LEFT, 0, 114, 7, 100, 9, "Models:"},
      {kModelList, "LISTBOX", v | drawn, 0, 114, 18, 100, 70, ""},
      {kInfoLabel, "STATIC", v | SS_LEFT, 0, 221, 7, 100, 9, "Information:"},
      {kInfo, "EDIT", v | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 221, 18, 102, 140, ""},
      {kRunLabel, "STATIC", v | SS_LEFT, 0, 7, 94, 100, 9, "Predictions:"},
      {kRunList, "LISTBOX", v | LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | tab, 0, 7, 105, 207, 66, ""},
      {kAdd, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 7, 178, 50, 14, "A&dd"},
      {kRemove, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 62, 178, 50, 14, "&Remove"},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab, 0, 164, 209, 50, 14, "&Run"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 219, 209, 50, 14, "Cancel"},
      {kHelp, "BUTTON", BS_PUSHBUTTON | tab, 0, 274, 209, 50, 14, "&Help"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
