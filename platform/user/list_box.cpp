/*
 * Implements the list box control: its window procedure, the storage of its items and the messages
 * that add, remove, find and measure them. Each window has a State, made on WM_CREATE and erased
 * on WM_NCDESTROY, which is passed to every handler. Messages are offered first to the item
 * handler, then to the selection handler, and then sorted into layout, input and general window
 * messages. Changes to the items adjust the current, anchor and caret indices, then the scroll
 * bar, and then invalidate as little as they can. A redraw put off by a removal is carried in the
 * State until the next message settles it.
 */
#include "platform/user/list_box.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/user/edit_control.h"
#include "platform/user/list_box_state.h"
#include "platform/user/not_covered.h"

namespace platform {
namespace list_box {

namespace {

// Map entries do not move when others come or go, so a State reference stays good until its own
// window's WM_NCDESTROY.
std::map<HWND, State>& states() {
  static auto* m = new std::map<HWND, State>;
  return *m;
}

// Folds A to Z only; other bytes, including those of UTF-8 sequences, compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (n > text.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// Searching starts after start (-1: from the first item) and wraps round to it.
LRESULT find(HWND hwnd, const State& s, WPARAM start, LPARAM key, bool exact) {
  int n = static_cast<int>(s.items.size());
  if (n == 0) return LB_ERR;
  // Any start outside the list counts as -1, which makes the first index tried 0. With four items
  // and start 2 the order is 3, 0, 1, 2, so the start item itself is tried last.
  int from = static_cast<int>(start);
  if (from < -1 || from >= n) from = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (from + k) % n;
    const Item& item = s.items[static_cast<size_t>(i)];
    bool match = false;
    // Without strings the key is the value to look for, not a pointer. With strings, a null key
    // matches any item in a prefix search but only an empty text in an exact one.
    if (!HasStrings(hwnd)) match = item.data == static_cast<uintptr_t>(key);
    else if (!key) match = !exact || item.text.empty();
    else if (exact) match = CompareIgnoringCase(item.text, reinterpret_cast<const char*>(key)) == 0;
    else match = startsWithIgnoringCase(item.text, reinterpret_cast<const char*>(key));
    if (match) return i;
  }
  return LB_ERR;
}

// Indices at or past at move by delta as items come and go.
void shift(int& index, int at, int delta) {
  if (index >= at) index += delta;
}

// Items from index on moved or changed; those above it stand as they were painted.
void invalidateFrom(HWND hwnd, const State& s, int index) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The top is held within the client area: an item scrolled off above invalidates everything, and
  // one below the bottom leaves an empty rectangle.
  r.top = std::max(r.top, std::min(r.bottom, ItemRect(hwnd, s, index).top));
  InvalidateRect(hwnd, &r, TRUE);
}

void invalidateItem(HWND hwnd, const State& s, int index) {
  RECT r = ItemRect(hwnd, s, index);
  InvalidateRect(hwnd, &r, TRUE);
}

// A removal moves the items below it up and an insertion at the same place moves them back, so
// replacing an item's text (delete, then insert) redraws that item alone. The move waits for the
// insertion only: anything else coming first invalidates it.
void flushShift(HWND hwnd, State& s) {
  if (s.shiftFrom < 0) return;
  int from = s.shiftFrom;
  // -1 marks that no move is pending.
  s.shiftFrom = -1;
  invalidateFrom(hwnd, s, from);
}

LRESULT insert(HWND hwnd, State& s, int at, LPARAM lParam, bool sorted) {
  Item item;
  if (HasStrings(hwnd)) item.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
  else item.data = static_cast<uintptr_t>(lParam);
  int n = static_cast<int>(s.items.size());
  if (sorted && HasStrings(hwnd)) {
    // upper_bound places an item after those that compare equal, so equal texts keep the order
    // they were added in: "b" put into "a", "B", "c" lands at 2.
    auto place = std::upper_bound(s.items.begin(), s.items.end(), item, [](const Item& a, const Item& b) {
      return CompareIgnoringCase(a.text, b.text) < 0;
    });
    at = static_cast<int>(place - s.items.begin());
  } else if (at < 0 || at > n) {
    // A negative index appends, as does LB_ADDSTRING without sorting or without strings; an index
    // past the end is refused before anything changes.
    if (at > n) return LB_ERR;
    at = n;
  }
  // Must be decided before shiftFrom is cleared. An insertion anywhere else first settles the
  // pending move, while the rows still stand as the removal left them.
  const bool movesBack = s.shiftFrom == at;
  if (!movesBack) flushShift(hwnd, s);
  s.shiftFrom = -1;
  s.items.insert(s.items.begin() + at, std::move(item));
  for (int* index : {&s.current, &s.anchor}) shift(*index, at, 1);
  // The first item put into an empty list takes the caret and the anchor, but is not made current.
  if (s.caret < 0) s.caret = 0;
  else shift(s.caret, at, 1);
  if (s.anchor < 0) s.anchor = 0;
  UpdateScrollBar(hwnd, s);
  if (movesBack) {
    // The items below stand where they were painted; the focus rectangle may have moved.
    invalidateItem(hwnd, s, at);
    // With six items and the caret on 3, removing item 3 leaves the caret at 3 and inserting at 3
    // pushes it to 4. Both rows are then redrawn, so that the old focus rectangle goes and the new
    // one appears.
    if (s.caret != s.shiftCaret) {
      for (int moved : {s.shiftCaret, s.caret})
        if (moved >= 0) invalidateItem(hwnd, s, moved);
    }
  } else if (at < s.top + PageSize(hwnd, s) + 1) {
    invalidateFrom(hwnd, s, at);
  }
  return at;
}

LRESULT remove(HWND hwnd, State& s, WPARAM index) {
  int n = static_cast<int>(s.items.size());
  int at = static_cast<int>(index);
  if (at < 0 || at >= n) return LB_ERR;
  flushShift(hwnd, s);
  // Taken before the indices move, since it names the row where the focus rectangle was last
  // painted.
  const int caretBefore = s.caret;
  s.items.erase(s.items.begin() + at);
  --n;
  // Removing the current item leaves none current, while the caret and anchor stay at the same
  // place or step back to the new last item: caret 4 of five items becomes 3. Emptying the list
  // brings them to -1.
  if (s.current == at) s.current = -1;
  for (int* i : {&s.current, &s.anchor, &s.caret})
    if (*i > at) --*i;
  s.caret = std::min(s.caret, n - 1);
  s.anchor = std::min(s.anchor, n - 1);
  int top = s.top;
  UpdateScrollBar(hwnd, s);
  SetTop(hwnd, s, s.top);
  // A changed top moves every visible row, so deferring the redraw would gain nothing.
  if (s.top != top) {
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (at >= s.top && !(StyleOf(hwnd) & LBS_OWNERDRAWFIXED)) {
    // The item now at the place is drawn; the rest waits to see whether an insertion follows.
    // An owner draws its items from what it holds, so its list is drawn again whole.
    invalidateItem(hwnd, s, at);
    s.shiftFrom = at;
    s.shiftCaret = caretBefore;
  } else {
    invalidateFrom(hwnd, s, at);
  }
  return n;
}

void reset(HWND hwnd, State& s) {
  s.items.clear();
  s.caret = s.anchor = s.current = -1;
  s.top = 0;
  s.changed.clear();
  UpdateScrollBar(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

Item* itemAt(State& s, WPARAM index) {
  // The index is unsigned, so a caller's -1 arrives as a huge value and this one test covers both
  // ends.
  return index < s.items.size() ? &s.items[index] : nullptr;
}

// The buffer has no size to check: the caller must provide LB_GETTEXTLEN plus one byte for the
// terminator. Without strings the item's value is copied instead, and no terminator follows it.
LRESULT getText(HWND hwnd, State& s, WPARAM index, LPARAM buffer) {
  Item* item = itemAt(s, index);
  if (!item || !buffer) return LB_ERR;
  if (!HasStrings(hwnd)) {
    std::memcpy(reinterpret_cast<void*>(buffer), &item->data, sizeof item->data);
    return sizeof item->data;
  }
  std::memcpy(reinterpret_cast<char*>(buffer), item->text.c_str(), item->text.size() + 1);
  return static_cast<LRESULT>(item->text.size());
}

bool itemMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case LB_ADDSTRING:
      *result = insert(hwnd, s, -1, lParam, (StyleOf(hwnd) & LBS_SORT) != 0);
      return true;
    case LB_INSERTSTRING:
      *result = insert(hwnd, s, static_cast<int>(wParam), lParam, false);
      return true;
    case LB_DELETESTRING:
      *result = remove(hwnd, s, wParam);
      return true;
    case LB_RESETCONTENT:
      reset(hwnd, s);
      *result = 0;
      return true;
    case LB_GETCOUNT:
      *result = static_cast<LRESULT>(s.items.size());
      return true;
    case LB_GETTEXT:
      *result = getText(hwnd, s, wParam, lParam);
      return true;
    case LB_GETTEXTLEN: {
      Item* item = itemAt(s, wParam);
      *result = !item ? LB_ERR : HasStrings(hwnd) ? static_cast<LRESULT>(item->text.size()) : sizeof item->data;
      return true;
    }
    case LB_GETITEMDATA: {
      Item* item = itemAt(s, wParam);
      *result = item ? static_cast<LRESULT>(item->data) : LB_ERR;
      return true;
    }
    case LB_SETITEMDATA: {
      Item* item = itemAt(s, wParam);
      // In a list without strings this is the same value the item was added with, so changing it
      // also changes what LB_FINDSTRING matches.
      if (item) item->data = static_cast<uintptr_t>(lParam);
      *result = item ? 0 : LB_ERR;
      return true;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      *result = find(hwnd, s, wParam, lParam, message == LB_FINDSTRINGEXACT);
      return true;
    default:
      return false;
  }
}

LRESULT create(HWND hwnd, LPARAM lParam) {
  if (StyleOf(hwnd) & (LBS_OWNERDRAWVARIABLE | LBS_MULTICOLUMN)) {
    NotCovered("CreateWindowEx", "this list box kind");
    // Returning -1 from WM_CREATE makes window creation fail; it happens before a State exists.
    return -1;
  }
  State& s = states()[hwnd];
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  s.owner = cs ? cs->hwndParent : GetParent(hwnd);
  s.wantsBar = (StyleOf(hwnd) & WS_VSCROLL) != 0;
  s.madeHeight = cs ? cs->cy : 0;
  // The text height is set first so that an owner-drawn list has a height before its owner is
  // asked. Fitting the window and setting up the scroll bar both come after the item height is
  // settled.
  s.itemHeight = TextItemHeight(hwnd, s);
  if (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) MeasureItems(hwnd, s);
  FitIntegralHeight(hwnd, s);
  UpdateScrollBar(hwnd, s);
  return 0;
}

LRESULT layoutMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_GETITEMRECT: {
      if (wParam >= s.items.size() || !lParam) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, static_cast<int>(wParam));
      return 0;
    }
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted on an empty list, where every other index is an error.
      if (wParam >= s.items.size() && !(wParam == 0 && s.items.empty())) return LB_ERR;
      SetTop(hwnd, s, static_cast<int>(wParam));
      return 0;
    case LB_GETITEMHEIGHT:
      return s.itemHeight;
    case LB_SETITEMHEIGHT: {
      // One height serves all items, so the index in wParam is ignored. Only 1 to 255 is accepted.
      int height = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      if (height < 1 || height > 255) return LB_ERR;
      s.itemHeight = height;
      FitIntegralHeight(hwnd, s);
      UpdateScrollBar(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
      bool outside = false;
      int index = ItemFromPoint(hwnd, s, at, &outside);
      // The low word is the item and the high word tells whether the point was outside: item 5
      // from outside gives 0x10005. A negative index is reported as 0.
      return MAKELPARAM(std::max(index, 0), outside ? 1 : 0);
    }
    default: {  // LB_SETTABSTOPS
      const int* stops = reinterpret_cast<const int*>(lParam);
      if (wParam && !stops) return FALSE;
      // The stops are copied, so the caller's array may go afterwards; a count of 0 clears them.
      s.tabStops.assign(stops, stops + wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
  }
}

LRESULT windowMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      s.font = static_cast<HFONT>(wParam);
      // An owner-drawn list keeps the height it has, since its font does not decide it.
      if (!(StyleOf(hwnd) & LBS_OWNERDRAWFIXED)) s.itemHeight = TextItemHeight(hwnd, s);
      FitIntegralHeight(hwnd, s);
      UpdateScrollBar(hwnd, s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(s.font);
    case WM_SIZE:
      if (!s.fitting) {
        // Sized from outside: that is the height asked for now.
        RECT r;
        GetWindowRect(hwnd, &r);
        // A height equal to the last fitted one is not a new request. If 100 was asked for and 96
        // fitted, a size message with 96 leaves madeHeight at 100.
        if (r.bottom - r.top != s.fittedHeight) {
          s.madeHeight = r.bottom - r.top;
          FitIntegralHeight(hwnd, s);
        }
      }
      UpdateScrollBar(hwnd, s);
      SetTop(hwnd, s, s.top);
      return 0;
    case WM_VSCROLL:
      VScroll(hwnd, s, LOWORD(wParam));
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole client area
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

State* StateOf(HWND hwnd) {
  auto it = states().find(hwnd);
  return it == states().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool ExtendedSelection(HWND hwnd) { return (StyleOf(hwnd) & LBS_EXTENDEDSEL) != 0; }

// With both styles set, extended selection wins, so at most one of the two tests is true.
bool MultipleSelection(HWND hwnd) { return (StyleOf(hwnd) & LBS_MULTIPLESEL) && !ExtendedSelection(hwnd); }

bool HasStrings(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return !(style & LBS_OWNERDRAWFIXED) || (style & LBS_HASSTRINGS);
}

void Notify(HWND hwnd, WORD code) {
  State* s = StateOf(hwnd);
  if ((code == LBN_SELCHANGE || code == LBN_DBLCLK) && !(StyleOf(hwnd) & LBS_NOTIFY)) return;
  // The owner's code runs inside SendMessage and may alter the list or destroy it, so a caller
  // must not count on the State being unchanged afterwards.
  if (s && s->owner)
    SendMessage(s->owner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), static_cast<LPARAM>(hwnd));
}

int CompareIgnoringCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned, which puts those above 0x7F after ASCII. If one text begins the
    // other, the shorter comes first.
    auto x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace list_box
}  // namespace platform

using platform::list_box::State;

void RegisterListBoxControlClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, kListBoxClassName, &wc)) return;
  // CS_DBLCLKS is what makes a second quick press in the client area arrive as WM_LBUTTONDBLCLK.
  wc = WNDCLASS{CS_DBLCLKS, ListBoxControlProc, 0, 0, 0, kListBoxClassName};
  RegisterClass(&wc);
}

