/*
 * Configures algorithm runs: the user picks an exclusion set and algorithms, edits their options
 * and queues the result. SetupWindow builds a hidden panel of controls for each algorithm from its
 * dialog template; the transform panel has its own id range and stays in view beside the panel of
 * the algorithm under the caret. An edit goes from EvCommand through AlgOptionAction and
 * ControlChange into the stored options, and from there into the panel's other controls. Add
 * copies the stored options into a RunElem in working_, which CmOk hands to the caller.
 */
#include "solvarine/dialogs/config_run_dlg.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/control.h"
#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"
#include "qem/algorithms/ctrl_req_node.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/dialogs/config_run_panels.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/dialogs/key_stroke_list_box.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/containers/buffer.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/options.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr const char* kTemplate = "CFGRN_DLG";
constexpr const char* kTransformDialog = "XFORM_OPTIONS_DLG";
constexpr const char* kPlacementKey = "ConfigRun Dialog";
constexpr int kXclLabel = 202, kAlgLabel = 200, kRunLabel = 204, kXfmLabel = 210, kAlgFrameLabel = 212;
constexpr int kAlgList = 201, kXclList = 203, kRunList = 205, kXfmFrame = 211, kAlgFrame = 213;
constexpr int kAdd = 206, kRemove = 207, kRun = 208, kCancel = 209;
// The notifications the dialog answers: the algorithm panels' and the transform panel's up to 405.
constexpr ULONG kLastNotifyingId = 405;
// The method lists, their labels and the two move buttons stay shown; the rest follow the method.
constexpr ULONG kXfmFixedControls = 6, kChosenMethods = 354;
constexpr size_t kTemplateTextMax = 100;
// LBN_SELCHANGE and CBN_SELCHANGE are both 1, so a single test serves list boxes and combo boxes.
constexpr UINT kSelectionChange = 1;

void post(const char* format, unsigned first, unsigned second) {
  char text[160];
  std::snprintf(text, sizeof text, format, first, second);
  err_PostMessage(text);
}

// Gives the frame's top left corner in the dialog's client coordinates, the ones child controls
// are placed in. A missing frame gives 0,0, which puts the panel at the dialog's own corner.
POINT frameOrigin(HWND dialog, int frame) {
  POINT origin{0, 0};
  RECT r{};
  if (HWND f = GetDlgItem(dialog, frame); f && GetWindowRect(f, &r)) {
    origin = {r.left, r.top};
    ScreenToClient(dialog, &origin);
  }
  return origin;
}

const DialogItem* itemOf(const DialogTemplate& options, ULONG id) {
  for (const DialogItem& item : options.items)
    if (item.id == static_cast<int>(id)) return &item;
  return nullptr;
}

// Ignores case but compares the whole name; a null on either side never matches, not even another
// null.
bool sameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The one reference the caller gets on a copy, whatever count the copy was made with.
Options* held(Options* options) {
  if (options) options->AddRef();
  return options;
}
void drop(Options* options) {
  if (options) options->Release();
}

}  // namespace

ConfigRunDlg::ConfigRunDlg(RunElemBuffer* runs, TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module),
      runs_(runs),
      resources_(module),
      working_(runs ? *runs : RunElemBuffer()),
      algList_(std::make_unique<KeyStrokeListBox>(this, kAlgList, module)),
      xclList_(std::make_unique<TListBox>(this, kXclList)),
      runList_(std::make_unique<KeyStrokeListBox>(this, kRunList, module)) {
  Responses.Command(kAdd, BN_CLICKED, [this] { Add(); });
  Responses.Command(kRemove, BN_CLICKED, [this] { Remove(); });
  Responses.Command(kRun, BN_CLICKED, [this] { CmOk(); });
  Responses.Command(kCancel, BN_CLICKED, [this] { CmCancel(); });
  Responses.Command(kAlgList, LBN_SELCHANGE, [this] { AlgSelected(); });
  Responses.Command(kRunList, LBN_SELCHANGE, [this] { RunSelected(); });
  Responses.Command(kXclList, LBN_SELCHANGE, [this] { XclSelected(); });
}

ConfigRunDlg::~ConfigRunDlg() {
  // Each entry holds one reference on its saved options, taken in BuildAlgOpts.
  for (AlgEntry& entry : entries_) drop(entry.saved);
  // The panel controls go before the dialog object forgets them.
  made_.clear();
}

