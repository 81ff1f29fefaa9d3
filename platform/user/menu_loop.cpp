/*
 * Runs menus modally: a click, a key or TrackPopupMenu builds a Loop on the stack, and track then
 * takes the thread's messages until the loop is done. The mouse and key handlers work on a stack
 * of open popups, where each level hangs from a row of the one before. The pointer running admits
 * one loop at a time and lets window painting and rectangle lookups find the open popups. Choosing
 * an item merely records it; the popups are closed before WM_COMMAND is posted or the id is
 * returned.
 */
#include "platform/user/menu_loop.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/user/display.h"
#include "platform/user/edit_control.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/window.h"

namespace {

constexpr char kPopupClass[] = "#32768";
// Sent to the owner once per loop, with the menu in wParam, before the first WM_INITMENUPOPUP.
constexpr UINT kInitMenu = 0x0116;

struct Level {
  HMENU menu;
  HWND window;
  // The lit row, or -1 while none is.
  int selected;
};

struct Loop {
  HWND owner = 0;
  // Stays 0 under TrackPopupMenu. GetMenuItemCount then answers -1, so bar hit tests and stepBar
  // find nothing to do.
  HMENU bar = 0;
  int barItem = -1;
  std::vector<Level> levels;  // the open popups, the bar's own first
  bool done = false;
  bool chosen = false;
  UINT command = 0;
};

// Points at a Loop local to run or TrackPopupMenu, so it must be cleared before that function
// returns.
Loop* running = nullptr;

UINT stateOf(HMENU menu, int row) { return GetMenuState(menu, static_cast<UINT>(row), MF_BYPOSITION); }
bool isSeparator(HMENU menu, int row) { return (stateOf(menu, row) & MF_SEPARATOR) != 0; }

// Draws at once instead of waiting for WM_PAINT, so a moved highlight shows immediately.
void paintLevel(const Level& l) {
  HDC dc = GetDC(l.window);
  platform::PaintMenuPopup(dc, l.menu, l.selected);
  ReleaseDC(l.window, dc);
}

LRESULT popupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT || !running) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  // A window not yet or no longer among the levels paints nothing, but BeginPaint and EndPaint
  // still validate it.
  for (const Level& l : running->levels)
    if (l.window == hwnd) platform::PaintMenuPopup(dc, l.menu, l.selected);
  EndPaint(hwnd, &ps);
  return 0;
}

void registerPopupClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = popupProc;
  wc.lpszClassName = kPopupClass;
  // This runs for each popup opened, so the class is registered only if it is not there yet.
  if (!GetClassInfo(0, kPopupClass, nullptr)) RegisterClass(&wc);
}

void announce(Loop& loop, HMENU menu, int row) {
  UINT state = stateOf(menu, row);
  // A popup item has no id of its own, so its row stands in for it.
  UINT id = (state & MF_POPUP) ? static_cast<UINT>(row) : GetMenuItemID(menu, row);
  SendMessage(loop.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(id), static_cast<int>(state & 0xFFFF)),
              static_cast<LPARAM>(menu));
}

void select(Loop& loop, size_t level, int row) {
  Level& l = loop.levels[level];
  // Mouse moves within one row stop here and cause no repaint or repeated WM_MENUSELECT.
  if (l.selected == row) return;
  l.selected = row;
  paintLevel(l);
  if (row >= 0) announce(loop, l.menu, row);
}

void closeFrom(Loop& loop, size_t level) {
  // Goes from the deepest popup upward. Level 0 closes the whole stack; level 1 leaves the first
  // popup open.
  while (loop.levels.size() > level) {
    DestroyWindow(loop.levels.back().window);
    loop.levels.pop_back();
  }
}

