/*
 * Keeps range, page, position and disabled arrows for the scroll bars of each window, paints the
 * bars and turns left-button input into scroll messages. Painting, hit testing and dragging all go
 * through layout, so the mouse finds the parts where they are drawn. mouse passes input to press,
 * drag and release, and the single tracking record carries a press over to the moves that follow.
 * Input changes only the track position: the position itself changes when a handler calls
 * SetScrollInfo or SetScrollPos. DropScrollBars discards a window's records.
 */
#include "platform/user/scroll_bar.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/kernel/last_error.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"

namespace {

// pos is the settled position and track the one a drag has reached. These defaults serve window
// bars; WM_CREATE gives a control an empty range instead.
struct Bar {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, track = 0;
  UINT disabled = 0;  // ESB_DISABLE_LTUP and ESB_DISABLE_RTDN bits
};

// A window uses either horz and vert or ctl, as barOf refuses the other kind.
struct Bars {
  Bar horz, vert, ctl;
};

std::map<HWND, Bars>& bars() {
  // Map entries stay in place when others are added, so a Bar pointer holds until DropScrollBars
  // erases its window. A handler run by notify might cause that, so the callers finish with the
  // pointer before they send.
  static auto* m = new std::map<HWND, Bars>;
  return *m;
}

bool isControl(HWND hwnd) {
  char name[16] = {};
  return GetClassName(hwnd, name, sizeof name) > 0 && std::string(name) == kScrollBarClassName;
}

// Finds the bar's record, creating it with defaults on first use. On a bad window or bar it sets
// the last error and returns null, which every caller has to check.
Bar* barOf(HWND hwnd, int which) {
  // SB_CTL fits only a SCROLLBAR control and the other two only other windows; SB_BOTH is refused,
  // since it names no single bar.
  if (!IsWindow(hwnd) || which < SB_HORZ || which > SB_CTL || (which == SB_CTL) != isControl(hwnd)) {
    SetLastError(IsWindow(hwnd) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Bars& b = bars()[hwnd];
  if (which == SB_CTL) return &b.ctl;
  return which == SB_HORZ ? &b.horz : &b.vert;
}

bool vertical(HWND hwnd, int which) {
  return which == SB_VERT || (which == SB_CTL && (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT));
}

// The highest position still shows a full page: 0 to 100 with page 10 ends at 91. Page 0 counts as
// 1 and ends at 100, and a page larger than the range gives min.
int lastPos(const Bar& b) { return std::max(b.min, b.max - std::max(static_cast<int>(b.page), 1) + 1); }

int clampPos(const Bar& b, int pos) { return std::min(std::max(pos, b.min), lastPos(b)); }

// The strip the bar takes: outside the client area for a window bar, the whole control else.
bool stripOf(HWND hwnd, int which, RECT* strip) {
  RECT c;
  GetClientRect(hwnd, &c);
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  int thick = GetSystemMetrics(SM_CXVSCROLL);
  if (which == SB_CTL) *strip = c;
  else if (which == SB_VERT && (style & WS_VSCROLL)) *strip = RECT{c.right, 0, c.right + thick, c.bottom};
  else if (which == SB_HORZ && (style & WS_HSCROLL)) *strip = RECT{0, c.bottom, c.right, c.bottom + thick};
  else return false;
  return true;
}

// Lengths along the bar: the arrows, the track between them and the thumb on it.
void layout(const Bar& b, const RECT& strip, bool vert, platform::ScrollBarParts* p) {
  int from = vert ? strip.top : strip.left, to = vert ? strip.bottom : strip.right;
  // In a short bar the arrows share the length: 20 pixels give two arrows of 10 and no track.
  int arrow = std::min(GetSystemMetrics(SM_CYVSCROLL), (to - from) / 2);
  int trackFrom = from + arrow, trackLen = std::max(to - arrow - trackFrom, 0);
  // Computed in 64 bits, because max - min + 1 can overflow an int.
  int64_t range = static_cast<int64_t>(b.max) - b.min + 1;
  // The thumb's share of the track is the page's share of the range, but at least 8 pixels: a
  // track of 168 with page 10 in 0 to 100 gives 1680 / 101 = 16.
  int thumbLen = b.page ? static_cast<int>(std::max<int64_t>(8, trackLen * static_cast<int64_t>(b.page) / std::max<int64_t>(range, 1)))
                        : GetSystemMetrics(SM_CYVTHUMB);
  int64_t span = static_cast<int64_t>(lastPos(b)) - b.min;
  // There is no thumb when it does not fit, when there is nowhere to scroll, or when both arrows
  // are disabled. The span test also keeps the next line from dividing by zero.
  bool thumbShown = thumbLen <= trackLen && span > 0 && b.disabled != ESB_DISABLE_BOTH;
  // With that thumb of 16, 152 pixels are free for 91 steps, so position 45 puts it 75 pixels into
  // the track.
  int at = thumbShown ? trackFrom + static_cast<int>((static_cast<int64_t>(b.pos) - b.min) * (trackLen - thumbLen) / span) : 0;
  auto along = [&](int a, int z) {
    return vert ? RECT{strip.left, a, strip.right, z} : RECT{a, strip.top, z, strip.bottom};
  };
  p->bar = strip;
  p->lessArrow = along(from, from + arrow);
  p->moreArrow = along(to - arrow, to);
  p->thumb = thumbShown ? along(at, at + thumbLen) : RECT{0, 0, 0, 0};
}

void drawArrow(HDC dc, RECT r, bool vert, bool less, bool enabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; ++i)  // a small triangle pointing the bar's way
    for (int j = -i; j <= i; ++j) {
      // Row i is 2i + 1 pixels wide. For the less arrow the tip lies at -2 and the base at 1; the
      // other arrow mirrors this.
      int along = less ? i - 2 : 2 - i;
      if (vert) SetPixel(dc, cx + j, cy + along, ink);
      else SetPixel(dc, cx + along, cy + j, ink);
    }
}

void drawBar(HWND hwnd, HDC dc, int which) {
  RECT strip;
  Bar* b = barOf(hwnd, which);
  if (!b || !stripOf(hwnd, which, &strip)) return;
  platform::ScrollBarParts p;
  bool vert = vertical(hwnd, which);
  layout(*b, strip, vert, &p);
  FillRect(dc, &strip, GetSysColorBrush(COLOR_SCROLLBAR));
  drawArrow(dc, p.lessArrow, vert, true, !(b->disabled & ESB_DISABLE_LTUP));
  drawArrow(dc, p.moreArrow, vert, false, !(b->disabled & ESB_DISABLE_RTDN));
  // layout gives an empty rectangle when no thumb is to be shown.
  if (p.thumb.right > p.thumb.left) {
    RECT t = p.thumb;
    FillRect(dc, &t, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

void redrawBar(HWND hwnd, int which) {
  // A control repaints through WM_PAINT. A window bar lies outside the client area, so it is drawn
  // at once, through a DC that has to reach past that area.
  if (which == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  HDC dc = GetDC(hwnd);
  drawBar(hwnd, dc, which);
  ReleaseDC(hwnd, dc);
}

enum class Part { None, Less, More, PageLess, PageMore, Thumb };

// The one bar the left button holds, if any.
struct Tracking {
  HWND hwnd = 0;
  int which = 0;
  Part part = Part::None;
  // A drag is measured from the press, not from the last move, so rounding does not add up.
  POINT start{0, 0};
  int startPos = 0;
};
Tracking tracking;

void notify(HWND hwnd, int which, WORD code, int pos) {
  UINT message = vertical(hwnd, which) ? WM_VSCROLL : WM_HSCROLL;
  // Position 70000 arrives as 4464; a handler that needs all of it can ask GetScrollInfo for
  // SIF_TRACKPOS.
  WPARAM wParam = MAKEWPARAM(code, pos & 0xFFFF);
  // A control reports to its parent and names itself in lParam; a window bar reports to its own
  // window with lParam 0.
  if (which == SB_CTL) SendMessage(GetParent(hwnd), message, wParam, static_cast<LPARAM>(hwnd));
  else SendMessage(hwnd, message, wParam, 0);
}

Part partAt(const platform::ScrollBarParts& p, POINT at, bool vert) {
  if (PtInRect(&p.lessArrow, at)) return Part::Less;
  if (PtInRect(&p.moreArrow, at)) return Part::More;
  if (PtInRect(&p.thumb, at)) return Part::Thumb;
  bool before = vert ? at.y < p.thumb.top : at.x < p.thumb.left;
  return before ? Part::PageLess : Part::PageMore;
}

// Returns false when the bar is absent or the point misses it, so that mouse can try the next bar.
bool press(HWND hwnd, int which, POINT at) {
  RECT strip;
  Bar* b = barOf(hwnd, which);
  if (!b || !stripOf(hwnd, which, &strip) || !PtInRect(&strip, at)) return false;
  platform::ScrollBarParts p;
  bool vert = vertical(hwnd, which);
  layout(*b, strip, vert, &p);
  Part part = partAt(p, at, vert);
  // A press on a disabled side is taken, yet starts no tracking and sends nothing.
  if ((part == Part::Less || part == Part::PageLess) && (b->disabled & ESB_DISABLE_LTUP)) return true;
  if ((part == Part::More || part == Part::PageMore) && (b->disabled & ESB_DISABLE_RTDN)) return true;
  // Tracking and capture are set before any message goes out, since the handler may run other
  // code. The capture brings in moves and the release even when the pointer has left the window.
  tracking = Tracking{hwnd, which, part, at, b->pos};
  SetCapture(hwnd);
  // A thumb let go without a move then reports the position it had.
  b->track = b->pos;
  if (part == Part::Less) notify(hwnd, which, SB_LINEUP, 0);
  else if (part == Part::More) notify(hwnd, which, SB_LINEDOWN, 0);
  else if (part == Part::PageLess) notify(hwnd, which, SB_PAGEUP, 0);
  else if (part == Part::PageMore) notify(hwnd, which, SB_PAGEDOWN, 0);
  return true;
}

// The thumb follows the pointer from where the press took it, in whole positions.
void drag(HWND hwnd, POINT at) {
  Bar* b = barOf(hwnd, tracking.which);
  platform::ScrollBarParts p;
  RECT strip;
  if (!b || !stripOf(hwnd, tracking.which, &strip)) return;
  bool vert = vertical(hwnd, tracking.which);
  layout(*b, strip, vert, &p);
  // The free length is the track less the thumb. With 152 free and 91 steps, a move of 38 pixels
  // is 38 * 91 / 152 = 22 positions.
  int free = vert ? (p.moreArrow.top - p.lessArrow.bottom) - (p.thumb.bottom - p.thumb.top)
                  : (p.moreArrow.left - p.lessArrow.right) - (p.thumb.right - p.thumb.left);
  int delta = vert ? at.y - tracking.start.y : at.x - tracking.start.x;
  int64_t span = static_cast<int64_t>(lastPos(*b)) - b->min;
  int64_t moved = free > 0 ? delta * span / free : 0;
  // The sum is brought into int range before the cast, then into the bar's range. pos stays as it
  // is until the handler sets it.
  b->track = clampPos(*b, static_cast<int>(std::max<int64_t>(std::min<int64_t>(tracking.startPos + moved, INT32_MAX), INT32_MIN)));
  notify(hwnd, tracking.which, SB_THUMBTRACK, b->track);
}

void release(HWND hwnd) {
  // Works from a copy, so tracking is already clear when the handlers run and may start anew.
  Tracking was = tracking;
  tracking = Tracking{};
  ReleaseCapture();
  Bar* b = barOf(hwnd, was.which);
  if (was.part == Part::Thumb && b) notify(hwnd, was.which, SB_THUMBPOSITION, b->track);
  notify(hwnd, was.which, SB_ENDSCROLL, 0);
}

bool mouse(HWND hwnd, UINT message, POINT at, bool control) {
  // A double click counts as another press, so quick clicks on an arrow each scroll. The vertical
  // bar is tried before the horizontal one.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
    return control ? press(hwnd, SB_CTL, at) : (press(hwnd, SB_VERT, at) || press(hwnd, SB_HORZ, at));
  // Moves and releases matter only to the window whose bar holds the button.
  if (tracking.hwnd != hwnd || !tracking.hwnd) return false;
  if (message == WM_MOUSEMOVE && tracking.part == Part::Thumb) drag(hwnd, at);
  if (message == WM_LBUTTONUP) release(hwnd);
  return message == WM_MOUSEMOVE || message == WM_LBUTTONUP;
}

POINT pointOf(LPARAM lParam) {
  // The halves are read as signed, because a captured pointer can go left of or above the window:
  // 0xFFFB means -5.
  return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

}  // namespace

int SetScrollInfo(HWND hwnd, int which, const SCROLLINFO* info, BOOL redraw) {
  Bar* b = barOf(hwnd, which);
  if (!b || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    b->min = info->nMin;
    // A maximum below the minimum is raised to it, so the range is never inverted.
    b->max = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) b->page = info->nPage;
  if (info->fMask & SIF_POS) b->pos = info->nPos;
  // Clamped after range and page are in, even if no position was given: at position 91 in 0 to
  // 100, a page of 30 pulls it back to 71.
  b->pos = clampPos(*b, b->pos);
  if (redraw) redrawBar(hwnd, which);
  return b->pos;
}

BOOL GetScrollInfo(HWND hwnd, int which, SCROLLINFO* info) {
  Bar* b = barOf(hwnd, which);
  // At least one known bit has to be asked for; fields not asked for are left alone.
  if (!b || !info || !(info->fMask & SIF_ALL)) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->min;
    info->nMax = b->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->page;
  if (info->fMask & SIF_POS) info->nPos = b->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->track;
  return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int which, int min, int max, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
  // Checked here because SetScrollInfo returns 0 both on failure and for position 0.
  if (!barOf(hwnd, which)) return FALSE;
  SetScrollInfo(hwnd, which, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int which, int* min, int* max) {
  Bar* b = barOf(hwnd, which);
  if (!b || !min || !max) return FALSE;
  *min = b->min;
  *max = b->max;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int which, int pos, BOOL redraw) {
  Bar* b = barOf(hwnd, which);
  if (!b) return 0;
  // Copied first, as the record is overwritten by the call below.
  int previous = b->pos;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, which, &info, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int which) {
  Bar* b = barOf(hwnd, which);
  return b ? b->pos : 0;
}

BOOL ShowScrollBar(HWND hwnd, int which, BOOL show) {
  if (!IsWindow(hwnd) || which < SB_HORZ || which > SB_BOTH) {
    SetLastError(IsWindow(hwnd) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (which == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD flags = which == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  DWORD now = show ? (style | flags) : (style & ~flags);
  // If the style already agrees, there is no resize and no repaint.
  if (now == style) return TRUE;
  // The style comes first, because DrawWindowScrollBars reads it to decide which bars to draw.
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(now));
  platform::ClientAreaChanged(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  platform::DrawWindowScrollBars(hwnd);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT which, UINT arrows) {
  if (!IsWindow(hwnd) || which > SB_BOTH || arrows > ESB_DISABLE_BOTH) {
    SetLastError(IsWindow(hwnd) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (int each : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH skips only the control; any other value skips all but the bar it names.
    if (which != SB_BOTH ? static_cast<int>(which) != each : each == SB_CTL) continue;
    Bar* b = barOf(hwnd, each);
    if (!b) return FALSE;
    // The new bits replace the old ones, so ESB_ENABLE_BOTH, being 0, enables both arrows.
    b->disabled = arrows;
    redrawBar(hwnd, each);
  }
  return TRUE;
}

namespace platform {

bool GetScrollBarParts(HWND hwnd, int which, ScrollBarParts* parts) {
  RECT strip;
  Bar* b = barOf(hwnd, which);
  if (!b || !parts || !stripOf(hwnd, which, &strip)) return false;
  layout(*b, strip, vertical(hwnd, which), parts);
  // The layout is the client's (its mouse input comes so); the parts are told in the window's.
  RECT whole{0, 0, 0, 0};
  POINT origin{0, 0};
  GetWindowRect(hwnd, &whole);
  ClientToScreen(hwnd, &origin);
  const int dx = origin.x - whole.left, dy = origin.y - whole.top;
  // A missing thumb stays an empty rectangle at zero instead of being shifted.
  for (RECT* r : {&parts->bar, &parts->lessArrow, &parts->moreArrow, &parts->thumb})
    if (r->right > r->left) *r = RECT{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
  return true;
}

void DrawWindowScrollBars(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (WS_HSCROLL | WS_VSCROLL)) || isControl(hwnd)) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  // Both calls are made regardless, as stripOf turns away a bar whose style is not set.
  drawBar(hwnd, dc, SB_HORZ);
  drawBar(hwnd, dc, SB_VERT);
  // With both bars shown, the square where they would meet belongs to neither and is filled here.
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    RECT c, corner;
    GetClientRect(hwnd, &c);
    int thick = GetSystemMetrics(SM_CXVSCROLL);
    FillRect(dc, &(corner = RECT{c.right, c.bottom, c.right + thick, c.bottom + thick}), GetSysColorBrush(COLOR_3DFACE));
  }
  ReleaseDC(hwnd, dc);
}

bool WindowScrollBarMouse(HWND hwnd, UINT message, POINT client) { return mouse(hwnd, message, client, false); }

// Clears the tracking too, so a later window with the same handle value inherits neither settings
// nor a held button.
void DropScrollBars(HWND hwnd) {
  bars().erase(hwnd);
  if (tracking.hwnd == hwnd) tracking = Tracking{};
}

}  // namespace platform

void RegisterScrollBarControlClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{0, ScrollBarControlProc, 0, 0, 0, kScrollBarClassName};
  RegisterClass(&wc);
}

LRESULT ScrollBarControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The range 0 to 0 leaves nowhere to scroll, so no thumb appears until a range is set.
      bars()[hwnd].ctl = Bar{0, 0, 0, 0, 0, 0};
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      drawBar(hwnd, dc, SB_CTL);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (mouse(hwnd, message, pointOf(lParam), true)) return 0;
      break;
    case WM_ENABLE:
      // This overwrites whatever EnableScrollBar set for the control's arrows.
      bars()[hwnd].ctl.disabled = wParam ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