// Turns a control id into its slot in the entry's table, counted from the first id of that panel's
// range. The result is null for a bad entry, an id outside the table or a slot with no control, so
// callers have to test it.
TControl* ConfigRunDlg::Control(int entry, ULONG id) const {
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) return nullptr;
  const ULONG base = entry == xfmEntry_ ? kXfmFirstId : kAlgFirstId;
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // smaller id.
  if (id < base || id - base >= kMaxPanelControls) return nullptr;
  return entries_[static_cast<size_t>(entry)].controls[id - base].control;
}

// --- setup ---

void ConfigRunDlg::SetupWindow() {
  HWND h = GetHandle();
  SetCaption(SlvGetStr(15051));
  const std::pair<int, unsigned> texts[] = {{kAdd, 15001},    {kRemove, 15002},   {kRun, 15003},
                                            {kXclLabel, 15052}, {kAlgLabel, 15053}, {kRunLabel, 15054},
                                            {kAlgFrameLabel, 15055}, {kXfmLabel, 15056}, {kCancel, 14102}};
  for (const auto& [id, number] : texts)
    if (GetDlgItem(h, id)) SetDlgItemText(h, id, SlvGetStr(number));
  if (GetDlgItem(h, IDOK)) SetDlgItemText(h, IDOK, SlvGetStr(14101));
  if (GetDlgItem(h, IDCANCEL)) SetDlgItemText(h, IDCANCEL, SlvGetStr(14102));

  if (Buffer<ULONG>* handles = qemXSMGenHXclEnum(false)) {
    for (INT i = handles->Begin(); i <= handles->End(); ++i) {
      const char* name = qemXSMXclName((*handles)[i]);
      // A set without a name gets neither a line nor a handle, so line k of the list keeps
      // matching xclHandles_[k].
      if (!name) continue;
      xclList_->AddString(name);
      xclHandles_.push_back((*handles)[i]);
    }
    delete handles;
  }
  if (xclList_->GetCount() > 0) xclList_->SetSelIndex(0);
  runList_->ClearList();

  // The frame origins and the font have to be known before BuildAlgOpts, because BuildControl
  // places and scales each control with them.
  algOrigin_ = frameOrigin(h, kAlgFrame);
  xfmOrigin_ = frameOrigin(h, kXfmFrame);
  font_ = static_cast<HFONT>(::SendMessage(h, WM_GETFONT, 0, 0));

  BuildAlgOpts();

  algList_->SetFocus();
  if (algList_->GetCount() > 0) {
    algList_->SetSel(0, true);
    algList_->SetCaretIndex(0);
  }
  // Needs the panels built and a set selected: without a selected set, UpdateAlgOptData returns
  // before it fills anything.
  AlgSelected();
  ShowXfmDlg();
  RestoreDialogPlacement(h, kPlacementKey);
}

void ConfigRunDlg::BuildAlgOpts() {
  const ULONG count = qemASMCountAvailNames();
  char** names = qemEnumAlgNames();
  algList_->ClearList();
  for (AlgEntry& entry : entries_) drop(entry.saved);
  entries_.clear();
  xfmEntry_ = -1;
  // The registry answers the highest order first; the list shows the display order.
  for (ULONG k = count; names && k-- > 0;) {
    // The loop counts down, so with 3 names it visits 2, 1 and 0. An algorithm without an options
    // dialog is left out of both entries_ and the list, which keeps list positions equal to entry
    // positions.
    const char* name = names[k];
    const char* dialogName = name ? qemAlgOptGetDlgName(name) : nullptr;
    if (!dialogName) continue;
    AlgEntry entry;
    entry.name = name;
    // Snapshot of the options as they were when the dialog opened; CmCancel puts it back.
    entry.saved = held(qemAlgOptGenCopy(name, false));
    entries_.push_back(std::move(entry));
    algList_->AddString(name);
    BuildPanel(static_cast<int>(entries_.size()) - 1, dialogName);
  }
  // Every name is freed, those passed over included; the entries keep their own copies.
  for (ULONG k = 0; names && k < count; ++k) delete[] names[k];
  delete[] names;
}