LRESULT ListBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  namespace lb = platform::list_box;
  // Handled before the lookup because create makes the State. Messages that come before it or
  // after WM_NCDESTROY find none and get the default handling.
  if (message == WM_CREATE) return lb::create(hwnd, lParam);
  State* s = lb::StateOf(hwnd);
  if (message == WM_NCDESTROY || !s) {
    if (s) lb::states().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  // Runs before any dispatch, so that WM_PAINT, for one, finds the moved rows already invalid. The
  // two insertions are left out because insert settles the move itself.
  if (message != LB_INSERTSTRING && message != LB_ADDSTRING) lb::flushShift(hwnd, *s);
  LRESULT result = 0;
  if (lb::itemMessage(hwnd, *s, message, wParam, lParam, &result)) return result;
  if (lb::SelectionMessage(hwnd, *s, message, wParam, lParam, &result)) return result;
  // layoutMessage treats whatever it has no case for as LB_SETTABSTOPS, so a message added to this
  // list needs a case there too.
  switch (message) {
    case LB_GETITEMRECT: case LB_GETTOPINDEX: case LB_SETTOPINDEX: case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT: case LB_ITEMFROMPOINT: case LB_SETTABSTOPS:
      return lb::layoutMessage(hwnd, *s, message, wParam, lParam);
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
      return lb::Mouse(hwnd, *s, message, wParam, lParam);
    case WM_KEYDOWN:
      return lb::KeyDown(hwnd, *s, wParam);
    case WM_CHAR:
      return lb::Char(hwnd, *s, wParam);
    case WM_SETFOCUS: case WM_KILLFOCUS:
      lb::FocusChanged(hwnd, *s, message == WM_SETFOCUS);
      return 0;
    default:
      return lb::windowMessage(hwnd, *s, message, wParam, lParam);
  }
}
