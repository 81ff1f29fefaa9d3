/*
 * Lets the user assign a listed column to each plot axis and hands the line numbers back through
 * the caller's array. CMShow builds the list and shows the current choices, and the Set buttons
 * copy the highlighted line into an axis's edit and into chosen_. CmOk accepts only if each edit
 * still matches its line, then writes chosen_ to the caller, so closing in any other way leaves
 * the array as it was.
 */
#include "solvarine/dialogs/select3_dlg.h"

#include <string>

#include "platform/owl/list_box.h"
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_names.h"

namespace {

constexpr int kList = 201, kSetX = 202, kXEdit = 203, kSetY = 204, kYEdit = 205, kSetZ = 206, kZEdit = 207,
              kZArrow1 = 208, kZArrow2 = 209, kLabel = 210, kHelp = 9;
// Both tables are indexed by axis number, 0 for X, 1 for Y and 2 for Z, as are chosen_ and axes_.
constexpr int kEdits[3] = {kXEdit, kYEdit, kZEdit};
constexpr unsigned kMismatch[3] = {10024, 10025, 10026};
constexpr int kHelpDocument = 20;
// A name holds at most 1023 characters.
constexpr int kTextBytes = 1024;

}  // namespace

// Three values are read from axes even in 2-D, so the array must hold three. The names and axes
// pointers are used again after construction and no reference is taken here, so both must outlive
// the dialog.
Select3Dlg::Select3Dlg(MvNames* names, int* axes, bool threeD, TWindow* parent, TModule* module)
    : TDialog(parent, kSelect3DlgTemplate, module),
      names_(names),
      axes_(axes),
      chosen_{axes[0], axes[1], axes[2]},
      threeD_(threeD),
      list_(std::make_unique<TListBox>(this, kList)) {
  Responses.Command(kSetX, BN_CLICKED, [this] { CmSetX(); });
  Responses.Command(kSetY, BN_CLICKED, [this] { CmSetY(); });
  Responses.Command(kSetZ, BN_CLICKED, [this] { CmSetZ(); });
  Responses.Command(kHelp, BN_CLICKED, [this] { CmHelp(); });
}

// Defined here because unique_ptr needs the complete TListBox, which the header only
// forward-declares.
Select3Dlg::~Select3Dlg() = default;

void Select3Dlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15370));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kLabel, 15371}, {kSetX, 15372}, {kSetY, 15373}, {kSetZ, 15374}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  list_->SetFocus();
  // In 2-D the Z controls are disabled as well as hidden, so they can't be reached by keyboard
  // either. CmSetZ and axisCount ignore the third axis in the same way.
  if (!threeD_)
    for (int id : {kSetZ, kZEdit, kZArrow1, kZArrow2}) {
      HWND control = GetDlgItem(hwnd, id);
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
    }
  CMShow();
}

// Also BuildAvailList: "Index", then every name that has a text.
void Select3Dlg::CMShow() {
  list_->ClearList();
  list_->AddString("Index");
  // Names without text get no line, so an axis index is a list line and not a position in names_:
  // with "a", "" and "b", the index of "b" is 2.
  for (ULONG k = 0; names_ && k < names_->Size(); ++k) {
    const char* text = names_->Ref(names_->GetBaseIndex() + k);
    if (text && *text) list_->AddString(text);
  }
  list_->SetSelIndex(0);
  for (int axis = 0; axis < axisCount(); ++axis) {
    int index = chosen_[axis];
    // An index left over from a longer list shows an empty edit, which CmOk refuses until the axis
    // is set again.
    bool listed = index >= 0 && index < list_->GetCount();
    SetDlgItemText(GetHandle(), kEdits[axis], listed ? list_->GetString(index).c_str() : "");
  }
}

// The edit and chosen_ change together, because CmOk compares the two. With no highlighted line
// the axis keeps its earlier choice.
void Select3Dlg::setAxis(int axis) {
  int selected = list_->GetSelIndex();
  if (selected < 0) return;
  SetDlgItemText(GetHandle(), kEdits[axis], list_->GetString(selected).c_str());
  chosen_[axis] = selected;
}

// An index with no line fails with its axis's text: an empty edit matches no line.
void Select3Dlg::CmOk() {
  HWND hwnd = GetHandle();
  for (int axis = 0; axis < axisCount(); ++axis) {
    int index = chosen_[axis];
    char text[kTextBytes] = "";
    GetDlgItemText(hwnd, kEdits[axis], text, sizeof text);
    bool listed = index >= 0 && index < list_->GetCount();
    // The text is compared as well as the index, so a line that has come to mean another column
    // isn't accepted silently.
    if (!listed || list_->GetString(index) != text) {
      MessageBox(hwnd, SlvGetStr(kMismatch[axis]), SlvGetStr(10009), MB_OK | MB_ICONHAND);
      return;
    }
  }
  // Written in a second loop, after every axis in use has passed, so a failure on Y can't leave
  // the caller with a new X. In 2-D the third element is untouched.
  for (int axis = 0; axis < axisCount(); ++axis) axes_[axis] = chosen_[axis];
  CloseWindow(IDOK);
}

void Select3Dlg::CmHelp() { DoHelp(static_cast<MvHelpType>(kHelpDocument)); }

bool RegisterSelect3DlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 236, 150, "",
                   "SLV Select Axis Dlg", "", 8, {}};
  // The edits are read-only, so their text comes from the list and not from typing.
  constexpr DWORD kReadOnly = v | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
  t.items = {
      {kLabel, "STATIC", v | SS_LEFT, 0, 6, 6, 110, 9, ""},
      {kList, "LISTBOX", v | tab | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_GROUP, 0, 6, 16, 110, 106, ""},
      {kSetX, "BUTTON", v | BS_PUSHBUTTON | tab | WS_GROUP, 0, 124, 16, 44, 14, ""},
      {kXEdit, "EDIT", kReadOnly, 0, 172, 17, 58, 12, ""},
      {kSetY, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 124, 36, 44, 14, ""},
      {kYEdit, "EDIT", kReadOnly, 0, 172, 37, 58, 12, ""},
      {kSetZ, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 124, 56, 44, 14, ""},
      {kZEdit, "EDIT", kReadOnly, 0, 172, 57, 58, 12, ""},
      {kZArrow1, "STATIC", v | SS_LEFT, 0, 118, 59, 6, 9, ">"},
      {kZArrow2, "STATIC", v | SS_LEFT, 0, 230, 59, 6, 9, "<"},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 56, 130, 50, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 130, 130, 50, 14, ""},
      {kHelp, "BUTTON", BS_PUSHBUTTON | tab, 0, 180, 130, 50, 14, ""},
  };
  return RegisterDialogTemplate(module, kSelect3DlgTemplate, t) != FALSE;
}
