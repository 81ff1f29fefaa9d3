/*
 * Draws a window's caption and frame, tells which part of them lies under a point, and turns
 * clicks on the caption into WM_SYSCOMMAND. Painting and hit testing take their rectangles from
 * the same two functions, bandOf and buttonRect, so a button is hit exactly where it is drawn. The
 * shared Captions record holds which windows have an active caption and which button is pressed.
 * CaptionMouse fills in the press on button down and settles it on button up; CaptionGone removes
 * a window from the record.
 */
#include "platform/user/non_client.h"

#include <set>
#include <string>

#include "platform/user/input.h"
#include "platform/user/menu_loop.h"
#include "platform/user/sys_color.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"

namespace {

// One record serves all windows: many captions may be marked active, but just one button press is
// remembered at a time.
struct Captions {
  std::set<HWND> active;
  HWND pressedWindow = 0;  // the caption button the left button went down on
  int pressed = 0;
};

Captions& captions() {
  // Allocated once and not freed, so it stays usable while other static objects are destroyed at
  // exit.
  static auto* c = new Captions;
  return *c;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

SIZE sizeOf(HWND hwnd) {
  RECT r{0, 0, 0, 0};
  GetWindowRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The band under the top frame, the frame's width in from each side.
RECT bandOf(HWND hwnd) {
  int frame = platform::FrameWidth(hwnd);
  SIZE size = sizeOf(hwnd);
  return RECT{frame, frame, size.cx - frame, frame + platform::CaptionHeight(hwnd)};
}

bool hasButton(HWND hwnd, int part) {
  DWORD style = styleOf(hwnd);
  // Without a caption or WS_SYSMENU there are no buttons at all, whatever the box styles say.
  if (!platform::CaptionHeight(hwnd) || !(style & WS_SYSMENU)) return false;
  // Either box brings both buttons, the missing one's glyph greyed, as the system draws them.
  return part == HTCLOSE || ((part == HTMINBUTTON || part == HTMAXBUTTON) && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)));
}

// Buttons stand two pixels in from the band's right and centred on it, close apart from the pair.
RECT buttonRect(HWND hwnd, int part) {
  RECT band = bandOf(hwnd);
  int w = GetSystemMetrics(SM_CXSIZE), h = GetSystemMetrics(SM_CYSIZE);
  int top = band.top + (band.bottom - band.top - h) / 2;
  int right = band.right - 2;
  // With the band's right at 200 and buttons 18 wide, close spans 180 to 198, maximise 160 to 178
  // and minimise 142 to 160.
  if (part != HTCLOSE) right -= w + 2;
  if (part == HTMINBUTTON) right -= w;
  return RECT{right - w, top, right, top + h};
}

void fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void outline(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawGlyph(HDC dc, RECT r, int part, bool maximised, COLORREF ink) {
  int x = r.left, y = r.top;
  if (part == HTCLOSE) {  // a cross of two-pixel strokes
    // Each row holds one piece of both strokes; they start 6 pixels apart and cross at k = 3,
    // where both cover x + 7 to x + 9.
    for (int k = 0; k < 7; ++k) {
      fill(dc, RECT{x + 4 + k, y + 3 + k, x + 6 + k, y + 4 + k}, ink);
      fill(dc, RECT{x + 10 - k, y + 3 + k, x + 12 - k, y + 4 + k}, ink);
    }
  } else if (part == HTMINBUTTON) {  // a bar along the bottom
    fill(dc, RECT{x + 4, y + 9, x + 10, y + 11}, ink);
  } else if (!maximised) {  // a window with its thick top
    fill(dc, RECT{x + 3, y + 2, x + 12, y + 4}, ink);
    outline(dc, RECT{x + 3, y + 2, x + 12, y + 11}, ink);
  } else {  // two windows, one behind the other
    // The rear window is drawn first, so the face colour filling the front one hides the overlap.
    for (RECT box : {RECT{x + 5, y + 1, x + 13, y + 8}, RECT{x + 2, y + 4, x + 10, y + 11}}) {
      fill(dc, box, GetSysColor(COLOR_3DFACE));
      fill(dc, RECT{box.left, box.top, box.right, box.top + 2}, ink);
      outline(dc, box, ink);
    }
  }
}

void drawButton(HDC dc, HWND hwnd, int part) {
  if (!hasButton(hwnd, part)) return;
  RECT r = buttonRect(hwnd, part);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  DWORD style = styleOf(hwnd);
  // A button is greyed under the same style test that makes sysCommandOf return 0 for it.
  bool available = part == HTCLOSE || (part == HTMINBUTTON && (style & WS_MINIMIZEBOX)) ||
                   (part == HTMAXBUTTON && (style & WS_MAXIMIZEBOX));
  drawGlyph(dc, r, part, IsZoomed(hwnd) != FALSE, GetSysColor(available ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

// The text runs from the band's left to the first button, cut to what fits.
void drawCaption(HDC dc, HWND hwnd, bool active) {
  RECT band = bandOf(hwnd);
  fill(dc, band, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  for (int part : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) drawButton(dc, hwnd, part);
  char buffer[512];
  // GetWindowText runs while the arguments are evaluated, so the buffer is filled before the
  // constructor copies from it.
  std::string text(buffer, static_cast<size_t>(GetWindowText(hwnd, buffer, sizeof buffer)));
  int left = band.left + 4;
  int right = hasButton(hwnd, HTMINBUTTON) ? buttonRect(hwnd, HTMINBUTTON).left
              : hasButton(hwnd, HTCLOSE)   ? buttonRect(hwnd, HTCLOSE).left
                                           : band.right;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE extent{0, 0};
  // Drops one character at a time from the end until the text stops at least 2 pixels short of the
  // limit. The font is selected beforehand, so the measured width is the drawn width.
  while (!text.empty() &&
         (GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent), left + extent.cx > right - 2))
    text.pop_back();
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  TextOutA(dc, left, band.top + (band.bottom - band.top - m.tmHeight) / 2, text.data(), static_cast<int>(text.size()));
  SelectObject(dc, old);
}

// A sizing frame is a raised edge with the border colour inside it; a caption alone has a line.
void drawFrame(HDC dc, HWND hwnd, bool active) {
  int frame = platform::FrameWidth(hwnd);
  SIZE size = sizeOf(hwnd);
  RECT r{0, 0, size.cx, size.cy};
  if (!(styleOf(hwnd) & WS_THICKFRAME)) {
    outline(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    return;
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  COLORREF border = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
  // The raised edge takes the outer two pixels, so the rings start at 2: a frame of 4 gets rings 2
  // and 3.
  for (int ring = 2; ring < frame; ++ring) outline(dc, RECT{ring, ring, size.cx - ring, size.cy - ring}, border);
}

// Gives the command a click on the part stands for, or 0 when the window's style does not allow
// it; CaptionMouse sends nothing for 0.
int sysCommandOf(HWND hwnd, int part) {
  if (part == HTCLOSE) return SC_CLOSE;
  DWORD style = styleOf(hwnd);
  if (part == HTMINBUTTON && (style & WS_MINIMIZEBOX)) return IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE;
  if (part == HTMAXBUTTON && (style & WS_MAXIMIZEBOX)) return IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
  return 0;
}

}  // namespace

namespace platform {

void PaintChildFrame(HWND hwnd) {
  if (!FrameWidth(hwnd) && !CaptionHeight(hwnd)) return;
  // The window DC has its origin at the window's top left corner, the same origin bandOf and
  // buttonRect count from.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  bool active = CaptionIsActive(hwnd);
  drawFrame(dc, hwnd, active);
  if (CaptionHeight(hwnd)) drawCaption(dc, hwnd, active);
  ReleaseDC(hwnd, dc);
}

void SetCaptionActive(HWND hwnd, bool active) {
  // An unchanged state returns here, which spares a repaint.
  if (active == CaptionIsActive(hwnd)) return;
  if (active) captions().active.insert(hwnd);
  else captions().active.erase(hwnd);
  PaintChildFrame(hwnd);
}

bool CaptionIsActive(HWND hwnd) { return captions().active.count(hwnd) != 0; }

bool CaptionPartRect(HWND hwnd, int part, RECT* rect) {
  if (!rect || !CaptionHeight(hwnd)) return false;
  if (part == HTCAPTION) {
    *rect = bandOf(hwnd);
    return true;
  }
  if (!hasButton(hwnd, part)) return false;
  *rect = buttonRect(hwnd, part);
  return true;
}

int NonClientHitTest(HWND hwnd, POINT screen) {
  if (!FrameWidth(hwnd) && !CaptionHeight(hwnd)) return HTCLIENT;
  RECT whole, client;
  POINT origin{0, 0};
  if (!GetWindowRect(hwnd, &whole) || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
    return HTCLIENT;
  POINT at{screen.x - whole.left, screen.y - whole.top};
  // The client area and the window bars right of it and below it.
  int frame = FrameWidth(hwnd);
  // This runs from the client area's origin to the inside of the right and bottom frame, so it
  // takes in the scroll bars, which the client rectangle leaves out.
  RECT inner{origin.x - whole.left, origin.y - whole.top, whole.right - whole.left - frame,
             whole.bottom - whole.top - frame};
  if (PtInRect(&inner, at)) return HTCLIENT;
  // The buttons lie inside the caption band, so they have to be tried before it.
  for (int part : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
    RECT r;
    if (CaptionPartRect(hwnd, part, &r) && PtInRect(&r, at)) return part;
  }
  RECT band;
  if (CaptionPartRect(hwnd, HTCAPTION, &band) && PtInRect(&band, at)) return HTCAPTION;
  // What remains is taken as frame without a further test, so the point must belong to the window.
  return HTBORDER;
}

void CaptionMouse(HWND hwnd, UINT message, int hit) {
  Captions& c = captions();
  bool button = hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE;
  // A double click on the caption maximises or restores, as the maximise button would.
  if (message == WM_NCLBUTTONDBLCLK && hit == HTCAPTION) {
    // A window without WS_MAXIMIZEBOX yields 0 here, and the double click does nothing.
    if (int command = sysCommandOf(hwnd, HTMAXBUTTON)) SendMessage(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    return;
  }
  // A double click on a button counts as a fresh press, so quick clicks each give a command. A
  // press elsewhere forgets the earlier one.
  if (message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK) {
    c.pressedWindow = button ? hwnd : 0;
    c.pressed = button ? hit : 0;
    return;
  }
  if (message != WM_NCLBUTTONUP) return;
  // Letting go over another button, or another window, cancels the click.
  bool same = c.pressedWindow == hwnd && c.pressed == hit;
  // The press is cleared before the command is sent, because handling it may destroy the window or
  // bring in more mouse messages.
  c.pressedWindow = 0;
  c.pressed = 0;
  int command = same && button ? sysCommandOf(hwnd, hit) : 0;
  if (command) SendMessage(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

// Without this, a later window given the same handle value would start out active or with a press
// pending. The leftover button code does no harm, as a match needs the window too.
void CaptionGone(HWND hwnd) {
  captions().active.erase(hwnd);
  if (captions().pressedWindow == hwnd) captions().pressedWindow = 0;
}

}  // namespace platform
