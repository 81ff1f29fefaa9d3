// The combo box's dropped list and its keys: the list is a popup that holds the capture while it
// shows, so every click comes to it; one on an item keeps that item, one elsewhere closes the list
// and restores the selection it dropped with.
#include <algorithm>
#include <string>

#include "platform/user/combo_box_state.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box_state.h"

namespace platform {
namespace combo_box {

namespace {

POINT pointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

HWND comboOfList(HWND list) {
  list_box::State* ls = list_box::StateOf(list);
  return ls ? ls->owner : 0;
}

// The item under a point of the list's client area, or -1.
int itemAt(HWND list, POINT at) {
  LRESULT hit = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
  if (HIWORD(static_cast<uintptr_t>(hit))) return -1;
  return LOWORD(static_cast<uintptr_t>(hit));
}

void highlight(HWND list, POINT at) {
  int index = itemAt(list, at);
  if (index >= 0 && index != SendMessage(list, LB_GETCURSEL, 0, 0))
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

LRESULT listMouse(HWND list, UINT message, LPARAM lParam) {
  HWND combo = comboOfList(list);
  State* s = StateOf(combo);
  if (!s || !s->dropped) return 0;
  POINT at = pointOf(lParam);
  // The list's own bar scrolls it; the capture stays with the list.
  if (platform::WindowScrollBarMouse(list, message, at)) {
    if (GetCapture() != list) SetCapture(list);
    return 0;
  }
  RECT client;
  GetClientRect(list, &client);
  bool inside = PtInRect(&client, at) != FALSE;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    if (!inside) {
      CloseUp(combo, *s, false);
      return 0;
    }
    s->tracking = true;
    highlight(list, at);
  } else if (message == WM_MOUSEMOVE) {
    if (s->tracking && inside) highlight(list, at);
  } else if (s->tracking) {  // the release of a press on the list
    s->tracking = false;
    if (inside && itemAt(list, at) >= 0) CloseUp(combo, *s, true);
  }
  return 0;
}

LRESULT listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
      return listMouse(list, message, lParam);
    default:
      return ListBoxControlProc(list, message, wParam, lParam);
  }
}

// The edit part hands the combo box its keys first; Enter and Esc of a dropped list type nothing.
LRESULT editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  State* s = StateOf(combo);
  if (s && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && Key(combo, *s, message, wParam)) return 0;
  if (s && message == WM_CHAR && s->dropped && (wParam == '\r' || wParam == 0x1B)) return 0;
  if (s && message == WM_KILLFOCUS && static_cast<HWND>(wParam) != combo) CloseUp(combo, *s, false);
  if (!IsWindow(edit)) return 0;
  return EditControlProc(edit, message, wParam, lParam);
}

int count(const State& s) { return static_cast<int>(SendMessage(s.list, LB_GETCOUNT, 0, 0)); }

int pageOf(const State& s) {
  int item = static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
  return std::max(item > 0 ? s.droppedHeight / item : 1, 1);
}

// A closed combo box steps its selection, telling the owner.
bool step(HWND combo, State& s, WPARAM key) {
  int n = count(s), at = Selection(combo, s), to = -1;
  if (n == 0) return key == VK_UP || key == VK_DOWN;
  switch (key) {
    case VK_UP: to = at < 0 ? 0 : std::max(at - 1, 0); break;
    case VK_DOWN: to = std::min(at + 1, n - 1); break;
    case VK_PRIOR: to = std::max(at - pageOf(s), 0); break;
    case VK_NEXT: to = std::min(std::max(at, 0) + pageOf(s), n - 1); break;
    case VK_HOME: if (!s.edit) to = 0; break;
    case VK_END: if (!s.edit) to = n - 1; break;
    default: break;
  }
  if (to < 0) return false;
  if (to != at) {
    Commit(combo, s, to);
    Notify(combo, CBN_SELCHANGE);
  }
  return true;
}

bool dropsList(UINT message, WPARAM key) {
  if (message == WM_SYSKEYDOWN) return key == VK_DOWN || key == VK_UP;
  return key == VK_F4;
}

}  // namespace

void RegisterParts() {
  WNDCLASS wc{};
  if (!GetClassInfo(0, "ComboLBox", &wc)) {
    wc = WNDCLASS{CS_DBLCLKS, listProc, 0, 0, 0, "ComboLBox"};
    RegisterClass(&wc);
  }
  if (!GetClassInfo(0, "ComboEdit", &wc)) {
    wc = WNDCLASS{0, editProc, 0, 0, 0, "ComboEdit"};
    RegisterClass(&wc);
  }
}

void Drop(HWND combo, State& s) {
  if (s.dropped || !IsWindowEnabled(combo)) return;
  Notify(combo, CBN_DROPDOWN);
  if (StateOf(combo) != &s) return;  // the owner destroyed the combo box
  s.saved = static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
  RECT face;
  GetWindowRect(combo, &face);
  int item = static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
  int height = s.droppedHeight > item ? s.droppedHeight : item + 2;
  SetWindowPos(s.list, HWND_TOP, face.left, face.bottom, face.right - face.left, height, SWP_NOACTIVATE);
  s.dropped = true;
  s.tracking = false;
  if (s.saved >= 0) SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.saved), 0);
  ShowWindow(s.list, SW_SHOWNOACTIVATE);
  InvalidateRect(s.list, nullptr, TRUE);
  SetCapture(s.list);
  InvalidateRect(combo, nullptr, TRUE);
}

void CloseUp(HWND combo, State& s, bool keep) {
  if (!s.dropped) return;
  s.dropped = false;
  s.tracking = false;
  if (GetCapture() == s.list) ReleaseCapture();
  ShowWindow(s.list, SW_HIDE);
  int chosen = static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
  // The owner may destroy the combo box on any of these, so each step looks again.
  Notify(combo, keep ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (StateOf(combo) != &s) return;
  if (keep && chosen != s.saved) {
    Commit(combo, s, chosen);
    Notify(combo, CBN_SELCHANGE);
  } else if (!keep) {
    SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.saved), 0);
  }
  if (StateOf(combo) != &s) return;
  Notify(combo, CBN_CLOSEUP);
  InvalidateRect(combo, nullptr, TRUE);
}

bool Key(HWND combo, State& s, UINT message, WPARAM key) {
  if (dropsList(message, key)) {
    if (s.dropped) CloseUp(combo, s, true);
    else Drop(combo, s);
    return true;
  }
  if (message == WM_SYSKEYDOWN) return false;
  if (!s.dropped) return step(combo, s, key);
  if (key == VK_RETURN || key == VK_ESCAPE) {
    CloseUp(combo, s, key == VK_RETURN);
    return true;
  }
  bool moves = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
               (!s.edit && (key == VK_HOME || key == VK_END));
  if (moves) SendMessage(s.list, WM_KEYDOWN, key, 0);
  return moves;
}

// Type-ahead on a drop-down list: the next item beginning with the character.
bool Char(HWND combo, State& s, WPARAM ch) {
  if (s.edit || ch < 32 || ch > 255) return false;
  if (s.dropped) {
    SendMessage(s.list, WM_CHAR, ch, 0);
    return true;
  }
  char prefix[2] = {static_cast<char>(ch), '\0'};
  int at = Selection(combo, s);
  LRESULT found = SendMessage(s.list, LB_FINDSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(prefix));
  if (found >= 0 && found != at) {
    Commit(combo, s, static_cast<int>(found));
    Notify(combo, CBN_SELCHANGE);
  }
  return true;
}

}  // namespace combo_box
}  // namespace platform