void ConfigRunDlg::BuildPanel(int index, const char* dialogName) {
  AlgEntry& entry = entries_[static_cast<size_t>(index)];
  const bool transform = std::strcmp(dialogName, kTransformDialog) == 0;
  if (transform) xfmEntry_ = index;
  // The two kinds of panel use separate id ranges, so a notification's id alone tells which panel
  // it came from, even while both are on view.
  const ULONG first = transform ? kXfmFirstId : kAlgFirstId, last = transform ? kXfmLastId : kAlgLastId;
  ULONG count = SlvGetAlgOptsDlgNumCtrls(entry.name.c_str());
  const ULONG* pairs = SlvGetAlgOptsDlgCtrlList(entry.name.c_str());
  const DialogTemplate* options = FindDialogTemplate(resources_ ? resources_->GetInstance() : 0, dialogName);
  if (!pairs || !options) {
    if (count) err_PostMessage((std::string("ConfigRunDlg :: BuildAlgOpts  no panel ") + dialogName).c_str());
    return;
  }
  if (count > kMaxPanelControls) {
    post("ConfigRunDlg :: BuildAlgOpts  Controls=%u  Max=%u", count, kMaxPanelControls);
    count = kMaxPanelControls;
  }
  for (ULONG k = 0; k < count; ++k) {
    // The list alternates ids and kinds, so control 3 has its id at 6 and its kind at 7.
    const ULONG id = pairs[2 * k], kind = pairs[2 * k + 1];
    // The table holds one slot per id of the panel's range; others would write past it.
    if (id < first || id > last || id - first >= kMaxPanelControls) {
      post("ConfigRunDlg :: BuildAlgOpts  Id=%u  Range=%u", id, first);
      continue;
    }
    TControl* control = BuildControl(id, kind, *options, transform);
    if (!control) continue;
    FillControl(control, kind, id, entry.name.c_str());
    // Filling may have enabled the control. It stays disabled, as it stays hidden, until its panel
    // is shown.
    control->EnableWindow(false);
    if (font_) control->SendMessage(WM_SETFONT, font_, FALSE);
    entry.controls[id - first] = {control, kind};
    // This is the highest slot used plus one, not the number of controls. Ids first and first + 4
    // give 5 with three empty slots between them, which is why loops over the panel test each
    // control for null.
    entry.count = std::max(entry.count, id - first + 1);
  }
}

TControl* ConfigRunDlg::BuildControl(ULONG id, ULONG kind, const DialogTemplate& options, bool transformFrame) {
  if (kind < DCT_Static || kind > DCT_GroupBox) {
    post("ConfigRunDlg :: BuildControl  Type=%u  dct_GroupBox=%u", kind, DCT_GroupBox);
    return nullptr;
  }
  const DialogItem* item = itemOf(options, id);
  if (!item) {
    post("ConfigRunDlg :: BuildControl  Id=%u  Type=%u  not in the template", id, kind);
    return nullptr;
  }
  const POINT origin = transformFrame ? xfmOrigin_ : algOrigin_;
  // The mapping takes edges, not sizes: an item at x 7 with a width of 50 goes in as 7 to 57, and
  // the pixel width is the difference of the mapped edges.
  const RECT units{item->x, item->y, item->x + item->cx, item->y + item->cy};
  const RECT r = platform::MapDialogUnits(units, platform::DialogBaseUnitsOf(font_));
  const int x = origin.x + r.left, y = origin.y + r.top, w = r.right - r.left, hgt = r.bottom - r.top;
  const std::string text = item->text.substr(0, kTemplateTextMax);
  // The control is made hidden whatever the template says; ShowOpts, ShowXfmDlg and UpdateXfmDlg
  // bring it into view.
  DWORD style = item->style & ~WS_VISIBLE;
  std::unique_ptr<TControl> made;
  switch (kind) {
    case DCT_Static: made = std::make_unique<TStatic>(this, id, text.c_str(), x, y, w, hgt, style); break;
    case DCT_Edit:
      made = std::make_unique<TEdit>(this, id, text.c_str(), x, y, w, hgt);
      style |= WS_BORDER;
      break;
    case DCT_PushButton:
      made = std::make_unique<TButton>(this, id, text.c_str(), x, y, w, hgt, false);
      // A default push button becomes a plain one, so that no panel brings a default button of its
      // own into the dialog. Only the type bits change; the other style flags stay.
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) style = (style & ~BS_TYPEMASK) | BS_PUSHBUTTON;
      break;
    case DCT_CheckBox:
    case DCT_RadioButton:
      // The copied style decides between a check box and a radio button, and keeps the group.
      made = std::make_unique<TRadioButton>(this, id, text.c_str(), x, y, w, hgt);
      break;
    case DCT_ListBox:
    case DCT_MultiListBox: made = std::make_unique<TListBox>(this, id, x, y, w, hgt, style); break;
    case DCT_ComboBox:
      // The template's height is the dropped list's.
      style |= WS_VSCROLL;
      made = std::make_unique<TComboBox>(this, id, x, y, w, hgt, style);
      break;
    default: made = std::make_unique<TGroupBox>(this, id, text.c_str(), x, y, w, hgt); break;
  }
  // Set after construction, since not every constructor above takes the style, and before Create,
  // so that the window is made with it.
  made->Attr.Style = (style | WS_CHILD) & ~WS_VISIBLE;
  made->Attr.ExStyle = item->exStyle;
  if (!made->Create()) return nullptr;
  SetWindowText(made->GetHandle(), text.c_str());
  // made_ owns the control, while the entries hold plain pointers into it. A control whose window
  // could not be created never gets here, and its slot stays empty.
  made_.push_back(std::move(made));
  return made_.back().get();
}