// The owner fills the popup in before it is measured and drawn.
void openPopup(Loop& loop, HMENU menu, int position, POINT at) {
  SendMessage(loop.owner, WM_INITMENUPOPUP, static_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
  // The owner's handler may have destroyed the menu or its own window, so both are checked again.
  if (!IsMenu(menu) || !IsWindow(loop.owner)) return;
  SIZE size = platform::MenuPopupSize(menu);
  // Keeps the popup on the screen: 128 wide at x 600 on a 640 wide screen moves to 512. One larger
  // than the screen starts at 0.
  at.x = std::max(0, std::min(at.x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  at.y = std::max(0, std::min(at.y, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  registerPopupClass();
  HWND window = CreateWindowEx(0, kPopupClass, "", WS_POPUP, at.x, at.y, size.cx, size.cy, loop.owner, 0, 0, nullptr);
  // Failure leaves levels as it was; callers look at its size to learn whether a popup opened.
  if (!window) return;
  // Recorded before the window is shown, so that a WM_PAINT can find its menu in popupProc.
  loop.levels.push_back(Level{menu, window, -1});
  ShowWindow(window, SW_SHOW);
  paintLevel(loop.levels.back());
}

// An empty menu or one of separators alone gives -1, which leaves a fresh popup unselected.
int firstRow(HMENU menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (!isSeparator(menu, i)) return i;
  return -1;
}

void openBarItem(Loop& loop, int item, bool selectFirst) {
  // The old popups go before another bar item lights, since they belong to the item being left.
  closeFrom(loop, 0);
  loop.barItem = item;
  platform::PaintMenuBar(loop.owner, item);
  announce(loop, loop.bar, item);
  HMENU sub = GetSubMenu(loop.bar, item);
  RECT r;
  if (stateOf(loop.bar, item) & (MF_GRAYED | MF_DISABLED)) return;  // a grayed item lights but opens nothing
  // An item without a submenu lights and is announced, but opens nothing.
  if (!sub || !GetMenuItemRect(loop.owner, loop.bar, static_cast<UINT>(item), &r)) return;
  openPopup(loop, sub, item, POINT{r.left, r.bottom});
  if (selectFirst && !loop.levels.empty()) select(loop, 0, firstRow(sub));
}

// A submenu opens beside its row, its first row level with it.
void openSub(Loop& loop, size_t level, int row, bool selectFirst) {
  HMENU menu = loop.levels[level].menu;
  HMENU sub = GetSubMenu(menu, row);
  // Already open for this row, so it stays with its selection; otherwise each mouse move over the
  // row would reopen it.
  if (level + 1 < loop.levels.size() && loop.levels[level + 1].menu == sub) return;
  closeFrom(loop, level + 1);
  RECT r;
  if (!sub || !GetMenuItemRect(0, menu, static_cast<UINT>(row), &r)) return;
  // Raised by the border so that the rows line up: a parent row at 100 puts the popup at 97 and
  // its first row at 100.
  openPopup(loop, sub, row, POINT{r.right, r.top - platform::kMenuPopupBorder});
  if (selectFirst && loop.levels.size() > level + 1) select(loop, level + 1, firstRow(sub));
}

void choose(Loop& loop, size_t level, int row) {
  HMENU menu = loop.levels[level].menu;
  UINT state = stateOf(menu, row);
  if (state & MF_SEPARATOR) return;
  if (state & MF_POPUP) {
    openSub(loop, level, row, true);
    return;
  }
  if (state & (MF_GRAYED | MF_DISABLED)) return;
  // Read now, while the menu is open; track returns it once the popups are closed.
  loop.command = GetMenuItemID(menu, row);
  loop.chosen = true;
  loop.done = true;
}

enum class Hit { None, Popup, Bar };

Hit hitTest(const Loop& loop, POINT at, size_t* level, int* row) {
  // Deepest first, because a submenu may overlap its parent. Testing i before the decrement lets
  // the unsigned index reach 0 and stop.
  for (size_t i = loop.levels.size(); i-- > 0;) {
    RECT place;
    GetWindowRect(loop.levels[i].window, &place);
    if (!PtInRect(&place, at)) continue;
    *level = i;
    *row = -1;
    // If no row matches, the point is on the border and row stays -1, though the hit still counts
    // as the popup.
    for (int r = 0; r < GetMenuItemCount(loop.levels[i].menu); ++r) {
      RECT item;
      if (GetMenuItemRect(0, loop.levels[i].menu, static_cast<UINT>(r), &item) && PtInRect(&item, at)) *row = r;
    }
    return Hit::Popup;
  }
  for (int i = 0; i < GetMenuItemCount(loop.bar); ++i) {
    RECT item;
    if (GetMenuItemRect(loop.owner, loop.bar, static_cast<UINT>(i), &item) && PtInRect(&item, at)) {
      *row = i;
      return Hit::Bar;
    }
  }
  return Hit::None;
}

void mouse(Loop& loop, const MSG& msg) {
  UINT m = msg.message;
  // Nonclient messages are included because the bar lies above the client area.
  bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK ||
               m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
  bool release = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP;
  size_t level = 0;
  int row = -1;
  switch (hitTest(loop, msg.pt, &level, &row)) {
    case Hit::Popup:
      // On the border nothing changes, so the selection and submenus stay.
      if (row < 0) return;
      // The release chooses, so both pressing on the bar and dragging to a row, and clicking
      // twice, work. A press on a row acts like a move.
      if (release) {
        choose(loop, level, row);
        return;
      }
      select(loop, level, row);
      // Resting on a popup row opens its submenu without lighting a row in it; another row closes
      // what was open below this level.
      if (stateOf(loop.levels[level].menu, row) & MF_POPUP) openSub(loop, level, row, false);
      else closeFrom(loop, level + 1);
      return;
    case Hit::Bar:
      // Pressing the item whose popup is open leaves the menu. Moving to another item switches
      // popups only while one is open; with none open a press is needed.
      if (press && row == loop.barItem && !loop.levels.empty()) loop.done = true;
      else if ((press || !loop.levels.empty()) && row != loop.barItem) openBarItem(loop, row, false);
      else if (press) openBarItem(loop, row, false);
      return;
    case Hit::None:
      if (press) loop.done = true;
      return;
  }
}

void stepBar(Loop& loop, int by) {
  int count = GetMenuItemCount(loop.bar);
  if (count <= 0) return;
  // Wraps both ways and copes with -1: among 4 items, -1 plus 1 gives 0, and 0 minus 1 gives 3.
  int item = ((loop.barItem + by) % count + count) % count;
  // With a popup open the new item's popup opens too; otherwise just the bar's light moves.
  if (!loop.levels.empty()) {
    openBarItem(loop, item, true);
    return;
  }
  loop.barItem = item;
  platform::PaintMenuBar(loop.owner, item);
  announce(loop, loop.bar, item);
}

void stepRow(Loop& loop, int by) {
  // Needs at least one open level.
  size_t level = loop.levels.size() - 1;
  HMENU menu = loop.levels[level].menu;
  int count = GetMenuItemCount(menu);
  int row = loop.levels[level].selected;
  for (int tries = 0; tries < count; ++tries) {
    // With no row lit, down starts at the first and up at the last. Rows 0 and 2 round a separator
    // at 1: down from 0 tries 1, skips it and selects 2. The limit on tries ends the search when
    // there are only separators.
    row = row < 0 ? (by > 0 ? 0 : count - 1) : ((row + by) % count + count) % count;
    if (!isSeparator(menu, row)) {
      select(loop, level, row);
      return;
    }
  }
}

// A letter chooses the row (or the bar item) whose mnemonic it is.
void mnemonic(Loop& loop, WPARAM code) {
  char c = static_cast<char>(std::tolower(static_cast<int>(code & 0xFF)));
  // Letters go to the deepest open popup, or to the bar when none is open.
  HMENU menu = loop.levels.empty() ? loop.bar : loop.levels.back().menu;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (platform::MenuMnemonic(menu, i) != c || isSeparator(menu, i)) continue;
    if (loop.levels.empty()) {
      openBarItem(loop, i, true);
      return;
    }
    size_t level = loop.levels.size() - 1;
    // Lit and announced first, then chosen, so the owner sees WM_MENUSELECT for this row before
    // any command.
    select(loop, level, i);
    choose(loop, level, i);
    return;
  }
}

void key(Loop& loop, const MSG& msg) {
  if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
    mnemonic(loop, msg.wParam);
    return;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  bool open = !loop.levels.empty();
  // Points into levels, so it must not be used after a call that opens or closes a popup.
  Level* deepest = open ? &loop.levels.back() : nullptr;
  switch (static_cast<int>(msg.wParam)) {
    case VK_ESCAPE:
      // Steps back one submenu at a time; from the first popup or the bare bar it leaves the menu.
      if (loop.levels.size() > 1) closeFrom(loop, loop.levels.size() - 1);
      else loop.done = true;
      return;
    case VK_MENU:
    case VK_F10:
      loop.done = true;
      return;
    case VK_LEFT:
      if (loop.levels.size() > 1) closeFrom(loop, loop.levels.size() - 1);
      else stepBar(loop, -1);
      return;
    case VK_RIGHT:
      // On a popup row this goes deeper; on other rows it moves along the bar, which does nothing
      // under TrackPopupMenu.
      if (deepest && deepest->selected >= 0 && (stateOf(deepest->menu, deepest->selected) & MF_POPUP))
        openSub(loop, loop.levels.size() - 1, deepest->selected, true);
      else stepBar(loop, 1);
      return;
    case VK_UP:
    case VK_DOWN:
      if (!open) openBarItem(loop, loop.barItem, true);
      else stepRow(loop, msg.wParam == VK_UP ? -1 : 1);
      return;
    case VK_RETURN:
      if (!open) openBarItem(loop, loop.barItem, true);
      else if (deepest->selected >= 0) choose(loop, loop.levels.size() - 1, deepest->selected);
      return;
    default:
      // Turns the key into a character message, which comes back through the queue and reaches
      // mnemonic.
      TranslateMessage(&msg);
  }
}

// Relies on the numeric order of the Win32 messages. Wheel messages lie outside these ranges and
// are dispatched normally.
bool isMouse(UINT m) { return (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP); }
// Key releases fall in this range too; key ignores them, so they do not reach the focused window.
bool isKey(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

// The loop takes the thread's input until a command is chosen or the menu is left; other
// messages (paint, timers, posted work) are dispatched as they come. The command chosen, or 0.
UINT track(Loop& loop) {
  HWND owner = loop.owner;
  while (!loop.done && IsWindow(owner)) {
    MSG msg;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, loop.levels.empty() ? 0 : static_cast<LPARAM>(loop.levels.back().window));
      // The WM_ENTERIDLE handler may have posted something, so the queue is checked again before
      // waiting.
      if (PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) continue;
      // Without an interactive display an empty queue ends the menu instead of blocking in
      // WaitMessage.
      if (!platform::DisplayIsInteractive()) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Posted again so that the outer message loop sees the quit as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (isMouse(msg.message)) mouse(loop, msg);
    else if (isKey(msg.message)) key(loop, msg);
    else if (msg.message != WM_MOUSEACTIVATE && msg.message != WM_SETCURSOR) DispatchMessage(&msg);
  }
  closeFrom(loop, 0);
  // Cleared before the owner hears that the menu closed, so its handler may start another menu.
  running = nullptr;
  if (!IsWindow(owner)) return 0;
  if (loop.bar) platform::PaintMenuBar(owner, -1);
  SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  return loop.chosen ? loop.command : 0;
}

void run(HWND owner, int item, bool openNow, bool selectFirst) {
  Loop loop;
  loop.owner = owner;
  loop.bar = GetMenu(owner);
  running = &loop;
  SendMessage(owner, kInitMenu, static_cast<WPARAM>(loop.bar), 0);
  // Without openNow the item argument is unused: barItem starts at -1 and one step lights the
  // first item.
  if (openNow) openBarItem(loop, item, selectFirst);
  else stepBar(loop, 1);
  UINT command = track(loop);
  // Posted rather than sent, so the command is handled after this loop has unwound.
  if (loop.chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
}

// Climbs from a child control to its top window, so keys typed in a control reach the window's
// bar.
HWND topLevelOf(HWND hwnd) {
  while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)) hwnd = GetParent(hwnd);
  return hwnd;
}

// True from Alt going down until another system key, a system character or a system key release
// arrives.
bool altAlone = false;

}  // namespace

namespace platform {

bool MenuBarMouse(HWND hwnd, UINT message, POINT screen) {
  if (running || !GetMenu(hwnd) || (message != WM_NCLBUTTONDOWN && message != WM_NCLBUTTONDBLCLK)) return false;
  for (int i = 0; i < GetMenuItemCount(GetMenu(hwnd)); ++i) {
    RECT item;
    if (GetMenuItemRect(hwnd, GetMenu(hwnd), static_cast<UINT>(i), &item) && PtInRect(&item, screen)) {
      // Returns only when the menu has closed; true then tells the caller the click was used.
      run(hwnd, i, true, false);
      return true;
    }
  }
  return false;
}

// Alt pressed and let go with no other key between, or F10, opens the bar with its first item
// lit; Alt with a letter opens the popup whose mnemonic it is.
bool MenuBarKey(HWND hwnd, UINT message, WPARAM wParam) {
  HWND top = topLevelOf(hwnd);
  HMENU bar = GetMenu(top);
  if (running || !bar) return false;
  if (message == WM_SYSKEYDOWN) {
    // Alt then F sets this back to false, so letting Alt go afterwards does not open the bar.
    altAlone = wParam == VK_MENU;
    if (wParam != VK_F10) return false;
    run(top, -1, false, false);
    return true;
  }
  if (message == WM_SYSKEYUP) {
    bool alone = altAlone && wParam == VK_MENU;
    // Reset before run, which keeps control until the menu is left.
    altAlone = false;
    if (alone) run(top, -1, false, false);
    return alone;
  }
  if (message != WM_SYSCHAR) return false;
  altAlone = false;
  char c = static_cast<char>(std::tolower(static_cast<int>(wParam & 0xFF)));
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (MenuMnemonic(bar, i) == c) {
      run(top, i, true, true);
      return true;
    }
  return false;
}

}  // namespace platform

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  if (running || !IsMenu(menu) || !IsWindow(hwnd)) return FALSE;
  Loop loop;
  loop.owner = hwnd;
  running = &loop;
  SendMessage(hwnd, kInitMenu, static_cast<WPARAM>(menu), 0);
  openPopup(loop, menu, 0, POINT{x, y});
  // Nothing opened, so track will not run and running must be cleared here.
  if (loop.levels.empty()) {
    running = nullptr;
    return FALSE;
  }
  UINT command = track(loop);
  // The caller gets the id, or 0 if nothing was chosen, and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (loop.chosen && IsWindow(hwnd)) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
  return TRUE;
}

namespace platform {

// GetMenuItemRect depends on this to place popup rows; outside a running loop there is no window
// to report.
HWND OpenMenuPopupWindow(HMENU menu) {
  if (!running || !menu) return 0;
  for (const Level& l : running->levels)
    if (l.menu == menu) return l.window;
  return 0;
}

}  // namespace platform
