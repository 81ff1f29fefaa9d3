/*
 * Implements a text edit control as a window procedure. The text stays with the default window
 * procedure, read by textOf and written by storeText, while a per-window EditState holds
 * selection, scrolling, font and limit. Typing, deleting, cutting and pasting meet in
 * replaceSelection, which applies the limit and notifies the parent. Painting and mouse hit
 * testing share the same line and origin helpers, so a click is measured against the layout that
 * was drawn. The state appears with a window's first message and goes at WM_NCDESTROY.
 */
#include "platform/user/edit_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_beep.h"
#include "platform/user/sys_color.h"

namespace {

// Selection offsets count bytes of the text, line breaks included, and selStart is never above
// selEnd; equal offsets mean a bare caret. The text is not kept here, so code that uses the
// offsets on it clamps them to its current length.
struct EditState {
  size_t selStart = 0, selEnd = 0;
  bool caretAtStart = false;  // the caret is the selection's start, as Shift+Home leaves it
  bool dragging = false;
  bool focused = false;
  // The same value that EM_LIMITTEXT restores when given 0.
  size_t limit = 0x7FFFFFFE;
  int scrollX = 0;      // pixels of ES_AUTOHSCROLL text scrolled off the left
  int firstLine = 0;    // the top line shown of a multi-line control
  HFONT font = 0;
  std::vector<int> tabStops;
};

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

size_t caretOf(const EditState& s) { return s.caretAtStart ? s.selStart : s.selEnd; }

// The selection from anchor to caret, in either direction.
void select(EditState& s, size_t anchor, size_t caret) {
  // Anchor 5 and caret 2 give the range 2 to 5 with caretAtStart set; equal values give a bare
  // caret with it clear.
  s.selStart = std::min(anchor, caret);
  s.selEnd = std::max(anchor, caret);
  s.caretAtStart = caret < anchor;
}

std::map<HWND, EditState>& states() {
  // A std::map keeps its elements in place when others are added. EditControlProc needs that,
  // since it holds a reference to one state while nested messages may add another.
  static auto* m = new std::map<HWND, EditState>;
  return *m;
}

// Read-only lives in the style word, so style changes made from outside count too.
bool readOnly(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) != 0; }

