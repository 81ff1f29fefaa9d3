/*
 * Builds a drop-down combo box from a popup list box, an edit child for the CBS_DROPDOWN kind, and
 * a painted face with a button. ComboBoxControlProc looks up the State made on WM_CREATE and
 * offers a message first to the item handler, then to the drop handler, then to the window
 * handler. The list box stores the items, while the window's own text repeats the chosen item or
 * the edit's text. While the list is dropped, s.saved and not the list's own selection is the
 * combo box's selection, so code that changes items must keep it in step.
 */
#include "platform/user/combo_box.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/user/combo_box_state.h"
#include "platform/user/edit_control.h"
#include "platform/user/not_covered.h"
#include "platform/user/sys_color.h"

namespace platform {
namespace combo_box {

namespace {

constexpr int kFrame = 2;  // the sunken edge round the face

std::map<HWND, State>& states() {
  static auto* m = new std::map<HWND, State>;
  return *m;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

int buttonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The face is one item high with a pixel of margin inside the edge.
int faceHeight(const State& s) {
  // With items 16 high the face is 16 + 2 * (2 + 1) = 22 high.
  return static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0)) + 2 * (kFrame + 1);
}

RECT textArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  // In a window 100 wide with a button 16 wide the text ends at 100 - 2 - 16 = 82. The lower
  // bounds keep the rectangle from turning inside out when the window is smaller than its frame
  // and button.
  return RECT{kFrame, kFrame, std::max<LONG>(r.right - kFrame - buttonWidth(), kFrame), std::max<LONG>(r.bottom - kFrame, kFrame)};
}

std::string itemText(const State& s, int index) {
  LRESULT n = SendMessage(s.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index the list refuses, such as -1 for no selection, gives an empty text.
  if (n < 0) return std::string();
  // The extra byte takes the terminator that LB_GETTEXT writes; the resize below drops it again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessage(s.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
}

// Goes straight to DefWindowProc. Sent to the window as WM_SETTEXT it would come back through
// setText, which for a drop-down list calls Commit, which stores the text again without end.
void storeText(HWND hwnd, const std::string& text) {
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The face keeps the combo box's height at one item; the rest is the dropped list's.
void fitFace(HWND hwnd, State& s) {
  // Starts from the height asked for at creation, as the window itself has since been shrunk to
  // the face. Made 120 high with a 22 high face, it leaves 98 for the list; a new font can repeat
  // the sum.
  s.droppedHeight = std::max(s.madeHeight - faceHeight(s), 0);
  RECT r;
  GetWindowRect(hwnd, &r);
  SetWindowPos(hwnd, 0, 0, 0, r.right - r.left, faceHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void placeEdit(HWND hwnd, const State& s) {
  if (!s.edit) return;
  RECT a = textArea(hwnd);
  MoveWindow(s.edit, a.left, a.top, a.right - a.left, a.bottom - a.top, TRUE);
}

LRESULT create(HWND hwnd, LPARAM lParam) {
  DWORD type = styleOf(hwnd) & CBS_TYPEMASK;
  bool ownerDrawn = (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  if ((type != CBS_DROPDOWN && type != CBS_DROPDOWNLIST) || ownerDrawn) {
    platform::NotCovered("CreateWindowEx", "this combo box kind");
    return -1;
  }
  RegisterParts();
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  // References into a std::map stay valid when other combo boxes are added, so the State can be
  // held across the window calls below.
  State& s = states()[hwnd];
  DWORD listStyle = WS_POPUP | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS |
                    (styleOf(hwnd) & CBS_SORT ? LBS_SORT : 0) | (styleOf(hwnd) & WS_VSCROLL);
  s.list = CreateWindowEx(0, "ComboLBox", "", listStyle, 0, 0, cs ? cs->cx : 0, 0, hwnd, 0, 0, nullptr);
  if (!s.list) return -1;
  if (type == CBS_DROPDOWN) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | (styleOf(hwnd) & CBS_AUTOHSCROLL ? ES_AUTOHSCROLL : 0);
    s.edit = CreateWindowEx(0, "ComboEdit", "", editStyle, 0, 0, 0, 0, hwnd, static_cast<HMENU>(kComboEditId), 0,
                            nullptr);
  }
  s.madeHeight = cs ? cs->cy : 0;
  // The list must exist by now, because the face height is measured from its item height. The edit
  // is placed afterwards, in the face's final size.
  fitFace(hwnd, s);
  placeEdit(hwnd, s);
  return 0;
}

void paintButton(HDC dc, RECT b) {
  DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  // A down-pointing triangle seven pixels wide in the middle of the button.
  HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
  int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2 - 2;
  // Right edges are exclusive, so the rows are 7, 5, 3 and 1 pixels wide.
  for (int row = 0; row < 4; ++row) {
    RECT line{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1};
    FillRect(dc, &line, ink);
  }
}

void paintSelection(HWND hwnd, HDC dc, const State& s, RECT area) {
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  RECT inner = area;
  InflateRect(&inner, -1, -1);
  // The highlight marks a focused, enabled combo box with its list closed.
  bool enabled = IsWindowEnabled(hwnd) != FALSE, lit = s.focused && !s.dropped && enabled;
  if (lit) FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  std::string text = itemText(s, Selection(hwnd, s));
  // The clip keeps a long item from running over the button and the edge. It is removed before the
  // focus rectangle is drawn.
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  TextOutA(dc, inner.left + 1, inner.top, text.data(), static_cast<int>(text.size()));
  SelectClipRgn(dc, 0);
  if (lit) DrawFocusRect(dc, &inner);
}

void paint(HWND hwnd, State& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(SYSTEM_FONT));
  RECT r;
  GetClientRect(hwnd, &r);
  RECT edge = r;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  RECT area = textArea(hwnd);
  paintButton(dc, RECT{area.right, area.top, r.right - kFrame, area.bottom});
  // With an edit part the child window shows the text, so the face leaves that area to it.
  if (!s.edit) paintSelection(hwnd, dc, s, area);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT insertItem(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT at = SendMessage(s.list, message, wParam, lParam);
  // The list answers with the place the item really took, which sorting may decide. An item put at
  // or before the saved selection pushes it down: with 2 saved, an insertion at 1 makes it 3.
  if (at >= 0 && s.dropped && at <= s.saved) ++s.saved;
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

LRESULT deleteItem(HWND hwnd, State& s, WPARAM index) {
  // Read before the deletion, while the old numbering still holds. With 3 saved in a dropped list,
  // deleting 1 makes it 2, deleting 3 makes it -1 and deleting 5 leaves it at 3.
  int before = Selection(hwnd, s);
  LRESULT left = SendMessage(s.list, LB_DELETESTRING, index, 0);
  if (left < 0) return CB_ERR;
  if (s.dropped) s.saved = before == static_cast<int>(index) ? -1 : before > static_cast<int>(index) ? before - 1 : before;
  // A drop-down list loses its shown text along with the selected item; text in an edit part
  // stays.
  if (before == static_cast<int>(index) && !s.edit) storeText(hwnd, "");
  InvalidateRect(hwnd, nullptr, TRUE);
  return left;
}

LRESULT setText(HWND hwnd, State& s, LPARAM lParam) {
  const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
  if (s.edit) {
    SetWindowText(s.edit, text);
    storeText(hwnd, text);
    return TRUE;
  }
  // Without an edit part the text can be set just to that of an existing item, which then becomes
  // the selection. Otherwise the call answers CB_ERR and changes nothing.
  LRESULT found = SendMessage(s.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
  if (found < 0) return CB_ERR;
  Commit(hwnd, s, static_cast<int>(found));
  return TRUE;
}

LRESULT getText(HWND hwnd, WPARAM size, LPARAM buffer) {
  if (!buffer || !size) return 0;
  return GetWindowText(hwnd, reinterpret_cast<char*>(buffer), static_cast<int>(size));
}

// What the edit part tells its combo box goes on to the owner as the combo box's own news.
void editNews(HWND hwnd, State& s, WPARAM wParam) {
  if (HIWORD(wParam) == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
  if (HIWORD(wParam) != EN_CHANGE) return;
  char text[4096];
  GetWindowText(s.edit, text, sizeof text);
  // Stored before CBN_EDITCHANGE goes out, so that an owner asking for the combo box's text in its
  // handler gets the new one.
  storeText(hwnd, text);
  Notify(hwnd, CBN_EDITCHANGE);
}

// True means the message was handled and the answer is in result; false passes it on to the next
// handler.
bool itemMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case CB_ADDSTRING: *result = insertItem(hwnd, s, LB_ADDSTRING, wParam, lParam); return true;
    case CB_INSERTSTRING: *result = insertItem(hwnd, s, LB_INSERTSTRING, wParam, lParam); return true;
    case CB_DELETESTRING: *result = deleteItem(hwnd, s, wParam); return true;
    case CB_RESETCONTENT:
      SendMessage(s.list, LB_RESETCONTENT, 0, 0);
      s.saved = -1;
      if (s.edit) SetWindowText(s.edit, "");
      storeText(hwnd, "");
      InvalidateRect(hwnd, nullptr, TRUE);
      *result = CB_OKAY;
      return true;
    case CB_GETCOUNT: *result = SendMessage(s.list, LB_GETCOUNT, 0, 0); return true;
    case CB_GETLBTEXT: *result = SendMessage(s.list, LB_GETTEXT, wParam, lParam); return true;
    case CB_GETLBTEXTLEN: *result = SendMessage(s.list, LB_GETTEXTLEN, wParam, lParam); return true;
    case CB_FINDSTRING: *result = SendMessage(s.list, LB_FINDSTRING, wParam, lParam); return true;
    case CB_FINDSTRINGEXACT: *result = SendMessage(s.list, LB_FINDSTRINGEXACT, wParam, lParam); return true;
    case CB_GETITEMDATA: *result = SendMessage(s.list, LB_GETITEMDATA, wParam, lParam); return true;
    case CB_SETITEMDATA: *result = SendMessage(s.list, LB_SETITEMDATA, wParam, lParam); return true;
    case CB_GETCURSEL: *result = Selection(hwnd, s); return true;
    case CB_SETCURSEL: {
      int index = static_cast<int>(static_cast<intptr_t>(wParam));
      bool valid = index >= 0 && index < SendMessage(s.list, LB_GETCOUNT, 0, 0);
      // An index outside the list, -1 included, clears the selection and the text and answers
      // CB_ERR.
      Commit(hwnd, s, valid ? index : -1);
      *result = valid ? index : CB_ERR;
      return true;
    }
    case CB_SELECTSTRING: {
      LRESULT found = SendMessage(s.list, LB_FINDSTRING, wParam, lParam);
      // Unlike CB_SETCURSEL, a failed search keeps the present selection.
      if (found >= 0) Commit(hwnd, s, static_cast<int>(found));
      *result = found >= 0 ? found : CB_ERR;
      return true;
    }
    default:
      return false;
  }
}

bool dropMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case CB_SHOWDROPDOWN:
      if (wParam) Drop(hwnd, s);
      else CloseUp(hwnd, s, true);
      *result = TRUE;
      return true;
    case CB_GETDROPPEDSTATE:
      *result = s.dropped ? TRUE : FALSE;
      return true;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return true;
      RECT face;
      // Worked out from the face, whether or not the list is open: a face ending at 32 with a
      // dropped height of 98 gives a rectangle from 32 to 130.
      GetWindowRect(hwnd, &face);
      *reinterpret_cast<RECT*>(lParam) = RECT{face.left, face.bottom, face.right, face.bottom + s.droppedHeight};
      *result = TRUE;
      return true;
    }
    case CB_LIMITTEXT:
      if (s.edit) SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
      *result = s.edit ? TRUE : CB_ERR;
      return true;
    default:
      return false;
  }
}

void setFont(HWND hwnd, State& s, WPARAM font, LPARAM redraw) {
  s.font = static_cast<HFONT>(font);
  // The list takes the font first, since fitFace then asks it for the item height. The edit
  // follows the new face last.
  SendMessage(s.list, WM_SETFONT, font, FALSE);
  if (s.edit) SendMessage(s.edit, WM_SETFONT, font, redraw);
  fitFace(hwnd, s);
  placeEdit(hwnd, s);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

void focusChanged(HWND hwnd, State& s, UINT message, WPARAM other) {
  // The edit part takes over the keyboard, with all its text selected. The combo box then loses
  // the focus to its own edit, which the test below lets pass without closing the list.
  if (message == WM_SETFOCUS && s.edit) {
    SetFocus(s.edit);
    SendMessage(s.edit, EM_SETSEL, 0, -1);
    return;
  }
  s.focused = message == WM_SETFOCUS;
  if (!s.focused && static_cast<HWND>(other) != s.edit) CloseUp(hwnd, s, false);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A press on the face of a drop-down list, or on the button of a drop-down, opens the list.
void press(HWND hwnd, State& s, LPARAM lParam) {
  // The halves are read as signed 16-bit numbers, so 0xFFFF is -1 and not 65535.
  POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
           static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
  RECT area = textArea(hwnd);
  if (s.edit && at.x < area.right) return;
  SetFocus(hwnd);
  if (s.dropped) CloseUp(hwnd, s, true);
  else Drop(hwnd, s);
}

LRESULT windowMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: return setText(hwnd, s, lParam);
    case WM_GETTEXT: return getText(hwnd, wParam, lParam);
    case WM_COMMAND:
      if (s.edit && static_cast<HWND>(lParam) == s.edit) editNews(hwnd, s, wParam);
      return 0;
    case WM_SETFONT: setFont(hwnd, s, wParam, lParam); return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s.font);
    case WM_SIZE: placeEdit(hwnd, s); return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS: focusChanged(hwnd, s, message, wParam); return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: press(hwnd, s, lParam); return 0;
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
      return Key(hwnd, s, message, wParam) ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR: return Char(hwnd, s, wParam) ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ENABLE:
      if (s.edit) EnableWindow(s.edit, static_cast<BOOL>(wParam));
      if (!wParam) CloseUp(hwnd, s, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND: return 1;  // painting fills the whole client area
    case WM_PAINT: paint(hwnd, s); return 0;
    case WM_DESTROY:
      // The list is owned by the top level, so it would outlive the combo box.
      if (IsWindow(s.list)) DestroyWindow(s.list);
      // With the list handle cleared, ComboBoxControlProc gives later messages to DefWindowProc
      // and the handlers no longer reach a destroyed list.
      s.list = 0;
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

State* StateOf(HWND combo) {
  auto it = states().find(combo);
  return it == states().end() ? nullptr : &it->second;
}

void Notify(HWND combo, WORD code) {
  HWND parent = GetParent(combo);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), code), static_cast<LPARAM>(combo));
}

int Selection(HWND, const State& s) {
  return s.dropped ? s.saved : static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
}

// The list's selection, the saved one and the text change together here. An index of -1 clears
// them, since itemText then gives an empty string.
void Commit(HWND combo, State& s, int index) {
  SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (s.dropped) s.saved = index;
  std::string text = itemText(s, index);
  if (s.edit) SetWindowText(s.edit, text.c_str());
  storeText(combo, text);
  InvalidateRect(combo, nullptr, TRUE);
}

}  // namespace combo_box
}  // namespace platform