// --- control values ---

void ConfigRunDlg::FillControl(TControl* control, ULONG kind, ULONG id, const char* alg) {
  // Reads the stored value for no particular exclusion set, hence the null last argument. Null
  // data is still passed on to the fill, and the record is freed once the control has been filled.
  int enabled = 1;
  DlgCtrlData* data = qemGetAlgOptData(alg, id, &enabled, nullptr);
  FillControl(control, kind, data, enabled != 0);
  if (data) FreeCtrlData(data, kind, true);
}

void ConfigRunDlg::FillControl(TControl* control, ULONG kind, DlgCtrlData* data, bool enabled) {
  config_run::FillControl(control, kind, data, enabled);
}

bool ConfigRunDlg::GetChange(DlgCtrlData* data, TControl* control, ULONG kind, UINT code) {
  return config_run::GetChange(data, control, kind, code);
}

bool ConfigRunDlg::GetControlData(DlgCtrlData* data, TControl* control, ULONG kind) {
  return config_run::GetControlData(data, control, kind);
}

void ConfigRunDlg::GetListBoxSelections(TControl* control, ULONG kind, DlgCtrlData* data) {
  config_run::GetListBoxSelections(control, kind, data);
}

void ConfigRunDlg::FreeCtrlData(DlgCtrlData* data, ULONG kind, bool freeRecord) {
  config_run::FreeCtrlData(data, kind, freeRecord);
}

// Fills a control while filling_ makes AlgOptionAction and ControlChange ignore notifications;
// otherwise a value set by the program would be taken for an edit and start another round of
// updates. The flag is cleared at the end, not restored, so a call inside a longer guarded stretch
// would end that guard early. RunSelected therefore calls FillControl directly.
void ConfigRunDlg::fillGuarded(TControl* control, ULONG kind, DlgCtrlData* data, bool enabled) {
  filling_ = true;
  FillControl(control, kind, data, enabled);
  filling_ = false;
}

// --- panels ---

void ConfigRunDlg::showControl(TControl* control, bool show) {
  // Showing does not enable the control; that is left to the fill, which knows whether the option
  // applies. Hiding does disable it.
  if (!control) return;
  control->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (!show) control->EnableWindow(false);
}

void ConfigRunDlg::ShowOpts(int entry, bool show) {
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) return;
  // The values are refreshed while the panel is still hidden. RunSelected turns refresh_ off
  // because it has just filled the controls itself.
  if (show && refresh_) UpdateAlgOptData(entry);
  AlgEntry& e = entries_[static_cast<size_t>(entry)];
  for (ULONG p = 0; p < e.count; ++p) showControl(e.controls[p].control, show);
}

void ConfigRunDlg::AlgSelected() {
  const int caret = algList_->GetCaretIndex();
  // Moving within the same entry changes nothing. shown_ can also be the transform entry, and then
  // no algorithm panel is on view, which AlgOptionAction takes into account.
  if (caret < 0 || caret == shown_ || static_cast<size_t>(caret) >= entries_.size()) return;
  if (shown_ >= 0 && shown_ != xfmEntry_) ShowOpts(shown_, false);
  // The transform panel is always shown.
  if (caret != xfmEntry_) ShowOpts(caret, true);
  algList_->SetFocus();
  shown_ = caret;
}

