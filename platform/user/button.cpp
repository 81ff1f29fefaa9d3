/*
 * Implements the button window class: push buttons, check boxes, radio buttons and group boxes,
 * told apart by the type bits of the window style. ButtonControlProc receives each message and
 * passes it to a helper, which reads or changes the window's ButtonState and invalidates the
 * window; drawing happens later, in WM_PAINT, from that state. Mouse release, the space bar and
 * BM_CLICK all end in click, which updates the check mark first and then sends BN_CLICKED to the
 * parent.
 */
#include "platform/user/button.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/not_covered.h"
#include "platform/user/sys_color.h"

namespace {

// One per window, reset in WM_CREATE and erased in WM_NCDESTROY.
struct ButtonState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;    // drawn sunk
  bool tracking = false;  // the left button went down on it
  bool spaceDown = false;
  bool focused = false;
  HFONT font = 0;
};

// Looking up a window that has no entry makes a default one. References into a std::map stay valid
// while other entries come and go, so handlers may hold a ButtonState& across calls that touch
// other buttons, until their own window's entry is erased.
std::map<HWND, ButtonState>& states() {
  static auto* m = new std::map<HWND, ButtonState>;
  return *m;
}

constexpr int kBoxSize = 13, kTextGap = 4;

// The kinds are numbers within the masked bits, not separate flags, so they are compared with ==
// and not tested bit by bit.
DWORD kindOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool isPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }
bool isRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