void RegisterComboBoxControlClass() {
  WNDCLASS wc{};
  RegisterListBoxControlClass();
  RegisterEditControlClass();
  // A class already registered is left alone, so the call may be repeated.
  if (GetClassInfo(0, kComboBoxClassName, &wc)) return;
  wc = WNDCLASS{0, ComboBoxControlProc, 0, 0, 0, kComboBoxClassName};
  RegisterClass(&wc);
}

LRESULT ComboBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  namespace cb = platform::combo_box;
  if (message == WM_CREATE) return cb::create(hwnd, lParam);
  cb::State* s = cb::StateOf(hwnd);
  // Messages that arrive before create has made the list, or after WM_DESTROY has cleared it, get
  // default handling, as the handlers below need the list. The State is erased on WM_NCDESTROY,
  // and s must not be used after that.
  if (message == WM_NCDESTROY || !s || !s->list) {
    if (message == WM_NCDESTROY && s) cb::states().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  // This answer stands when a handler takes a message without setting one, as
  // CB_GETDROPPEDCONTROLRECT does for a null rectangle.
  LRESULT result = CB_ERR;
  if (cb::itemMessage(hwnd, *s, message, wParam, lParam, &result)) return result;
  if (cb::dropMessage(hwnd, *s, message, wParam, lParam, &result)) return result;
  return cb::windowMessage(hwnd, *s, message, wParam, lParam);
}

HWND platform::ComboBoxList(HWND combo) {
  platform::combo_box::State* s = platform::combo_box::StateOf(combo);
  return s ? s->list : 0;
}