void ConfigRunDlg::ShowXfmDlg() {
  if (xfmEntry_ < 0) return;
  UpdateAlgOptData(xfmEntry_);
  AlgEntry& e = entries_[static_cast<size_t>(xfmEntry_)];
  // Positions 0 to 5 stay on view whatever method is chosen; a panel with fewer slots stops at its
  // own count.
  for (ULONG p = 0; p < std::min(kXfmFixedControls, e.count); ++p) {
    if (!e.controls[p].control) continue;
    e.controls[p].control->ShowWindow(SW_SHOW);
    e.controls[p].control->EnableWindow(true);
  }
  HighlightFirstMethodAndShowSubControls();
}

void ConfigRunDlg::HideTransientTransformControls() {
  if (xfmEntry_ < 0) return;
  AlgEntry& e = entries_[static_cast<size_t>(xfmEntry_)];
  for (ULONG p = kXfmFixedControls; p < e.count; ++p) showControl(e.controls[p].control, false);
}

TListBox* ConfigRunDlg::xfmList(ULONG id) const { return dynamic_cast<TListBox*>(Control(xfmEntry_, id)); }

// Brings the method-specific controls in line with the first chosen method. With no method chosen
// they all stay hidden. Otherwise the first line is selected and the actions for that selection
// are requested here, as AlgOptionAction does when the user selects a line.
void ConfigRunDlg::HighlightFirstMethodAndShowSubControls() {
  HideTransientTransformControls();
  TListBox* chosen = xfmList(kChosenMethods);
  if (!chosen || chosen->GetCount() <= 0) return;
  chosen->SetSelIndex(0);
  const std::string text = chosen->GetString(0);
  SatisfyRequirements(SlvAlgCtrlSelectAction(entries_[static_cast<size_t>(xfmEntry_)].name.c_str(),
                                             kChosenMethods, kSelectionChange, text.c_str()));
}

// Falls back from the selection to the caret, and gives -1 if neither names a known set. Add uses
// this, whereas UpdateAlgOptData and ControlChange insist on a real selection.
int ConfigRunDlg::chosenXcl() {
  int at = xclList_->GetSelIndex();
  if (at < 0) at = xclList_->GetCaretIndex();
  return at >= 0 && static_cast<size_t>(at) < xclHandles_.size() ? at : -1;
}

std::string ConfigRunDlg::chosenXclName() {
  const int at = chosenXcl();
  return at < 0 ? std::string() : xclList_->GetString(at);
}

void ConfigRunDlg::UpdateAlgOptData(int entry) {
  const int xcl = xclList_->GetSelIndex();
  if (xcl < 0 || entry < 0 || static_cast<size_t>(entry) >= entries_.size()) return;
  // The panel's present values are stored first, because the loop below reads the options back
  // into the same controls and would overwrite edits not yet stored.
  SetAlgOpts(entry);
  AlgEntry& e = entries_[static_cast<size_t>(entry)];
  MvName* xclName = new MvName(xclList_->GetString(xcl).c_str(), 0);
  xclName->AddRef();
  const ULONG first = entry == xfmEntry_ ? kXfmFirstId : kAlgFirstId;
  for (ULONG p = 0; p < e.count; ++p) {
    PanelControl& c = e.controls[p];
    if (!c.control) continue;
    // Goes in as the control's present state and may come back changed; the fill then applies it.
    int enabled = IsWindowEnabled(c.control->GetHandle()) ? 1 : 0;
    DlgCtrlData* data = qemGetAlgOptData(e.name.c_str(), first + p, &enabled, xclName);
    fillGuarded(c.control, c.kind, data, enabled != 0);
    if (data) FreeCtrlData(data, c.kind, true);
  }
  xclName->Release();
}

// The options can depend on the exclusion set, so the panel on view is read again for the new one.
// Before any panel has been shown, the call does nothing.
void ConfigRunDlg::XclSelected() { UpdateAlgOptData(shown_); }

void ConfigRunDlg::SetAlgOpts(int entry) {
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) return;
  AlgEntry& e = entries_[static_cast<size_t>(entry)];
  const ULONG first = entry == xfmEntry_ ? kXfmFirstId : kAlgFirstId;
  for (ULONG p = 0; p < e.count; ++p) {
    PanelControl& c = e.controls[p];
    // Code 0 stands for no notification: the control is simply read. If GetChange reports no
    // value, the stored option stays as it is.
    DlgCtrlData data;
    if (c.control && GetChange(&data, c.control, c.kind, 0)) SlvSetAlgOptData(e.name.c_str(), first + p, &data);
  }
}

