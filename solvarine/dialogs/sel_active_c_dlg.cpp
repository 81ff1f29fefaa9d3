/*
 * Offers the class names of the main data in a drop-down list and keeps the index of the chosen
 * one. SetupWindow fills the list, selects the active class and restores the stored window
 * placement; CmOk stores the placement and takes over the selection. Nothing here makes the choice
 * active: the caller reads GetClassVarInx after the dialog closes.
 */
#include "solvarine/dialogs/sel_active_c_dlg.h"

#include "platform/owl/combo_box.h"
#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_template.h"
#include "platform/user/static_control.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_names.h"

namespace {
constexpr const char* kTemplate = "SELECT_ACTIVEC_DLG";
constexpr const char* kPlacementKey = "Select Active Class Dialog";
constexpr int kLabel = 200, kList = 201;
}  // namespace

SelActiveCDlg::SelActiveCDlg(TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module), list_(std::make_unique<TComboBox>(this, kList)) {}

SelActiveCDlg::~SelActiveCDlg() = default;

void SelActiveCDlg::SetupWindow() {
  SetCaption(SlvGetStr(15600));
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  if (GetDlgItem(GetHandle(), IDCANCEL)) SetDlgItemText(GetHandle(), IDCANCEL, SlvGetStr(14102));
  // Must be added first: "None" takes index 0, so the name at offset k lands at k + 1 and the
  // first class is 1. List index and class index are then equal, which holds only while the list
  // is unsorted.
  list_->AddString("None");
  if (MvNames* names = qemGenMainClassNames()) {
    for (ULONG k = 0; k < names->Size(); ++k) list_->AddString(names->Ref(names->GetBaseIndex() + k));
    names->Shake();
  }
  classVarInx_ = qemACGet();
  list_->SetSelIndex(static_cast<int>(classVarInx_));
  WINDOWPLACEMENT place{};
  // Windows requires the length to be set before the structure is used.
  place.length = sizeof place;
  // A key not yet stored takes the placement passed in as its default.
  GetWindowPlacement(GetHandle(), &place);
  if (qemUserPrefWindPlaceGet("Solvarine", kPlacementKey, &place)) SetWindowPlacement(GetHandle(), &place);
}

void SelActiveCDlg::CmOk() {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (GetWindowPlacement(GetHandle(), &place)) qemUserPrefWindPlaceSet("Solvarine", kPlacementKey, place);
  int selected = list_->GetSelIndex();
  // With nothing selected the index is negative, and the class active at opening stays.
  if (selected >= 0) classVarInx_ = static_cast<unsigned>(selected);
  TDialog::CmOk();
}

bool RegisterSelActiveCDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 40, 40, 150, 62, "<see LS>",
                   "Select Active Class Dialog", "", 8, {}};
  // The list's height of 80 includes its dropped part. There is no Cancel button, which is why
  // SetupWindow looks for one before setting its text.
  t.items = {
      {kLabel, "STATIC", v | SS_LEFT, 0, 7, 7, 136, 9, "Class Variable:"},
      {kList, "COMBOBOX", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 7, 19, 136, 80, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 50, 41, 50, 14, "OK"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