std::string textOf(HWND hwnd) {
  // Longer captions are cut to 511 characters and the terminator.
  char buffer[512];
  int n = GetWindowText(hwnd, buffer, sizeof buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

// The siblings in the order they were made, which is the dialog's order.
std::vector<HWND> siblingsInOrder(HWND hwnd) {
  std::vector<HWND> all;
  HWND parent = GetParent(hwnd);
  for (HWND s = parent ? GetWindow(parent, GW_CHILD) : 0; s; s = GetWindow(s, GW_HWNDNEXT)) all.push_back(s);
  // GetWindow walks in stacking order, which can change. Sorting by handle gives the order of
  // creation as long as later windows get larger handles.
  std::sort(all.begin(), all.end());
  return all;
}

// The run of siblings from the nearest WS_GROUP at or before hwnd up to the next WS_GROUP.
std::vector<HWND> groupOf(HWND hwnd) {
  std::vector<HWND> all = siblingsInOrder(hwnd);
  auto at = std::find(all.begin(), all.end(), hwnd);
  // A button without a parent has an empty sibling list and forms a group by itself.
  if (at == all.end()) return {hwnd};
  // With siblings A, B, C, D where A and D carry WS_GROUP, starting from B steps back to A and
  // forward to D, giving A, B, C. A button that has WS_GROUP itself is already the first.
  auto first = at;
  while (first != all.begin() && !(GetWindowLong(*first, GWL_STYLE) & WS_GROUP)) --first;
  // Starts one past hwnd, so that its own WS_GROUP does not end the run at once.
  auto last = at + 1;
  while (last != all.end() && !(GetWindowLong(*last, GWL_STYLE) & WS_GROUP)) ++last;
  return std::vector<HWND>(first, last);
}

void setCheck(HWND hwnd, WPARAM check) {
  ButtonState& s = states()[hwnd];
  if (s.check == check) return;
  s.check = check;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The class name is checked as well because a group may hold other controls, whose low style bits
// mean something else.
bool isAutoRadio(HWND hwnd) {
  char name[16] = {};
  GetClassName(hwnd, name, sizeof name);
  return std::string(name) == kButtonClassName && kindOf(hwnd) == BS_AUTORADIOBUTTON;
}

// Kinds without "AUTO" keep their mark and just notify, leaving the change to the parent. The
// message goes last because the parent may read the new check state, or destroy the button, while
// handling it; nothing here may use s afterwards.
void click(HWND hwnd) {
  DWORD kind = kindOf(hwnd);
  if (kind == BS_GROUPBOX) return;
  ButtonState& s = states()[hwnd];
  if (kind == BS_AUTOCHECKBOX) setCheck(hwnd, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  // Steps through unchecked 0, checked 1, indeterminate 2 and back to 0.
  if (kind == BS_AUTO3STATE) setCheck(hwnd, (s.check + 1) % 3);
  if (kind == BS_AUTORADIOBUTTON) {
    for (HWND other : groupOf(hwnd))
      if (other != hwnd && isAutoRadio(other)) setCheck(other, BST_UNCHECKED);
    setCheck(hwnd, BST_CHECKED);
  }
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), static_cast<LPARAM>(hwnd));
}

void setPushed(HWND hwnd, bool pushed) {
  ButtonState& s = states()[hwnd];
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool inside(HWND hwnd, LPARAM lParam) {
  RECT c;
  GetClientRect(hwnd, &c);
  // Coordinates are signed 16-bit: with the mouse captured the pointer can be left of or above the
  // button, where a low word of 0xFFFF means -1, not 65535.
  POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
          static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
  return PtInRect(&c, p) != FALSE;
}

void drawLabel(HDC dc, HWND hwnd, RECT r, UINT format) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  std::string text = textOf(hwnd);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_VCENTER);
}

// The default button's outer frame takes one pixel on each side, and r shrinks so that the edge,
// label and focus rectangle all fit inside it. A sunk button gets a flat frame and its label moves
// one pixel right and down.
void drawPush(HDC dc, HWND hwnd, const ButtonState& s, RECT r) {
  if (kindOf(hwnd) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (s.pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
  } else {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  }
  RECT label = r;
  if (s.pushed) OffsetRect(&label, 1, 1);
  drawLabel(dc, hwnd, label, DT_CENTER);
  if (s.focused) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void drawCheckBox(HDC dc, const ButtonState& s, RECT box) {
  // The grey face marks a box that is held down or indeterminate; the indeterminate tick is also
  // drawn in the shadow colour, to set it apart from a checked one.
  FillRect(dc, &box, GetSysColorBrush(s.pushed || s.check == BST_INDETERMINATE ? COLOR_3DFACE : COLOR_WINDOW));
  RECT edge = box;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (s.check == BST_UNCHECKED) return;
  COLORREF ink = GetSysColor(s.check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_3DSHADOW);
  // The tick: down three pixels from the left, then up four, three pixels thick.
  for (int i = 0; i < 7; ++i) {
    // The top of the stroke runs through rows 5, 6, 7 and then 6, 5, 4, 3. With three pixels of
    // thickness the tick covers columns and rows 3 to 9, leaving three free on each side of the
    // 13-pixel box.
    int x = box.left + 3 + i, y = box.top + (i < 3 ? 5 + i : 9 - i);
    for (int t = 0; t < 3; ++t) SetPixel(dc, x, y + t, ink);
  }
}

void drawRadio(HDC dc, const ButtonState& s, RECT box) {
  int cx = box.left + 6, cy = box.top + 6;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Distances are doubled so that the centre can lie between pixels 5 and 6 without fractions:
      // columns 0 to 11 give -11 to 11. The outer radius 6 becomes 12, hence 144, and the inner
      // radius 5 gives 100. The corner has 121 + 121 = 242 and is skipped.
      int dx = 2 * (box.left + x - cx) + 1, dy = 2 * (box.top + y - cy) + 1;
      int d2 = dx * dx + dy * dy;
      if (d2 > 144) continue;
      bool rim = d2 > 100, upperLeft = dx + dy < 0;
      int colour = rim ? (upperLeft ? COLOR_3DSHADOW : COLOR_3DHILIGHT) : (s.pushed ? COLOR_3DFACE : COLOR_WINDOW);
      // Offsets of 1 and 3 give at most 18 while 5 and 1 give 26, so the dot is a block of 4 by 4
      // pixels.
      bool dot = s.check == BST_CHECKED && d2 <= 20;
      SetPixel(dc, box.left + x, box.top + y, GetSysColor(dot ? COLOR_WINDOWTEXT : colour));
    }
}

void drawMarked(HDC dc, HWND hwnd, const ButtonState& s, RECT r) {
  // Centres the box vertically: in a client area 20 high, (20 - 13) / 2 puts it from 3 to 16.
  RECT box{r.left, (r.top + r.bottom - kBoxSize) / 2, r.left + kBoxSize, (r.top + r.bottom - kBoxSize) / 2 + kBoxSize};
  if (isRadio(kindOf(hwnd))) drawRadio(dc, s, box);
  else drawCheckBox(dc, s, box);
  RECT label{r.left + kBoxSize + kTextGap, r.top, r.right, r.bottom};
  drawLabel(dc, hwnd, label, DT_LEFT);
  if (s.focused) {
    std::string text = textOf(hwnd);
    RECT need = label;
    // DT_CALCRECT draws nothing and sets need to the text's extent, so the focus rectangle hugs
    // the text and not the whole label area.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_SINGLELINE | DT_CALCRECT);
    // One pixel is left on each side: text 16 high in an area of 20 gives top 1 and bottom 19.
    RECT focus{label.left - 1, (r.top + r.bottom - (need.bottom - need.top)) / 2 - 1, need.right + 1, 0};
    focus.bottom = focus.top + (need.bottom - need.top) + 2;
    DrawFocusRect(dc, &focus);
  }
}

// The etched frame runs through the middle of the text's first line and is broken by the text.
void drawGroup(HDC dc, HWND hwnd, RECT r) {
  std::string text = textOf(hwnd);
  RECT need{0, 0, 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_SINGLELINE | DT_CALCRECT);
  RECT frame{r.left, r.top + need.bottom / 2, r.right, r.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  // Clears a gap in the frame two pixels wider than the text on either side. For text 40 wide it
  // runs from 8 to 52, and shrinking it by two places the text from 10 to 50. The frame must be
  // drawn before this fill and the text after it.
  RECT label{r.left + 8, r.top, r.left + 8 + need.right + 2 * 2, r.top + need.bottom};
  FillRect(dc, &label, GetSysColorBrush(COLOR_3DFACE));
  InflateRect(&label, -2, 0);
  drawLabel(dc, hwnd, label, DT_LEFT);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const ButtonState& s = states()[hwnd];
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(SYSTEM_FONT));
  DWORD kind = kindOf(hwnd);
  if (isPush(kind)) drawPush(dc, hwnd, s, r);
  else if (kind == BS_GROUPBOX) drawGroup(dc, hwnd, r);
  else drawMarked(dc, hwnd, s, r);
  // The old font goes back before the DC is released, so the button's font is not left selected in
  // it.
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT buttonMessage(HWND hwnd, UINT message, WPARAM wParam) {
  ButtonState& s = states()[hwnd];
  switch (message) {
    case BM_GETCHECK:
      return static_cast<LRESULT>(s.check);
    case BM_SETCHECK:
      // Push buttons and group boxes ignore the message. A kind without a third state takes
      // indeterminate as checked. Setting a mark this way does not notify the parent or clear the
      // other radio buttons of the group.
      if (isRadio(kindOf(hwnd)) || isCheck(kindOf(hwnd)))
        setCheck(hwnd, wParam == BST_INDETERMINATE && kindOf(hwnd) != BS_3STATE && kindOf(hwnd) != BS_AUTO3STATE
                           ? BST_CHECKED
                           : std::min<WPARAM>(wParam, BST_INDETERMINATE));
      return 0;
    case BM_GETSTATE:
      // The check value fills the low two bits and the flags lie above it: checked with focus is 1
      // | 8 = 9.
      return static_cast<LRESULT>(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      setPushed(hwnd, wParam != 0);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) click(hwnd);
      return 0;
    default:
      return 0;
  }
}

void setStyle(HWND hwnd, WPARAM kind, LPARAM redraw) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  // Replaces the type bits alone, so WS_GROUP, WS_VISIBLE and the other style bits survive.
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (kind & BS_TYPEMASK)));
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT mouseMessage(HWND hwnd, UINT message, LPARAM lParam) {
  ButtonState& s = states()[hwnd];
  // A double click counts as a press too; otherwise the second of two quick clicks would be lost.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    s.tracking = true;
    // Capture brings the moves and the release here even when the pointer has left the button.
    SetCapture(hwnd);
    if (kindOf(hwnd) != BS_GROUPBOX) SetFocus(hwnd);
    setPushed(hwnd, true);
  } else if (message == WM_MOUSEMOVE && s.tracking) {
    // Dragging off the button raises it and dragging back sinks it again, while tracking stays on.
    setPushed(hwnd, inside(hwnd, lParam));
  } else if (message == WM_LBUTTONUP && s.tracking) {
    s.tracking = false;
    ReleaseCapture();
    setPushed(hwnd, false);
    // Letting go outside cancels the press. The click comes last because the parent's handler may
    // destroy this window.
    if (inside(hwnd, lParam)) click(hwnd);
  }
  return 0;
}

