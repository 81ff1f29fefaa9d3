// Drawing and scrolling of the list box: only the items in view are drawn, by the list itself or
// by its owner through WM_DRAWITEM, and the window bar follows the first item in view.
#include <algorithm>
#include <string>

#include "platform/user/list_box_state.h"
#include "platform/user/sys_color.h"

namespace platform {
namespace list_box {

namespace {

// Maps the list's state to pixels and back. ItemArea takes the frame off the client area, ItemRect
// places rows downwards from s.top in steps of s.itemHeight, and ItemFromPoint does the reverse
// for the mouse. Paint and RedrawItem draw through these, handing a row either to the text drawing
// here or to the owner. Scrolling goes through SetTop, which clamps the position, moves the thumb
// and invalidates. The page and row counts rest on s.itemHeight, so it has to be settled before
// the window is fitted or the bar updated.
constexpr int kTextMargin = 1;
constexpr int kDefaultTabStop = 32;  // dialog units

int count(const State& s) { return static_cast<int>(s.items.size()); }

bool ownerDrawn(HWND hwnd) { return (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) != 0; }

// The client edge wins when both styles are set, so the inset is then 2, not 3; drawFrame makes
// the same choice, which keeps the items clear of what it draws.
int frameOf(HWND hwnd) {
  if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) return 2;
  return (StyleOf(hwnd) & WS_BORDER) ? 1 : 0;
}

HGDIOBJ fontOf(const State& s) { return s.font ? s.font : GetStockObject(SYSTEM_FONT); }

// Rectangles that do not meet give an inverted result, so test it with empty() before relying on
// it.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The next tab stop past x (pixels from the text's origin); stops are dialog units of the font,
// a quarter of its average character width each. One stop repeats; past the last of several
// the default spacing goes on.
int nextTabStop(const State& s, int x, int averageWidth) {
  auto pixels = [&](int units) { return units * averageWidth / 4; };
  // Takes the first stop beyond x, so stops are expected in ascending order. With stops 20 and 60
  // and an average width of 8 they lie at 40 and 120 pixels: x = 50 goes to 120, while x = 130
  // falls through to the default step of 64 and goes to 192.
  if (s.tabStops.size() != 1)
    for (int stop : s.tabStops)
      if (pixels(stop) > x) return pixels(stop);
  int step = pixels(s.tabStops.size() == 1 ? s.tabStops[0] : kDefaultTabStop);
  // A stop of zero units or a tiny font can round the step down to 0; moving one pixel avoids
  // dividing by it.
  if (step <= 0) return x + 1;
  // Text ending exactly on a stop moves on to the next one: with a step of 64, x = 64 gives 128.
  return (x / step + 1) * step;
}

void drawTabbedText(HDC dc, HWND hwnd, const State& s, const std::string& text, int x, int y) {
  if (!(StyleOf(hwnd) & LBS_USETABSTOPS)) {
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
    return;
  }
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  // Measured from the start of the text, not from the window, so the stops line up in every row.
  int at = 0;
  size_t from = 0;
  for (;;) {
    size_t tab = text.find('\t', from);
    size_t to = tab == std::string::npos ? text.size() : tab;
    SIZE size{0, 0};
    // Two tabs in a row, or a tab at either end, leave an empty run: nothing is drawn and size
    // stays 0, but the tab still advances.
    if (to > from) {
      TextOutA(dc, x + at, y, text.data() + from, static_cast<int>(to - from));
      GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(to - from), &size);
    }
    at += size.cx;
    if (tab == std::string::npos) return;
    at = nextTabStop(s, at, m.tmAveCharWidth);
    from = tab + 1;
  }
}

void drawTextItem(HDC dc, HWND hwnd, const State& s, int index, const RECT& r, bool focus) {
  const Item& item = s.items[static_cast<size_t>(index)];
  // A disabled list keeps its selection but does not show it highlighted.
  bool enabled = IsWindowEnabled(hwnd) != FALSE, lit = item.selected && enabled;
  FillRect(dc, &r, GetSysColorBrush(lit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The last row may be only partly in view, so its text is cut at the item area.
  RECT clip = intersect(r, ItemArea(hwnd));
  SelectClipRgn(dc, 0);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  drawTabbedText(dc, hwnd, s, item.text, r.left + kTextMargin, r.top);
  SelectClipRgn(dc, 0);
  if (focus) DrawFocusRect(dc, &r);
}

UINT stateOf(HWND hwnd, const State& s, int index, bool focus) {
  UINT state = s.items[static_cast<size_t>(index)].selected ? ODS_SELECTED : 0;
  if (focus) state |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
  return state;
}

// The structure lives on this stack frame; SendMessage returns only after the owner has handled
// it, so the pointer stays valid for the call.
void sendDrawItem(HDC dc, HWND hwnd, const State& s, int index, UINT action, bool focus) {
  DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index), action,
                     stateOf(hwnd, s, index, focus), hwnd, dc, ItemRect(hwnd, s, index),
                     s.items[static_cast<size_t>(index)].data};
  if (s.owner) SendMessage(s.owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

bool inView(HWND hwnd, const State& s, int index) { return index >= s.top && index <= LastInView(hwnd, s); }

void drawFrame(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  else if (StyleOf(hwnd) & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
}

}  // namespace

int LastInView(HWND hwnd, const State& s) {
  RECT area = ItemArea(hwnd);
  // Rounds up to count a partly visible row: an area of 50 with rows of 16 gives 4, where PageSize
  // gives 3. An empty list with top 0 yields -1, so loops up to the result do nothing.
  int rows = s.itemHeight > 0 ? (area.bottom - area.top + s.itemHeight - 1) / s.itemHeight : 0;
  return std::min(count(s), s.top + rows) - 1;
}

RECT ItemArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  int in = frameOf(hwnd);
  // A window smaller than its frame gives an empty area, never an inverted one.
  return RECT{r.left + in, r.top + in, std::max(r.right - in, r.left + in), std::max(r.bottom - in, r.top + in)};
}

int PageSize(HWND hwnd, const State& s) {
  RECT area = ItemArea(hwnd);
  // At least 1, so that paging still moves in a list lower than one row.
  return std::max(1, s.itemHeight > 0 ? static_cast<int>(area.bottom - area.top) / s.itemHeight : 1);
}

RECT ItemRect(HWND hwnd, const State& s, int index) {
  RECT area = ItemArea(hwnd);
  int top = area.top + (index - s.top) * s.itemHeight;
  return RECT{area.left, top, area.right, top + s.itemHeight};
}

int ItemFromPoint(HWND hwnd, const State& s, POINT at, bool* outside) {
  RECT area = ItemArea(hwnd);
  *outside = !PtInRect(&area, at);
  if (s.items.empty() || s.itemHeight <= 0) {
    *outside = true;
    return -1;
  }
  int offset = static_cast<int>(at.y - area.top);
  // Division rounds toward zero, so -5 / 16 would look like row 0; points above the area get row
  // -1 instead. With top 5 that gives item 4, which lets a drag above the list scroll up.
  int row = offset < 0 ? -1 : offset / s.itemHeight;
  int index = std::max(s.top + row, 0);
  if (row < 0) *outside = true;
  if (index >= count(s)) {
    index = count(s) - 1;
    *outside = true;
  }
  return index;
}

void Paint(HWND hwnd, State& s) {

  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
  RECT client, area = ItemArea(hwnd);
  GetClientRect(hwnd, &client);
  int last = LastInView(hwnd, s);
  RECT below = area;
  // The row after the last one marks where the blank part starts. In an empty list that is the top
  // of the area, so all of it is filled; a cut-off last row leaves nothing to fill.
  below.top = std::min(area.bottom, ItemRect(hwnd, s, last + 1).top);
  FillRect(dc, &below, GetSysColorBrush(COLOR_WINDOW));
  for (int i = s.top; i <= last; ++i) {
    RECT r = ItemRect(hwnd, s, i);
    if (empty(intersect(r, ps.rcPaint))) continue;
    bool focus = s.focused && i == s.caret;
    if (ownerDrawn(hwnd)) {
      IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
      sendDrawItem(dc, hwnd, s, i, ODA_DRAWENTIRE, focus);
      // Drops the clipping after each item, so that what the owner did to it does not carry over
      // to the next.
      SelectClipRgn(dc, 0);
    } else {
      drawTextItem(dc, hwnd, s, i, r, focus);
    }
  }
  // Comes last because the background of a cut-off bottom row is filled before its clip is set and
  // can run over the frame.
  drawFrame(hwnd, dc);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

void RedrawItem(HWND hwnd, State& s, int index, UINT action, bool focus) {
  if (!inView(hwnd, s, index)) return;
  if (!ownerDrawn(hwnd)) {
    RECT r = ItemRect(hwnd, s, index);
    InvalidateRect(hwnd, &r, TRUE);
    return;
  }
  // A hidden list needs no drawing now.
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
  RECT area = ItemArea(hwnd);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  sendDrawItem(dc, hwnd, s, index, action, focus);
  SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

void UpdateScrollBar(HWND hwnd, State& s) {
  if (!s.wantsBar) return;
  int page = PageSize(hwnd, s);
  // The range is inclusive: 20 items with a page of 5 give 0 to 19, and the page limits the thumb
  // to 15, the same highest top that SetTop allows.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(count(s) - 1, 0),
                  static_cast<UINT>(page), s.top, 0};
  SetScrollInfo(hwnd, SB_VERT, &info, FALSE);
  ShowScrollBar(hwnd, SB_VERT, count(s) > page);
  // The bar is drawn by the next paint, which one invalid row brings about: a long run of
  // additions draws it once, not once per item.
  if (count(s) > page && IsWindowVisible(hwnd)) {
    RECT row = ItemRect(hwnd, s, s.top + page - 1);
    InvalidateRect(hwnd, &row, FALSE);
  }
}

// Callers may pass any value: it is clamped so that the last page stays full, and an unchanged top
// costs no repaint.
void SetTop(HWND hwnd, State& s, int top) {
  int highest = std::max(count(s) - PageSize(hwnd, s), 0);
  top = std::min(std::max(top, 0), highest);
  if (top == s.top) return;
  s.top = top;
  if (s.wantsBar) SetScrollPos(hwnd, SB_VERT, top, IsWindowVisible(hwnd));
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls no further than needed: with top 0 and a page of 5, item 7 gives top 3 and becomes the
// last whole row.
void EnsureVisible(HWND hwnd, State& s, int index) {
  int page = PageSize(hwnd, s);
  if (index < s.top) SetTop(hwnd, s, index);
  else if (index >= s.top + page) SetTop(hwnd, s, index - page + 1);
}

void VScroll(HWND hwnd, State& s, WORD code) {
  int page = PageSize(hwnd, s);
  switch (code) {
    case SB_LINEUP: SetTop(hwnd, s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, s, s.top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, s, s.top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, s, s.top + page); break;
    case SB_TOP: SetTop(hwnd, s, 0); break;
    // One past the last item, which SetTop clamps to the last full page.
    case SB_BOTTOM: SetTop(hwnd, s, count(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message carries 16 bits; the bar keeps the whole position.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(hwnd, SB_VERT, &info)) SetTop(hwnd, s, info.nTrackPos);
      break;
    }
    default: break;
  }
}

void MeasureItems(HWND hwnd, State& s) {
  RECT area = ItemArea(hwnd);
  // The current height is offered as the default, so an owner that leaves the field alone keeps
  // it. The answer is held to 1..255, since a height of 0 would leave no rows to count.
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0,
                        static_cast<UINT>(area.right - area.left), static_cast<UINT>(s.itemHeight), 0};
  if (s.owner) SendMessage(s.owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  s.itemHeight = std::max(1, std::min(static_cast<int>(mis.itemHeight), 255));
}

void FitIntegralHeight(HWND hwnd, State& s) {
  RECT r;
  GetWindowRect(hwnd, &r);
  s.fittedHeight = r.bottom - r.top;
  if ((StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) || s.itemHeight <= 0) return;
  int frame = 2 * frameOf(hwnd);
  // Works from the height asked for, not the current one, so repeated fitting does not shrink the
  // list step by step. Asked for 100 with a one-pixel frame and rows of 16, it takes 6 rows and
  // becomes 98. If not even one row fits, the height asked for stands.
  int rows = std::max((s.madeHeight - frame) / s.itemHeight, 1);
  int height = std::min(rows * s.itemHeight + frame, s.madeHeight);
  if (s.fittedHeight == height) return;
  s.fittedHeight = height;
  // SetWindowPos sends its size messages before it returns; the flag marks them as the list's own
  // doing.
  s.fitting = true;
  SetWindowPos(hwnd, 0, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s.fitting = false;
}

int TextItemHeight(HWND, const State& s) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, fontOf(s));
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  // The font must be out of the DC before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max(1, static_cast<int>(m.tmHeight));
}

}  // namespace list_box
}  // namespace platform