void ConfigRunDlg::SetAlgOpts() {
  // Hidden panels are included, since their controls exist for as long as the dialog does.
  for (size_t k = 0; k < entries_.size(); ++k) SetAlgOpts(static_cast<int>(k));
}

// --- notifications of the panels ---

bool ConfigRunDlg::EvCommand(int id, int code) {
  // Ids in the panels' range end here even if AlgOptionAction ignores them; the dialog's own
  // buttons and lists go on to the base class.
  if (id >= static_cast<int>(kAlgFirstId) && id <= static_cast<int>(kLastNotifyingId)) {
    AlgOptionAction(static_cast<ULONG>(id), static_cast<UINT>(code));
    return true;
  }
  return TDialog::EvCommand(id, code);
}

void ConfigRunDlg::AlgOptionAction(ULONG id, UINT code) {
  if (filling_) return;
  const bool transform = id > kAlgLastId;
  // An algorithm control has no entry to act on while the transform entry is the one selected, and
  // the notification is dropped.
  const int entry = transform ? xfmEntry_ : (shown_ == xfmEntry_ ? -1 : shown_);
  if (entry < 0) return;
  // An id in a gap below kXfmFirstId wraps to a huge unsigned position, which the count test below
  // rejects.
  const ULONG position = id - (transform ? kXfmFirstId : kAlgFirstId);
  AlgEntry& e = entries_[static_cast<size_t>(entry)];
  if (position >= e.count || !e.controls[position].control) return;
  ControlChange(entry, position, code);
  const ULONG kind = e.controls[position].kind;
  if (!transform || code != kSelectionChange || (kind != DCT_ListBox && kind != DCT_MultiListBox && kind != DCT_ComboBox))
    return;
  // Read after ControlChange, which may have refilled the lists. For a multiple-selection list the
  // text stays empty, as no single line stands for the selection.
  std::string text;
  if (kind == DCT_ListBox) {
    auto* list = dynamic_cast<TListBox*>(e.controls[position].control);
    if (list && list->GetSelIndex() >= 0) text = list->GetString(list->GetSelIndex());
  } else if (kind == DCT_ComboBox) {
    auto* combo = dynamic_cast<TComboBox*>(e.controls[position].control);
    if (combo && combo->GetSelIndex() >= 0) text = combo->GetString(combo->GetSelIndex());
  }
  SatisfyRequirements(SlvAlgCtrlSelectAction(e.name.c_str(), id, code, text.c_str()));
}

// Stores one edited value and lets the panel's other controls react to it. The value is read
// before the requested actions run, because those can move lines between lists or change a
// selection. Without a selected exclusion set the actions still run, but nothing is stored.
void ConfigRunDlg::ControlChange(int entry, ULONG position, UINT code) {
  if (filling_) return;
  AlgEntry& e = entries_[static_cast<size_t>(entry)];
  const ULONG first = entry == xfmEntry_ ? kXfmFirstId : kAlgFirstId;
  PanelControl& changed = e.controls[position];
  DlgCtrlData value;
  if (!GetChange(&value, changed.control, changed.kind, code)) return;
  const ULONG id = first + position;
  SatisfyRequirements(SlvAlgOptActionIndicated(e.name.c_str(), id, code));
  const int xcl = xclList_->GetSelIndex();
  if (xcl < 0) return;
  SlvSetAlgOptData(e.name.c_str(), id, &value);
  MvName* xclName = new MvName(xclList_->GetString(xcl).c_str(), 0);
  xclName->AddRef();
  for (ULONG p = 0; p < e.count; ++p) {
    PanelControl& other = e.controls[p];
    // The control being edited is left alone, so its content is not rewritten under the user's
    // hands.
    if (p == position || !other.control) continue;
    DlgCtrlData current;
    GetControlData(&current, other.control, other.kind);
    int enabled = IsWindowEnabled(other.control->GetHandle()) ? 1 : 0;
    // Both the value and the enabled state may be changed to suit the option with the given id,
    // and then go back into the control under the guard.
    SlvUpdateAlgOptData(e.name.c_str(), first + p, &current, id, 0, &enabled, xclName);
    fillGuarded(other.control, other.kind, &current, enabled != 0);
  }
  xclName->Release();
}