std::string textOf(HWND hwnd) {
  std::vector<char> buffer(4096);
  // The window layer copies at most size - 1 characters: grow until the text fits.
  for (;;) {
    int n = GetWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    // A completely filled buffer could be a cut text, so it is not accepted: 4095 characters in
    // 4096 bytes make the loop try again with 8192.
    if (static_cast<size_t>(n) + 1 < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

void storeText(HWND hwnd, const std::string& text) {
  // Goes straight to the default procedure. Sending WM_SETTEXT to the window instead would run
  // this control's own case and reset the selection and scrolling in the middle of an edit.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  // The call is synchronous: the parent's handler has finished before the edit goes on.
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), static_cast<LPARAM>(hwnd));
}

// What fits under the limit goes in; the rest is refused with a beep and EN_MAXTEXT.
void replaceSelection(HWND hwnd, EditState& s, const std::string& with) {
  std::string text = textOf(hwnd);
  size_t a = std::min(s.selStart, text.size()), b = std::min(s.selEnd, text.size());
  // Room is the limit less what stays once the selection is gone. With limit 10, 8 characters and
  // 3 of them selected, 5 stay and 5 may come in. The comparison comes first because the unsigned
  // subtraction would wrap when the text is already over the limit.
  size_t room = s.limit > text.size() - (b - a) ? s.limit - (text.size() - (b - a)) : 0;
  std::string piece = with.substr(0, std::min(with.size(), room));
  bool refused = piece.size() < with.size();
  if (refused) {
    MessageBeep(0);
    // Sent while the old text is still in place; the part that fits is stored afterwards.
    notify(hwnd, EN_MAXTEXT);
  }
  // Nothing to insert and nothing to remove, so the parent hears of no change. With a selection
  // the edit goes on even if the piece is empty, which is how deletion works.
  if (piece.empty() && a == b) return;
  text.replace(a, b - a, piece);
  storeText(hwnd, text);
  // The caret ends just behind the inserted piece.
  s.selStart = s.selEnd = a + piece.size();
  s.caretAtStart = false;
  // The new text and caret are already stored, so a parent that reads the control on EN_UPDATE or
  // EN_CHANGE sees the result.
  notify(hwnd, EN_UPDATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  notify(hwnd, EN_CHANGE);
}

std::string selectedText(HWND hwnd, const EditState& s) {
  std::string text = textOf(hwnd);
  size_t a = std::min(s.selStart, text.size()), b = std::min(s.selEnd, text.size());
  return text.substr(a, b - a);
}

bool copySelection(HWND hwnd, const EditState& s) {
  std::string piece = selectedText(hwnd, s);
  // Tested before EmptyClipboard, so copying with nothing selected keeps what the clipboard held.
  if (piece.empty() || !OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, piece.size() + 1);
  if (block) {
    std::memcpy(GlobalLock(block), piece.c_str(), piece.size() + 1);
    GlobalUnlock(block);
    // Once accepted, the block belongs to the clipboard and must not be freed here; only a refused
    // one is still ours.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
  return block != 0;
}

void paste(HWND hwnd, EditState& s) {
  HANDLE block = GetClipboardData(CF_TEXT);
  if (!block || readOnly(hwnd)) return;
  const char* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return;
  // Bounded by the block: text put there by others need not end in a terminator.
  size_t n = strnlen(data, GlobalSize(block));
  std::string piece(data, n);
  // The piece has been copied out by now, so the block can be unlocked before the edit sends its
  // notifications.
  GlobalUnlock(block);
  replaceSelection(hwnd, s, piece);
}

// Line starts of the text, lines ending at '\n'.
std::vector<size_t> lineStarts(const std::string& text) {
  // Empty text still has one line. "ab\r\ncd" gives starts 0 and 4, and a closing line break adds
  // an empty last line.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

size_t lineLength(const std::string& text, size_t start) {
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  // The carriage return of a "\r\n" pair is not part of the line: in "ab\r\ncd" the line at 0 has
  // length 2.
  if (end > start && text[end - 1] == '\r') --end;
  return end - start;
}

LRESULT typed(HWND hwnd, EditState& s, WPARAM ch) {
  if (readOnly(hwnd)) return 0;
  bool digitsOnly = (styleOf(hwnd) & ES_NUMBER) != 0;
  if (ch == 8) {
    if (s.selStart == s.selEnd && s.selStart == 0) return 0;  // nothing before the caret
    // Backspace without a selection selects the character before the caret, and the empty
    // replacement then removes it.
    if (s.selStart == s.selEnd) --s.selStart;
    replaceSelection(hwnd, s, "");
  } else if (digitsOnly && ch >= 32 && (ch < '0' || ch > '9')) {
    MessageBeep(0);
  } else if (ch >= 32 || ch == '\t') {
    replaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)));
  } else if (ch == '\r' && (GetWindowLong(hwnd, GWL_STYLE) & ES_MULTILINE)) {
    // Enter is stored as a pair, so it takes two characters of the limit; if only one is left, the
    // pair is cut to its first character.
    replaceSelection(hwnd, s, "\r\n");
  } else {
    // Characters the control has no use for go on to default processing.
    return DefWindowProc(hwnd, WM_CHAR, ch, 0);
  }
  return 0;
}

LRESULT lineMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string text = textOf(hwnd);
  std::vector<size_t> starts = lineStarts(text);
  switch (message) {
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(starts.size());
    case EM_LINEINDEX:
      return wParam < starts.size() ? static_cast<LRESULT>(starts[wParam]) : -1;
    case EM_LINELENGTH: {
      size_t at = std::min(static_cast<size_t>(wParam), text.size());
      size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
      return static_cast<LRESULT>(lineLength(text, starts[line]));
    }
    default: {  // EM_GETLINE: the buffer's first WORD holds its size; no terminator is written
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam >= starts.size()) return 0;
      WORD size;
      // Copied bytewise because the caller's character buffer need not be aligned for a WORD. It
      // has to be read before the text overwrites it.
      std::memcpy(&size, buffer, sizeof size);
      size_t n = std::min<size_t>(size, lineLength(text, starts[wParam]));
      text.copy(buffer, n, starts[wParam]);
      return static_cast<LRESULT>(n);
    }
  }
}

