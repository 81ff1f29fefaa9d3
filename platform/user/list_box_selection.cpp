// Selection rules of the list box: single (the selection follows the caret), multiple (clicks
// and Space toggle) and extended (a click selects one and sets the anchor, Ctrl toggles, Shift
// selects anchor to caret), for the mouse, the keys and the messages.
#include <algorithm>
#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/list_box_state.h"

namespace platform {
namespace list_box {

namespace {

// Turns mouse, keyboard and LB_ messages into selection and caret changes, each bracketed as one
// action. Begin forgets the last action and notes the caret, SetSelected records every item whose
// state really changes, SetCaret only stores the index, and Flush then draws the difference. User
// input ends through endAction, which also tells the owner, while the LB_ messages stop at Flush
// and send no LBN_SELCHANGE. Since the owner may destroy the list while being told, the state must
// not be touched after endAction unless it returns true.
int count(const State& s) { return static_cast<int>(s.items.size()); }

bool valid(const State& s, int index) { return index >= 0 && index < count(s); }

// Neither style bit set; only in this mode is s.current kept up to date.
bool single(HWND hwnd) { return !(StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }

// Exactly first..last (either order) selected.
void selectExactly(HWND hwnd, State& s, int first, int last) {
  // Works in both directions: anchor 5 and item 2 select 2 to 5. Items already in the right state
  // are not recorded, so stretching a range by one row redraws one row.
  int lo = std::min(first, last), hi = std::max(first, last);
  for (int i = 0; i < count(s); ++i) SetSelected(hwnd, s, i, i >= lo && i <= hi);
}

void toggle(HWND hwnd, State& s, int index) {
  SetSelected(hwnd, s, index, !s.items[static_cast<size_t>(index)].selected);
}

// Shift leaves the anchor where it is, so further Shift clicks pivot on the same item; the other
// clicks move it. With Ctrl as well, the range is added to the selection instead of replacing it.
void click(HWND hwnd, State& s, int index, bool shift, bool ctrl) {
  if (MultipleSelection(hwnd)) {
    toggle(hwnd, s, index);
    s.anchor = index;
  } else if (ExtendedSelection(hwnd) && shift) {
    if (ctrl) SelectRange(hwnd, s, s.anchor, index, true);
    else selectExactly(hwnd, s, s.anchor, index);
  } else if (ExtendedSelection(hwnd) && ctrl) {
    toggle(hwnd, s, index);
    s.anchor = index;
  } else {
    SelectOnly(hwnd, s, index);
    s.anchor = index;
  }
  SetCaret(hwnd, s, index);
}

// The button held down and moved: a single list follows, an extended one stretches its range.
void drag(HWND hwnd, State& s, int index) {
  // Mouse moves within the caret's row change nothing, and a multiple list does not follow a drag,
  // since it toggles on the press alone.
  if (MultipleSelection(hwnd) || index == s.caret) return;
  if (ExtendedSelection(hwnd)) selectExactly(hwnd, s, s.anchor, index);
  else SelectOnly(hwnd, s, index);
  SetCaret(hwnd, s, index);
}

// False when the owner destroyed the list on hearing of the change.
bool endAction(HWND hwnd, State& s) {
  // Drawing comes before the notice, so the owner hears of a list that is already up to date, with
  // the action's record emptied.
  if (Flush(hwnd, s)) Notify(hwnd, LBN_SELCHANGE);
  return StateOf(hwnd) != nullptr;
}

// The halves are signed: while the mouse is captured it can be left of or above the window, and
// 0xFFFB must read as -5, not 65531.
POINT pointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

int keyTarget(HWND hwnd, const State& s, WPARAM key) {
  int page = PageSize(hwnd, s), last = count(s) - 1;
  switch (key) {
    case VK_UP: return std::max(s.caret - 1, 0);
    case VK_DOWN: return std::min(s.caret + 1, last);
    // Moves a page less one row, so one row stays as a landmark: with a page of 10, caret 20 goes
    // to 11. The inner max keeps a one-row page moving.
    case VK_PRIOR: return std::max(s.caret - std::max(page - 1, 1), 0);
    case VK_NEXT: return std::min(s.caret + std::max(page - 1, 1), last);
    case VK_HOME: return 0;
    case VK_END: return last;
    default: return -1;
  }
}

// Acts on the caret item where it stands: toggles it in a multiple list or with Ctrl in an
// extended one, otherwise makes it the only selection. The anchor follows in each case.
void space(HWND hwnd, State& s, bool ctrl) {
  if (!valid(s, s.caret)) return;
  Begin(s);
  if (MultipleSelection(hwnd) || (ExtendedSelection(hwnd) && ctrl)) toggle(hwnd, s, s.caret);
  else SelectOnly(hwnd, s, s.caret);
  s.anchor = s.caret;
  endAction(hwnd, s);
}

// The owner's answer to WM_VKEYTOITEM or WM_CHARTOITEM: -2 handled, -1 default, else an item to go to.
bool askedOwner(HWND hwnd, State& s, UINT message, WPARAM code) {
  if (!(StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) || !s.owner) return false;
  LRESULT answer = SendMessage(s.owner, message, MAKEWPARAM(static_cast<int>(code), std::max(s.caret, 0)),
                               static_cast<LPARAM>(hwnd));
  if (!StateOf(hwnd)) return true;  // the owner destroyed the list
  if (answer == -1) return false;
  // An index outside the list moves nothing but, like any negative answer other than -1, still
  // counts as handled.
  if (answer >= 0 && valid(s, static_cast<int>(answer))) MoveTo(hwnd, s, static_cast<int>(answer), false, false);
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An index outside the list, usually -1, clears the selection and leaves caret and anchor alone.
// The answer is then LB_ERR even though the clearing was done.
LRESULT setCurrent(HWND hwnd, State& s, int index) {
  Begin(s);
  SelectOnly(hwnd, s, valid(s, index) ? index : -1);
  if (valid(s, index)) {
    s.anchor = index;
    SetCaret(hwnd, s, index);
    EnsureVisible(hwnd, s, index);
  }
  Flush(hwnd, s);
  return valid(s, index) ? index : LB_ERR;
}

LRESULT setSel(HWND hwnd, State& s, bool selected, int index) {
  if (single(hwnd) || (index != -1 && !valid(s, index))) return LB_ERR;
  Begin(s);
  // Index -1 means all items. In an empty list the range runs from 0 to -1 and SelectRange does
  // nothing.
  if (index == -1) SelectRange(hwnd, s, 0, count(s) - 1, selected);
  else SetSelected(hwnd, s, index, selected);
  Flush(hwnd, s);
  return 0;
}

LRESULT selectRange(HWND hwnd, State& s, bool selected, int first, int last) {
  if (single(hwnd)) return LB_ERR;
  Begin(s);
  SelectRange(hwnd, s, first, last, selected);
  Flush(hwnd, s);
  return 0;
}

// Writes at most room indices in ascending order and returns how many were written, which may be
// fewer than are selected.
LRESULT selectedItems(const State& s, WPARAM room, int* out) {
  if (!out) return LB_ERR;
  size_t n = 0;
  for (size_t i = 0; i < s.items.size() && n < room; ++i)
    if (s.items[i].selected) out[n++] = static_cast<int>(i);
  return static_cast<LRESULT>(n);
}

LRESULT selectionCount(const State& s) {
  return static_cast<LRESULT>(std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; }));
}

LRESULT setCaretIndex(HWND hwnd, State& s, int index) {
  if (!valid(s, index)) return LB_ERR;
  Begin(s);
  SetCaret(hwnd, s, index);
  EnsureVisible(hwnd, s, index);
  Flush(hwnd, s);
  return 0;
}

LRESULT selectString(HWND hwnd, State& s, WPARAM start, LPARAM text) {
  // Searches through the list's own message, so this follows the same prefix rules as
  // LB_FINDSTRING.
  LRESULT found = SendMessage(hwnd, LB_FINDSTRING, start, text);
  if (found < 0) return LB_ERR;
  if (single(hwnd)) return setCurrent(hwnd, s, static_cast<int>(found));
  // With several selections allowed, the found item is added and the others stay selected.
  Begin(s);
  SetSelected(hwnd, s, static_cast<int>(found), true);
  SetCaret(hwnd, s, static_cast<int>(found));
  EnsureVisible(hwnd, s, static_cast<int>(found));
  Flush(hwnd, s);
  return found;
}

}  // namespace

void Begin(State& s) {
  // Anything left from an earlier action would be drawn again and make Flush report a change that
  // this one did not make.
  s.changed.clear();
  s.caretBefore = s.caret;
}

void SetSelected(HWND hwnd, State& s, int index, bool selected) {
  if (!valid(s, index)) return;
  Item& item = s.items[static_cast<size_t>(index)];
  // Setting the state an item already has records nothing; this is what lets Flush tell whether
  // the selection changed.
  if (item.selected == selected) return;
  item.selected = selected;
  s.changed.push_back(index);
  // Clearing an item other than the current one leaves s.current as it is.
  if (single(hwnd)) s.current = selected ? index : (s.current == index ? -1 : s.current);
}

// An index of -1 clears everything, as SetSelected ignores indices outside the list. A single list
// has at most s.current to clear and skips the walk over all items.
void SelectOnly(HWND hwnd, State& s, int index) {
  if (single(hwnd)) {
    if (s.current != index) SetSelected(hwnd, s, s.current, false);
  } else {
    for (int i = 0; i < count(s); ++i)
      if (i != index) SetSelected(hwnd, s, i, false);
  }
  SetSelected(hwnd, s, index, true);
}

void SelectRange(HWND hwnd, State& s, int first, int last, bool selected) {
  // Ends may come in either order and lie outside the list: in a list of 10, a range of 8 to 65535
  // covers 8 and 9.
  int lo = std::max(std::min(first, last), 0), hi = std::min(std::max(first, last), count(s) - 1);
  for (int i = lo; i <= hi; ++i) SetSelected(hwnd, s, i, selected);
}

void SetCaret(HWND, State& s, int index) {
  if (valid(s, index)) s.caret = index;
}

// The focus rectangle leaves the old caret before the selection is drawn and reaches the new one
// after, so an owner that inverts it for ODA_FOCUS leaves no trace.
bool Flush(HWND hwnd, State& s) {
  bool moved = s.caret != s.caretBefore;
  if (moved && s.focused && valid(s, s.caretBefore)) RedrawItem(hwnd, s, s.caretBefore, ODA_FOCUS, false);
  std::vector<int> changed;
  // Taken out of the state before drawing, because an owner asked to draw may send the list
  // messages that start another action and clear s.changed.
  changed.swap(s.changed);
  int last = LastInView(hwnd, s);  // a range of many items draws only those in view
  // When the caret has moved, no item is drawn with focus in this step. Going from item 2 to 3 in
  // a focused single list, 2 loses its rectangle, then 2 and 3 are drawn for selection, then 3
  // gains the rectangle. A caret that stayed put keeps its rectangle.
  for (int index : changed)
    if (index >= s.top && index <= last)
      RedrawItem(hwnd, s, index, ODA_SELECT, s.focused && !moved && index == s.caret);
  if (moved && s.focused && valid(s, s.caret)) RedrawItem(hwnd, s, s.caret, ODA_FOCUS, true);
  s.caretBefore = s.caret;
  return !changed.empty();
}

void MoveTo(HWND hwnd, State& s, int index, bool shift, bool ctrl) {
  if (!valid(s, index)) return;
  Begin(s);
  if (ExtendedSelection(hwnd) && shift) {
    if (ctrl) SelectRange(hwnd, s, s.anchor, index, true);
    else selectExactly(hwnd, s, s.anchor, index);
  } else if (!MultipleSelection(hwnd) && !(ExtendedSelection(hwnd) && ctrl)) {
    SelectOnly(hwnd, s, index);
    s.anchor = index;
  }
  SetCaret(hwnd, s, index);
  // Scrolling comes before Flush, so the items are drawn where they end up.
  EnsureVisible(hwnd, s, index);
  endAction(hwnd, s);
}

LRESULT Mouse(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT at = pointOf(lParam);
  RECT client;
  GetClientRect(hwnd, &client);
  // Presses past the client edge are on the window bar, which follows its own drag anywhere.
  bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
  // Without a drag under way only presses inside the client area are handled here; once tracking,
  // moves and the release are taken wherever the mouse is.
  if (!s.tracking && (!press || !PtInRect(&client, at))) return DefWindowProc(hwnd, message, wParam, lParam);
  bool outside = false;
  int index = ItemFromPoint(hwnd, s, at, &outside);
  if (press) {
    SetFocus(hwnd);
    // ItemFromPoint answers with the nearest item, so a press on the blank space under the last
    // one must be turned away here or it would select that item.
    if (!valid(s, index) || (outside && at.y >= ItemRect(hwnd, s, count(s) - 1).bottom)) return 0;
    Begin(s);
    click(hwnd, s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
    // Tracking and capture start only if the list outlived its notice.
    if (!endAction(hwnd, s)) return 0;
    s.tracking = true;
    SetCapture(hwnd);
    if (message == WM_LBUTTONDBLCLK) Notify(hwnd, LBN_DBLCLK);
  } else if (message == WM_MOUSEMOVE && s.tracking && valid(s, index)) {
    Begin(s);
    drag(hwnd, s, index);
    // Above the area the index is one before the top item, so each move there scrolls up one line.
    EnsureVisible(hwnd, s, index);
    endAction(hwnd, s);
  } else if (message == WM_LBUTTONUP && s.tracking) {
    // Cleared first, because ReleaseCapture sends a message to the window before it returns. The
    // capture may by then belong to another window, which must keep it.
    s.tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return 0;
}

LRESULT KeyDown(HWND hwnd, State& s, WPARAM key) {
  // The owner is asked before the empty check, so it gets its keys even when the list has no
  // items.
  if (askedOwner(hwnd, s, WM_VKEYTOITEM, key)) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (s.items.empty()) return 0;
  if (key == VK_SPACE) {
    space(hwnd, s, ctrl);
    return 0;
  }
  int target = keyTarget(hwnd, s, key);
  // A single list with nothing selected selects the caret item first.
  if (target >= 0 && single(hwnd) && s.current < 0 && (key == VK_UP || key == VK_DOWN)) target = s.caret;
  if (target >= 0) MoveTo(hwnd, s, target, shift, ctrl);
  return 0;
}

// Type-ahead: the next item after the caret whose text begins with the character, ignoring case.
LRESULT Char(HWND hwnd, State& s, WPARAM ch) {
  if (!HasStrings(hwnd)) {
    askedOwner(hwnd, s, WM_CHARTOITEM, ch);
    return 0;
  }
  // Control characters such as Tab, Enter and Backspace are not type-ahead.
  if (ch < 32 || ch > 255 || s.items.empty()) return 0;
  int n = count(s);
  // Starts after the caret and wraps, trying the caret item last: with 5 items and the caret on 3
  // the order is 4, 0, 1, 2, 3. Typing the same letter again thus steps through all items that
  // begin with it.
  for (int k = 1; k <= n; ++k) {
    int i = (std::max(s.caret, 0) + k) % n;
    const std::string& text = s.items[static_cast<size_t>(i)].text;
    if (!text.empty() && lower(text[0]) == lower(static_cast<char>(ch))) {
      MoveTo(hwnd, s, i, false, false);
      break;
    }
  }
  return 0;
}

void FocusChanged(HWND hwnd, State& s, bool focused) {
  // Set before the redraw, since a text list is only invalidated there and its later paint reads
  // s.focused to decide on the rectangle.
  s.focused = focused;
  // Losing the focus ends a drag, or the list would go on following the mouse.
  if (!focused && s.tracking) {
    s.tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  if (valid(s, s.caret)) RedrawItem(hwnd, s, s.caret, ODA_FOCUS, focused);
  Notify(hwnd, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

// Returns true with *result set when the message is one of these, and false with *result untouched
// otherwise, so the caller can go on to other handlers.
bool SelectionMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Read as signed, so that -1 sent as a WPARAM arrives as -1.
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  switch (message) {
    // Lists with several selections have no current item and answer with the caret instead.
    case LB_GETCURSEL:
      *result = single(hwnd) ? (valid(s, s.current) ? s.current : LB_ERR) : s.caret;
      return true;
    case LB_SETCURSEL:
      *result = single(hwnd) ? setCurrent(hwnd, s, index) : LB_ERR;
      return true;
    case LB_GETSEL:
      *result = valid(s, index) ? (s.items[static_cast<size_t>(index)].selected ? 1 : 0) : LB_ERR;
      return true;
    case LB_SETSEL:
      *result = setSel(hwnd, s, wParam != 0, static_cast<int>(lParam));
      return true;
    case LB_GETSELCOUNT:
      *result = single(hwnd) ? LB_ERR : selectionCount(s);
      return true;
    case LB_GETSELITEMS:
      *result = single(hwnd) ? LB_ERR : selectedItems(s, wParam, reinterpret_cast<int*>(lParam));
      return true;
    case LB_SELITEMRANGE:
      // Two 16-bit indices; LB_SELITEMRANGEEX takes whole ones.
      *result = selectRange(hwnd, s, wParam != 0, LOWORD(static_cast<uintptr_t>(lParam)),
                            HIWORD(static_cast<uintptr_t>(lParam)));
      return true;
    // The order of the ends carries the meaning: 2 and 5 select items 2 to 5, while 5 and 2 clear
    // them.
    case LB_SELITEMRANGEEX: {
      int last = static_cast<int>(lParam);
      *result = selectRange(hwnd, s, index <= last, index, last);
      return true;
    }
    case LB_GETCARETINDEX:
      *result = s.caret;
      return true;
    case LB_SETCARETINDEX:
      *result = setCaretIndex(hwnd, s, index);
      return true;
    case LB_GETANCHORINDEX:
      *result = s.anchor;
      return true;
    // The anchor is not shown on screen, so this needs no Begin and Flush.
    case LB_SETANCHORINDEX:
      if (valid(s, index)) s.anchor = index;
      *result = valid(s, index) ? 0 : LB_ERR;
      return true;
    case LB_SELECTSTRING:
      *result = selectString(hwnd, s, wParam, lParam);
      return true;
    default:
      return false;
  }
}

}  // namespace list_box
}  // namespace platform