// --- what qem asks of the transform panel ---

void ConfigRunDlg::SatisfyRequirements(List* actions) {
  // Carries out the requests in list order and then releases the list, so the caller must not use
  // it afterwards. Null means there is nothing to do.
  if (!actions) return;
  for (ListNode* n = actions->FirstListNode(); n; n = n->NxtNode()) {
    const auto* node = static_cast<const CtrlReqNode*>(n->Content());
    if (!node) continue;
    switch (node->kind) {
      case CRK_ShowClear:
      case CRK_ShowFocus: UpdateXfmDlg(*node); break;
      case CRK_MoveTo: DoListBoxAddMethod(*node); break;
      case CRK_MoveBack: DoListBoxRemoveMethod(*node); break;
      default: break;
    }
  }
  actions->Release();
}

void ConfigRunDlg::UpdateXfmDlg(const CtrlReqNode& node) {
  // Each request starts from the fixed controls alone, so of two show requests in one list the
  // controls of the second remain.
  HideTransientTransformControls();
  for (ULONG id : node.ids) {
    if (TControl* c = Control(xfmEntry_, id)) {
      c->ShowWindow(SW_SHOW);
      c->EnableWindow(true);
    }
  }
  TControl* target = Control(xfmEntry_, node.control);
  if (!target) return;
  if (node.kind == CRK_ShowFocus) {
    target->SetFocus();
  } else if (auto* list = dynamic_cast<TListBox*>(target)) {
    // Deselecting a range works only on a multiple-selection list. On a single-selection list it
    // answers LB_ERR, and index -1 clears the selection instead.
    if (list->GetCount() > 0 && list->SetSelItemRange(false, 0, list->GetCount() - 1) == LB_ERR) list->SetSelIndex(-1);
  }
}

// Moves the selected lines from the list named by the node to the first list in its ids. Both have
// to be list boxes of the transform panel, or nothing moves.
void ConfigRunDlg::DoListBoxAddMethod(const CtrlReqNode& node) {
  if (node.control < kXfmFirstId || node.ids.empty()) return;
  TListBox* source = xfmList(node.control);
  TListBox* destination = xfmList(node.ids.front());
  if (!source || !destination) return;
  std::vector<int> selected = source->GetSelIndexes();
  if (selected.empty()) return;
  for (int i : selected) destination->AddString(source->GetString(i).c_str());
  // The lines are copied in ascending order to keep their sequence, then deleted from the end: for
  // 1 and 3, deleting 3 first leaves 1 in place.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) source->DeleteString(*it);
  if (node.kind == CRK_MoveTo) destination->SetSelIndexes({destination->GetCount() - 1});
  source->SetSelIndexes({});
  source->EnableWindow(true);
  destination->EnableWindow(true);
}

// The same move in the other direction. The chosen list has lost lines, so its first remaining
// method is selected again and the controls follow it.
void ConfigRunDlg::DoListBoxRemoveMethod(const CtrlReqNode& node) {
  DoListBoxAddMethod(node);
  HighlightFirstMethodAndShowSubControls();
}

// --- runs ---

void ConfigRunDlg::Add() {
  std::vector<int> algs = algList_->GetSelIndexes();
  // With no algorithm selected, the one under the caret is used.
  if (algs.empty() && algList_->GetCaretIndex() >= 0) algs.push_back(algList_->GetCaretIndex());
  const int xcl = chosenXcl();
  if (xcl < 0) return;
  const std::string xclName = xclList_->GetString(xcl);
  for (int a : algs) {
    if (a < 0 || static_cast<size_t>(a) >= entries_.size()) continue;
    const std::string& name = entries_[static_cast<size_t>(a)].name;
    // The options on screen have to be stored before the copies below are made, or the run would
    // miss the latest edits. With no transform panel, the second call gets -1 and returns.
    SetAlgOpts(a);
    SetAlgOpts(xfmEntry_);
    const std::string line = xclName + " " + name;
    const int at = runList_->AddString(line.c_str());
    // Earlier selections are cleared so that just the new line is selected; after several
    // algorithms that is the last one added.
    if (runList_->GetCount() > 0) runList_->SetSelItemRange(false, 0, runList_->GetCount() - 1);
    runList_->SetSel(at, true);
    Options* options = held(qemAlgOptGenCopy(name.c_str(), false));
    Options* transforms =
        xfmEntry_ >= 0 ? held(qemAlgOptGenCopy(entries_[static_cast<size_t>(xfmEntry_)].name.c_str(), false)) : nullptr;
    auto* run = new RunElem(name.c_str(), xclHandles_[static_cast<size_t>(xcl)], options, transforms);
    // A run the buffer refuses is deleted here. The references on both option copies are dropped
    // in either case.
    if (!working_.Add(run)) delete run;
    drop(options);
    drop(transforms);
  }
}