// The control's font selected into a DC for as long as the object lives.
class FontIn {
 public:
  // Without a font set by WM_SETFONT the stock system font is used. Measuring and drawing both go
  // through this class, so they agree on widths.
  FontIn(HDC dc, HFONT font) : dc_(dc), old_(SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT))) {}
  ~FontIn() { SelectObject(dc_, old_); }
  FontIn(const FontIn&) = delete;
  FontIn& operator=(const FontIn&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

int widthOf(HDC dc, const std::string& text, size_t from, size_t to) {
  SIZE size{0, 0};
  // An empty range is not measured and keeps the width 0.
  if (to > from) GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(to - from), &size);
  return size.cx;
}

// The window layer draws a child's WS_BORDER round its client area; a top level draws its own.
bool ownBorder(HWND hwnd) { return (styleOf(hwnd) & WS_BORDER) && !platform::FrameWidth(hwnd); }

// The frame of WS_EX_CLIENTEDGE (a sunken edge) or an own border (one black pixel) and a pixel of
// margin.
int insetOf(HWND hwnd) {
  // A client edge wins over a border, as in drawFrame. The inset is 3 with the edge, 2 with an own
  // border and 1 with neither.
  int frame = (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : ownBorder(hwnd) ? 1 : 0;
  return frame + 1;
}

RECT textArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  int in = insetOf(hwnd);
  // A window too small for its insets gets an empty area, not an inverted one: 4 pixels wide with
  // inset 3 gives left 3 and right 3.
  return RECT{r.left + in, r.top + in, std::max(r.right - in, r.left + in), std::max(r.bottom - in, r.top + in)};
}

// Where a single line starts: its alignment, less what ES_AUTOHSCROLL scrolled away.
int lineOrigin(HWND hwnd, HDC dc, const EditState& s, const std::string& line, const RECT& area) {
  DWORD align = styleOf(hwnd) & (ES_CENTER | ES_RIGHT);
  // In an area 100 wide a line of 60 leaves 40 free, so it starts at 20 when centred and at 40
  // when right-aligned. A line wider than the area makes this negative and starts left of the
  // area.
  int free = (area.right - area.left) - widthOf(dc, line, 0, line.size());
  if (align == ES_CENTER) return area.left + free / 2;
  if (align == ES_RIGHT) return area.left + free;
  return area.left - s.scrollX;
}

// Keeps the caret inside the text area of an ES_AUTOHSCROLL single line.
void followCaret(HWND hwnd, HDC dc, EditState& s, const std::string& text, const RECT& area) {
  if (!(styleOf(hwnd) & ES_AUTOHSCROLL) || (styleOf(hwnd) & (ES_MULTILINE | ES_CENTER | ES_RIGHT))) {
    // Other kinds of control do not scroll sideways; clearing the value drops an offset left from
    // before a style change.
    s.scrollX = 0;
    return;
  }
  int x = widthOf(dc, text, 0, caretOf(s)), width = area.right - area.left;
  // With width 100 and the caret at 150, scrollX becomes 51 and the one-pixel caret stands in the
  // last column, 99. If the caret then goes back to 30, the next test sets scrollX to 30 and the
  // caret stands at the left edge.
  if (x - s.scrollX > width - 1) s.scrollX = x - width + 1;
  if (x < s.scrollX) s.scrollX = x;
}