LRESULT keyMessage(HWND hwnd, UINT message, WPARAM key) {
  ButtonState& s = states()[hwnd];
  if (key != VK_SPACE) return 0;
  if (message == WM_KEYDOWN) {
    // Key repeat sends this again and again, which changes nothing after the first; the click
    // waits for the release.
    s.spaceDown = true;
    setPushed(hwnd, true);
  } else if (s.spaceDown) {
    s.spaceDown = false;
    setPushed(hwnd, false);
    click(hwnd);
  }
  return 0;
}

void setFocused(HWND hwnd, bool focused) {
  states()[hwnd].focused = focused;
  if (!focused) {
    // Losing the focus cancels a held space bar, so its later release does not click.
    states()[hwnd].spaceDown = false;
    setPushed(hwnd, false);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

void RegisterButtonControlClass() {
  WNDCLASS wc{};
  // Returns when the class is already registered, so repeated calls do no harm.
  if (GetClassInfo(0, kButtonClassName, &wc)) return;
  wc = WNDCLASS{0, ButtonControlProc, 0, 0, 0, kButtonClassName};
  RegisterClass(&wc);
}

LRESULT ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (!isPush(kindOf(hwnd)) && !isCheck(kindOf(hwnd)) && !isRadio(kindOf(hwnd)) && kindOf(hwnd) != BS_GROUPBOX) {
        platform::NotCovered("CreateWindowEx", "this button kind");
        // Returning -1 from WM_CREATE makes the creation of the window fail.
        return -1;
      }
      states()[hwnd] = ButtonState{};
      return 0;
    case WM_NCDESTROY:
      states().erase(hwnd);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case BM_GETCHECK: case BM_SETCHECK: case BM_GETSTATE: case BM_SETSTATE: case BM_CLICK:
      return buttonMessage(hwnd, message, wParam);
    case BM_SETSTYLE:
      setStyle(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
      return mouseMessage(hwnd, message, lParam);
    case WM_KEYDOWN: case WM_KEYUP:
      return keyMessage(hwnd, message, wParam);
    case WM_SETFOCUS: case WM_KILLFOCUS:
      setFocused(hwnd, message == WM_SETFOCUS);
      return 0;
    case WM_ENABLE: case WM_SETTEXT: {
      // The default handling runs first, so that the repaint shows the new text or enabled state.
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return message == WM_SETTEXT ? r : 0;
    }
    case WM_SETFONT:
      // The handle is just remembered; deleting the font stays with the caller, who must keep it
      // alive while the button uses it.
      states()[hwnd].font = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(states()[hwnd].font);
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole client area
    case WM_PAINT:
      paint(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