// From the last line to the first, so each line goes with the run at its own position.
void ConfigRunDlg::Remove() {
  std::vector<int> lines = runList_->GetSelIndexes();
  std::sort(lines.begin(), lines.end());
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    runList_->DeleteString(*it);
    working_.Remove(working_.GetBaseIndex() + *it);
  }
}

void ConfigRunDlg::RunSelected() {
  std::vector<int> lines = runList_->GetSelIndexes();
  // Only a single selected line can be shown, as the panels hold the options of one run at a time.
  if (lines.size() != 1 || lines.front() < 0 || static_cast<UINT>(lines.front()) >= working_.Size()) return;
  RunElem* run = working_[working_.GetBaseIndex() + lines.front()];
  if (!run) return;
  // The run's options become the current ones before the panel is filled, because FillControl
  // reads the current options. The run itself is not changed by later edits to the panel's
  // controls, which go to the current options.
  SlvSetAlgOptions(run->GetAlg(), run->GetOpts());
  // Whole names: a prefix would take "PLS" for "PLS-DA" or "Set" for "Set 2".
  int entry = -1;
  for (size_t k = 0; k < entries_.size() && entry < 0; ++k)
    if (sameName(entries_[k].name.c_str(), run->GetAlg())) entry = static_cast<int>(k);
  if (entry >= 0) {
    if (algList_->GetCount() > 0) algList_->SetSelItemRange(false, 0, algList_->GetCount() - 1);
    algList_->SetSel(entry, true);
    algList_->SetCaretIndex(entry);
    AlgEntry& e = entries_[static_cast<size_t>(entry)];
    const ULONG first = entry == xfmEntry_ ? kXfmFirstId : kAlgFirstId;
    // One guard spans the whole loop, so no control's notification is handled while the others
    // still show old values.
    filling_ = true;
    for (ULONG p = 0; p < e.count; ++p)
      if (e.controls[p].control) FillControl(e.controls[p].control, e.controls[p].kind, first + p, e.name.c_str());
    filling_ = false;
  }
  const char* xclName = qemXSMXclName(run->GetXcl());
  for (int k = 0; xclName && k < xclList_->GetCount(); ++k)
    if (sameName(xclList_->GetString(k).c_str(), xclName)) {
      xclList_->SetSelIndex(k);
      break;
    }
  if (xfmEntry_ >= 0) {
    AlgEntry& x = entries_[static_cast<size_t>(xfmEntry_)];
    SlvSetAlgOptions(x.name.c_str(), run->GetXfmOpts());
    filling_ = true;
    for (ULONG p = 0; p < x.count; ++p)
      if (x.controls[p].control) FillControl(x.controls[p].control, x.controls[p].kind, kXfmFirstId + p, x.name.c_str());
    filling_ = false;
    HighlightFirstMethodAndShowSubControls();
  }
  // AlgSelected may switch panels here, but must not store and read back the values just loaded.
  // It also moves the focus to the algorithm list, so the run list takes it back afterwards.
  refresh_ = false;
  AlgSelected();
  refresh_ = true;
  runList_->SetFocus();
}

void ConfigRunDlg::CmOk() {
  // All panels are stored first, even if runs are already queued. With an empty run list the
  // present choice is queued; if that adds nothing, the dialog still closes and hands over
  // working_ as it is.
  SetAlgOpts();
  if (runList_->GetCount() <= 0) Add();
  if (runs_) *runs_ = working_;
  StoreDialogPlacement(GetHandle(), kPlacementKey);
  CloseWindow(IDOK);
}

void ConfigRunDlg::CmCancel() {
  // Edits were written to the current options as they were made, so each algorithm gets its
  // snapshot back. The caller's runs need no such step, because only working_ was changed.
  for (const AlgEntry& entry : entries_)
    if (entry.saved) SlvSetAlgOptions(entry.name.c_str(), entry.saved);
  TDialog::CmCancel();
}
