/*
 * Moves names between two list boxes by flipping one flag per name and rebuilding both lists from
 * the flags. The constructor takes the flags from the info's availability mask, SetupWindow fills
 * the lists, and Add, Remove and double clicks go through move, which ends in CMShow. OK checks
 * that enough names are selected for the current view, hands the selected texts to the info and
 * closes. The mask is only read here, so moves that are not confirmed never reach the info.
 */
#include "solvarine/dialogs/select_multi_dlg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/list_box.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/dialogs/key_stroke_list_box.h"
#include "solvarine/dialogs/multi_info.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"

namespace {

constexpr int kAvailList = 201, kAdd = 202, kRemove = 203, kSelectedList = 204, kGroup = 205, kColumns = 206,
              kRows = 207, kAvailLabel = 208, kSelectedLabel = 209, kHelp = 9;
// The lists are 110 units wide in the template, so text after a tab to 500 falls beyond their
// right edge.
constexpr int kTabStop = 500;
constexpr int kHelpDocument = 21;
constexpr ULONG kMultiplot = 3, kFactorSelection = 2;
constexpr int kFewestInMultiplot = 3;

}  // namespace

void SetSelectionListTabStop(KeyStrokeListBox& list) {
  const int stops[1] = {kTabStop};
  list.SetTabStops(1, stops);
}

// "name\t12" gives 12. Text after the tab that is not a number gives 0, as atoi does, so it is
// taken for the first name.
int SelectMultiDlg::GetStringIndex(const char* text) {
  const char* tab = text ? std::strchr(text, '\t') : nullptr;
  return tab ? std::atoi(tab + 1) : -1;
}

SelectMultiDlg::SelectMultiDlg(MultiInfo* info, TWindow* parent, TModule* module)
    : TDialog(parent, kSelectMultiDlgTemplate, module),
      info_(info),
      availList_(std::make_unique<KeyStrokeListBox>(this, kAvailList, module)),
      selectedList_(std::make_unique<KeyStrokeListBox>(this, kSelectedList, module)) {
  if (info_) info_->AddRef();
  DataBitmap* mask = info_ ? info_->GetAvailMask() : nullptr;
  MvNames* names = info_ ? info_->GetAvailNames() : nullptr;
  ULONG n = names ? names->Size() : 0;
  available_.resize(n, false);
  // Both mask calls must agree before a name counts as available. Without a mask every flag stays
  // false and all names start in the selected list.
  for (ULONG k = 0; mask && k < n; ++k) available_[k] = mask->IsBit(k) && mask->TestBit(k);
  Responses.Command(kAdd, BN_CLICKED, [this] { CmAdd(); });
  Responses.Command(kRemove, BN_CLICKED, [this] { CmRemove(); });
  Responses.Command(kAvailList, LBN_DBLCLK, [this] { CmAdd(); });
  Responses.Command(kSelectedList, LBN_DBLCLK, [this] { CmRemove(); });
  Responses.Command(kHelp, BN_CLICKED, [this] { CmHelp(); });
}

SelectMultiDlg::~SelectMultiDlg() {
  if (info_) info_->Release();
}

void SelectMultiDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15381));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kAvailLabel, 14017}, {kSelectedLabel, 14018}, {kAdd, 15001},
               {kRemove, 15002},     {IDOK, 14101},           {IDCANCEL, 14102}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  // The curve dialog needs these three controls from the shared template; here they are hidden.
  for (int id : {kGroup, kColumns, kRows}) ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
  SetSelectionListTabStop(*availList_);
  SetSelectionListTabStop(*selectedList_);
  CMShow();
}

// Walking the flags in name order puts a name that was moved away and back in its old place. The
// rebuild also drops any highlighting.
void SelectMultiDlg::CMShow() {
  availList_->ClearList();
  selectedList_->ClearList();
  MvNames* names = info_ ? info_->GetAvailNames() : nullptr;
  for (ULONG k = 0; names && k < available_.size(); ++k) {
    const char* text = names->Ref(k);
    (available_[k] ? availList_ : selectedList_)->AddString(text ? text : "");
  }
}

// Every highlighted line, however many: the selection count sizes the read.
void SelectMultiDlg::move(KeyStrokeListBox& from, bool available) {
  // The lists are not touched until CMShow, so these line numbers stay valid during the whole
  // loop.
  std::vector<int> lines = from.GetSelIndexes();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string text = from.GetString(*line);
    if (text.empty()) break;
    int index = GetStringIndex(text.c_str());
    if (index >= 0 && static_cast<size_t>(index) < available_.size()) available_[static_cast<size_t>(index)] = available;
  }
  CMShow();
}

void SelectMultiDlg::CmOk() {
  HWND hwnd = GetHandle();
  int count = selectedList_->GetCount();
  ULONG view = info_ ? info_->GetCurrentViewID() : 0;
  unsigned refusal = 0;
  // A multiplot with 2 names is refused and one with 3 passes; a factor selection needs at least
  // 1. Other views accept an empty list. A refusal returns before any name is handed over, and the
  // dialog stays open.
  if (view == kMultiplot && count < kFewestInMultiplot) refusal = 10037;
  if (view == kFactorSelection && count <= 0) refusal = 10036;
  if (refusal) {
    MessageBox(hwnd, SlvGetStr(refusal), SlvGetStr(10009), MB_OK | MB_ICONHAND);
    return;
  }
  // The texts go over whole, with their tab and index. ChangeInfo is called only after the last
  // one has been added.
  if (MvNames* selected = info_ ? info_->GetSelectedNames() : nullptr)
    for (int k = 0; k < count; ++k) selected->Add(selectedList_->GetString(k).c_str());
  if (info_) info_->ChangeInfo();
  CloseWindow(IDOK);
}

void SelectMultiDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(kHelpDocument)); }

bool RegisterSelectMultiDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 300, 176, "",
                   "SLV Select Multi Plot Dlg", "", 8, {}};
  constexpr DWORD kList =
      v | tab | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL;
  // Texts are empty because SetupWindow sets them. Help has no WS_VISIBLE, so it is created hidden
  // although its command is connected.
  t.items = {
      {kAvailLabel, "STATIC", v | SS_LEFT, 0, 6, 6, 110, 9, ""},
      {kAvailList, "LISTBOX", kList | WS_GROUP, 0, 6, 16, 110, 112, ""},
      {kAdd, "BUTTON", v | BS_PUSHBUTTON | tab | WS_GROUP, 0, 124, 40, 52, 14, ""},
      {kRemove, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 124, 60, 52, 14, ""},
      {kSelectedLabel, "STATIC", v | SS_LEFT, 0, 184, 6, 110, 9, ""},
      {kSelectedList, "LISTBOX", kList | WS_GROUP, 0, 184, 16, 110, 112, ""},
      {kGroup, "BUTTON", v | BS_GROUPBOX, 0, 6, 130, 170, 24, ""},
      {kColumns, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0, 14, 140, 70, 10, ""},
      {kRows, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 96, 140, 70, 10, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 184, 136, 52, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 242, 136, 52, 14, ""},
      {kHelp, "BUTTON", BS_PUSHBUTTON | tab, 0, 242, 156, 52, 14, ""},
  };
  return RegisterDialogTemplate(module, kSelectMultiDlgTemplate, t) != FALSE;
}