// One line with the selected part on the highlight colours; from is the line's start in the text.
void drawLine(HDC dc, const std::string& text, size_t from, size_t to, int x, int y, const EditState& s,
              COLORREF ink) {
  // Cuts the selection down to this line. For a line from 4 to 10, a selection of 2 to 6 becomes 4
  // to 6, and one of 0 to 3 becomes 4 to 4, which is empty.
  size_t a = std::max(from, std::min(s.selStart, to)), b = std::max(from, std::min(s.selEnd, to));
  SetTextColor(dc, ink);
  // The whole line goes down first in the normal colour; the selected cells are then filled and
  // their text drawn again on top.
  TextOutA(dc, x, y, text.data() + from, static_cast<int>(to - from));
  if (a >= b || !s.focused) return;
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  int left = x + widthOf(dc, text, from, a), right = x + widthOf(dc, text, from, b);
  RECT cells{left, y, right, y + m.tmHeight};
  FillRect(dc, &cells, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  TextOutA(dc, left, y, text.data() + a, static_cast<int>(b - a));
}

void drawFrame(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  else if (ownBorder(hwnd)) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
}

void paint(HWND hwnd, EditState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  FontIn font(dc, s.font);
  RECT client, area = textArea(hwnd);
  GetClientRect(hwnd, &client);
  // Covers the whole client area, margins included, because WM_ERASEBKGND leaves the erasing to
  // this step.
  FillRect(dc, &client, GetSysColorBrush(readOnly(hwnd) ? COLOR_3DFACE : COLOR_WINDOW));
  drawFrame(hwnd, dc);
  // Set after the background and frame, which lie outside the text area, and before the text,
  // which could otherwise run over them.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  SetBkMode(dc, TRANSPARENT);
  std::string text = textOf(hwnd);
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  COLORREF ink = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  std::vector<size_t> starts = (styleOf(hwnd) & ES_MULTILINE) ? lineStarts(text) : std::vector<size_t>{0};
  // Needs the control's font already selected, and must come before lineOrigin reads scrollX.
  if (!(styleOf(hwnd) & ES_MULTILINE)) followCaret(hwnd, dc, s, text, area);
  int caretX = -1, caretY = 0;
  for (size_t i = static_cast<size_t>(std::max(s.firstLine, 0)); i < starts.size(); ++i) {
    // A single-line control has one start even if its text holds line breaks, so its line runs to
    // the end of the text.
    size_t to = starts.size() == 1 ? text.size() : starts[i] + lineLength(text, starts[i]);
    int y = area.top + static_cast<int>(i - static_cast<size_t>(s.firstLine)) * m.tmHeight;
    std::string line = text.substr(starts[i], to - starts[i]);
    int x = lineOrigin(hwnd, dc, s, line, area);
    drawLine(dc, text, starts[i], to, x, y, s, ink);
    size_t caret = caretOf(s);
    // The end counts as part of the line, so a caret behind its last character is found.
    if (caret >= starts[i] && caret <= to) {
      caretX = x + widthOf(dc, text, starts[i], caret);
      caretY = y;
    }
  }
  // Drawn after the lines so that the highlight does not cover it. A caretX still at -1 means that
  // no drawn line held the caret.
  if (s.focused && caretX >= 0) {
    RECT bar{caretX, caretY, caretX + 1, caretY + m.tmHeight};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  EndPaint(hwnd, &ps);
}

// The character boundary nearest the client point on its line.
size_t indexAt(HWND hwnd, const EditState& s, POINT at) {
  std::string text = textOf(hwnd);
  // A memory DC is enough for measuring, as no paint is in progress here.
  HDC dc = CreateCompatibleDC(0);
  size_t best = 0;
  {
    // Lives in an inner block so that the old font is selected back before DeleteDC.
    FontIn font(dc, s.font);
    RECT area = textArea(hwnd);
    TEXTMETRICA m{};
    GetTextMetricsA(dc, &m);
    std::vector<size_t> starts = (styleOf(hwnd) & ES_MULTILINE) ? lineStarts(text) : std::vector<size_t>{0};
    // With the area's top at 3, a height of 16 and firstLine 2, a click at y 40 gives 37 / 16 = 2,
    // so row 4.
    int row = m.tmHeight > 0 ? (at.y - area.top) / m.tmHeight + s.firstLine : 0;
    // Points above or below the text take the first or last line, which lets a drag leave the
    // window.
    size_t line = static_cast<size_t>(std::min(std::max(row, 0), static_cast<int>(starts.size()) - 1));
    size_t from = starts[line], to = starts.size() == 1 ? text.size() : from + lineLength(text, from);
    int x = lineOrigin(hwnd, dc, s, text.substr(from, to - from), area);
    best = from;
    // Compares the boundaries by the width of the text before them. With boundaries at 0, 8 and 16
    // pixels, a click at 11 takes 8; on a tie the earlier one stays.
    for (size_t i = from; i <= to; ++i)
      if (std::abs(x + widthOf(dc, text, from, i) - at.x) < std::abs(x + widthOf(dc, text, from, best) - at.x)) best = i;
  }
  DeleteDC(dc);
  return best;
}

void moveCaret(HWND hwnd, EditState& s, size_t to, bool extend) {
  // The anchor is the end opposite the caret. With 2 to 5 selected and the caret at 5, Shift+Left
  // moves to 4 and leaves 2 to 4; without extending, both ends go to the new place.
  size_t anchor = s.caretAtStart ? s.selEnd : s.selStart;
  select(s, extend ? anchor : to, to);
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT keyDown(HWND hwnd, EditState& s, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  size_t size = textOf(hwnd).size(), caret = caretOf(s);
  switch (key) {
    case VK_LEFT:
      // Without Shift, a selection collapses to its left end and the caret takes no further step;
      // otherwise it moves one back and stops at 0.
      moveCaret(hwnd, s, !shift && s.selStart != s.selEnd ? s.selStart : caret > 0 ? caret - 1 : 0, shift);
      return 0;
    case VK_RIGHT:
      // The mirror case: a selection collapses to its right end, and a bare caret stops at the end
      // of the text.
      moveCaret(hwnd, s, !shift && s.selStart != s.selEnd ? s.selEnd : std::min(caret + 1, size), shift);
      return 0;
    case VK_HOME:
      moveCaret(hwnd, s, 0, shift);
      return 0;
    case VK_END:
      moveCaret(hwnd, s, size, shift);
      return 0;
    case VK_DELETE:
      if (readOnly(hwnd) || (s.selStart == s.selEnd && s.selEnd >= size)) return 0;
      // Delete selects the character after the caret for replaceSelection to remove; the test
      // above ensures there is one.
      if (s.selStart == s.selEnd) ++s.selEnd;
      replaceSelection(hwnd, s, "");
      return 0;
    default:
      break;
  }
  // Sent to the window, not called directly, so a procedure that subclasses this control sees the
  // commands too.
  if (ctrl && key == 'C') SendMessage(hwnd, WM_COPY, 0, 0);
  if (ctrl && key == 'X') SendMessage(hwnd, WM_CUT, 0, 0);
  if (ctrl && key == 'V') SendMessage(hwnd, WM_PASTE, 0, 0);
  return 0;
}

LRESULT mouse(HWND hwnd, EditState& s, UINT message, LPARAM lParam) {
  // The halves are signed. While the mouse is captured the pointer can be left of or above the
  // window, where 0xFFFB has to read as -5.
  POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
           static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    SetFocus(hwnd);
    // Keeps moves and the button's release coming when the pointer leaves the window during a
    // drag.
    SetCapture(hwnd);
    s.dragging = true;
    moveCaret(hwnd, s, indexAt(hwnd, s, at), GetKeyState(VK_SHIFT) < 0);
  } else if (message == WM_MOUSEMOVE && s.dragging) {
    // Extends from the anchor set by the press, so dragging back past it turns the selection
    // round.
    moveCaret(hwnd, s, indexAt(hwnd, s, at), true);
  } else if (message == WM_LBUTTONUP && s.dragging) {
    s.dragging = false;
    ReleaseCapture();
  }
  return 0;
}

void focusChanged(HWND hwnd, EditState& s, bool focused) {
  s.focused = focused;
  // The caret and the highlight are drawn only with the focus, so both have to be repainted.
  InvalidateRect(hwnd, nullptr, TRUE);
  notify(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

}  // namespace

void RegisterEditControlClass() {
  WNDCLASS wc{};
  // A class already registered under this name is left as it is, so repeated calls do no harm.
  if (GetClassInfo(0, kEditClassName, &wc)) return;
  wc = WNDCLASS{0, EditControlProc, 0, 0, 0, kEditClassName};
  RegisterClass(&wc);
}

LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup below, which would create the entry again after its removal.
  if (message == WM_NCDESTROY) {
    states().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  // Creates a default state when the window has none, so subclassed windows that pass their
  // messages here need no setup.
  EditState& s = states()[hwnd];
  switch (message) {
    case WM_SETTEXT:
      // The old offsets and scroll position belong to the old text and might lie beyond the new
      // one.
      s.selStart = s.selEnd = 0;
      s.caretAtStart = false;
      s.scrollX = s.firstLine = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
      return typed(hwnd, s, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return mouse(hwnd, s, message, lParam);
    case WM_KEYDOWN:
      return keyDown(hwnd, s, wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      focusChanged(hwnd, s, message == WM_SETFOCUS);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole client area
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_LIMITTEXT:
      s.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s.limit);
    case EM_LINESCROLL:
      // Keeps at least the last line in view: with 10 lines and the ninth on top (firstLine 8),
      // scrolling by 5 stops at 9, and scrolling by -20 stops at 0.
      s.firstLine = std::max(0, std::min(s.firstLine + static_cast<int>(lParam),
                                         static_cast<int>(lineStarts(textOf(hwnd)).size()) - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.selEnd);
      // The packed answer has 16 bits for each offset; larger ones come through whole only by the
      // pointers.
      return MAKELPARAM(static_cast<int>(s.selStart), static_cast<int>(s.selEnd));
    case EM_SETSEL: {
      size_t size = textOf(hwnd).size();
      // -1 as the start deselects; -1 as the end runs to the end of the text.
      long a = static_cast<long>(static_cast<int>(wParam)), b = static_cast<long>(static_cast<int>(lParam));
      if (a < 0) {
        s.selStart = s.selEnd = std::min(s.selEnd, size);
        return 0;
      }
      size_t from = std::min(static_cast<size_t>(a), size), to = b < 0 ? size : std::min(static_cast<size_t>(b), size);
      // The ends may come in reverse: 4 and 1 select 1 to 4 with the caret at 1.
      select(s, from, to);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_REPLACESEL:
      // Null text counts as empty and deletes the selection.
      if (!readOnly(hwnd)) replaceSelection(hwnd, s, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_SETREADONLY:
      // Changes the window's style word, where readOnly looks, so no second flag has to be kept in
      // step.
      SetWindowLong(hwnd, GWL_STYLE,
                    wParam ? (GetWindowLong(hwnd, GWL_STYLE) | static_cast<LONG>(ES_READONLY))
                           : (GetWindowLong(hwnd, GWL_STYLE) & ~static_cast<LONG>(ES_READONLY)));
      return TRUE;
    case EM_GETRECT:
      if (lParam) GetClientRect(hwnd, reinterpret_cast<RECT*>(lParam));
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return s.firstLine;
    case EM_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      // A null pointer gives an empty range and clears the list, whatever count came with it.
      s.tabStops.assign(stops, stops + (stops ? wParam : 0));
      return TRUE;
    }
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETLINE:
      return lineMessage(hwnd, message, wParam, lParam);
    case WM_SETFONT:
      // Only the handle is kept and it is never deleted here; the font must stay valid while the
      // control uses it. Zero goes back to the system font.
      s.font = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(s.font);
    case WM_COPY:
      copySelection(hwnd, s);
      return 0;
    case WM_CUT:
      // The text is removed only after the copy reports success, so an empty selection or a
      // clipboard that cannot be opened leaves it unchanged.
      if (!readOnly(hwnd) && copySelection(hwnd, s)) replaceSelection(hwnd, s, "");
      return 0;
    case WM_CLEAR:
      if (!readOnly(hwnd)) replaceSelection(hwnd, s, "");
      return 0;
    case WM_PASTE:
      paste(hwnd, s);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

