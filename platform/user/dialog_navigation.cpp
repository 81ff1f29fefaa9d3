// Moving between a dialog's controls: Tab over the tab stops, arrows within a group, Enter to the
// default button, Esc to Cancel and the mnemonics of buttons and labels.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_state.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"

namespace {

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The control's own shown state: a dialog not yet shown still has its tab order.
bool usable(HWND hwnd) { return (styleOf(hwnd) & WS_VISIBLE) && IsWindowEnabled(hwnd); }

std::string classOf(HWND hwnd) {
  char name[64] = {};
  GetClassName(hwnd, name, sizeof name);
  std::string s(name);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

UINT buttonCode(DWORD style) {
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

int indexOf(const std::vector<HWND>& controls, HWND c) {
  auto it = std::find(controls.begin(), controls.end(), c);
  return it == controls.end() ? -1 : static_cast<int>(it - controls.begin());
}

// From the control after (before) from, wrapping round [begin, end), the first that passes.
template <typename Test>
HWND step(const std::vector<HWND>& controls, int begin, int end, int from, bool previous, Test test) {
  int n = end - begin;
  if (n <= 0) return 0;
  for (int k = 1; k <= n; ++k) {
    int i = from < 0 ? (previous ? end - k : begin + k - 1)
                     : begin + (((from - begin) + (previous ? -k : k)) % n + n) % n;
    if (test(controls[static_cast<size_t>(i)])) return controls[static_cast<size_t>(i)];
  }
  return 0;
}

bool isAutoRadio(HWND c) {
  return classOf(c) == kButtonClassName && (styleOf(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

void pressDefault(HWND dialog, HWND control) {
  int id = IDOK;
  if (control && (platform::DialogCode(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    id = GetDlgCtrlID(control);
  } else {
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID) id = LOWORD(static_cast<uintptr_t>(def));
  }
  // The default button counts while it is enabled, shown or not: a hidden one catches Enter.
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(button));
}

void pressCancel(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
}

bool isDropped(HWND control) {
  return control && classOf(control) == kComboBoxClassName && SendMessage(control, CB_GETDROPPEDSTATE, 0, 0);
}

bool key(HWND dialog, const MSG& msg) {
  HWND focus = GetFocus();
  HWND control = platform::DialogChildOf(dialog, focus);
  if (isDropped(control)) return false;
  UINT code = focus ? platform::DialogCode(focus) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (static_cast<int>(msg.wParam)) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      if (HWND next = GetNextDlgTabItem(dialog, control, shift)) platform::FocusDialogControl(dialog, next);
      return true;
    }
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      bool back = msg.wParam == static_cast<WPARAM>(VK_LEFT) || msg.wParam == static_cast<WPARAM>(VK_UP);
      HWND next = GetNextDlgGroupItem(dialog, control, back);
      if (next && next != control) {
        platform::FocusDialogControl(dialog, next);
        if (isAutoRadio(next)) SendMessage(next, BM_CLICK, 0, 0);
      }
      return true;
    }
    case VK_RETURN: pressDefault(dialog, control); return true;
    case VK_ESCAPE: pressCancel(dialog); return true;
    default: return false;
  }
}

// The character after a single '&' of the text, lower-cased; 0 for none.
char mnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

std::string textOf(HWND hwnd) {
  char text[256] = {};
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

// A label's mnemonic goes to the next control that takes the focus; a push button's clicks it, a
// check box's or radio button's focuses and clicks it.
bool mnemonic(HWND dialog, WPARAM character) {
  if (character > 0x7F) return false;
  char wanted = static_cast<char>(std::tolower(static_cast<int>(character)));
  std::vector<HWND> controls = platform::DialogControls(dialog);
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    std::string cls = classOf(c);
    bool label = cls == kStaticClassName && !(styleOf(c) & SS_NOPREFIX);
    if ((!label && cls != kButtonClassName) || !(styleOf(c) & WS_VISIBLE) || mnemonicOf(textOf(c)) != wanted) continue;
    UINT code = platform::DialogCode(c);
    if (label || (code & DLGC_STATIC)) {
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (!usable(controls[j]) || (platform::DialogCode(controls[j]) & DLGC_STATIC)) continue;
        platform::FocusDialogControl(dialog, controls[j]);
        return true;
      }
      return true;
    }
    if (!IsWindowEnabled(c)) continue;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), static_cast<LPARAM>(c));
    } else {
      platform::FocusDialogControl(dialog, c);
      SendMessage(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

bool belongs(HWND dialog, HWND hwnd) {
  for (HWND w = hwnd; w; w = GetParent(w))
    if (w == dialog) return true;
  return false;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = platform::DialogControls(dialog);
  HWND next = step(controls, 0, static_cast<int>(controls.size()), indexOf(controls, control), previous != FALSE,
                   [](HWND c) { return (styleOf(c) & WS_TABSTOP) && usable(c); });
  return next ? next : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = platform::DialogControls(dialog);
  int at = indexOf(controls, control);
  if (at < 0) return 0;
  int begin = at, end = at + 1;
  while (begin > 0 && !(styleOf(controls[static_cast<size_t>(begin)]) & WS_GROUP)) --begin;
  while (end < static_cast<int>(controls.size()) && !(styleOf(controls[static_cast<size_t>(end)]) & WS_GROUP)) ++end;
  HWND next = step(controls, begin, end, at, previous != FALSE, usable);
  return next ? next : control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog) || !belongs(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && key(dialog, *msg)) return TRUE;
  if (msg->message == WM_SYSCHAR && mnemonic(dialog, msg->wParam)) return TRUE;
  if (msg->message == WM_CHAR && !(platform::DialogCode(msg->hwnd) & DLGC_WANTCHARS) && mnemonic(dialog, msg->wParam))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

namespace platform {

UINT DialogCode(HWND control) {
  if (LRESULT own = SendMessage(control, WM_GETDLGCODE, 0, 0)) return static_cast<UINT>(own);
  std::string cls = classOf(control);
  DWORD style = styleOf(control);
  if (cls == kButtonClassName) return buttonCode(style);
  if (cls == kEditClassName) {
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    return (style & ES_MULTILINE) && !(style & ES_READONLY) ? code | DLGC_WANTALLKEYS : code;
  }
  if (cls == kListBoxClassName || cls == kComboBoxClassName) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (cls == kScrollBarClassName) return DLGC_WANTARROWS;
  if (cls == kStaticClassName) return DLGC_STATIC;
  return 0;
}

std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> out;
  if (DialogState* s = DialogStateOf(dialog))
    for (HWND c : s->order)
      if (IsWindow(c) && GetParent(c) == dialog) out.push_back(c);
  std::vector<HWND> later;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (indexOf(out, c) < 0) later.push_back(c);
  out.insert(out.end(), later.rbegin(), later.rend());
  return out;
}

HWND DialogChildOf(HWND dialog, HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (GetParent(w) == dialog && (styleOf(w) & WS_CHILD)) return w;
  return 0;
}

void FocusDialogControl(HWND dialog, HWND control) {
  SetFocus(control);
  if (DialogState* s = DialogStateOf(dialog)) s->lastFocus = control;
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

}  // namespace platform
