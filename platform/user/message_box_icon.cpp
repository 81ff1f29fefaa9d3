/*
 * Paints one of four message box marks in a window, picking it from the window's own text each
 * time it paints. MessageBoxIconName turns a box's style into that text; paint reads the text back
 * and calls the matching drawing function, so no other state is held per window. Shapes are given
 * as points and bars on a small grid that Square maps to pixels. RegisterMessageBoxIconClass has
 * to run before a window of the class can be created.
 */
#include "platform/user/message_box_icon.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/user/message_box.h"
#include "platform/user/sys_color.h"

namespace {

// Places on a 32 by 32 grid, scaled to the square the mark is drawn in.
struct Square {
  int left, top, size;
  // Integer division rounds down: with size 48, grid 9 lands 13 pixels in (432 / 32 = 13.5).
  POINT at(int x, int y) const { return POINT{left + x * size / 32, top + y * size / 32}; }
};

void fillPolygon(HDC dc, const std::vector<POINT>& points, COLORREF fill, COLORREF edge) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, points.data(), static_cast<int>(points.size()));
  // The old objects go back first, since a brush or pen still selected into a DC must not be
  // deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void disc(HDC dc, const Square& s, COLORREF colour) {
  std::vector<POINT> points;
  // The radius stops one pixel short so the rim stays inside the square: size 32 gives points from
  // 1 to 31.
  const double centre = s.size / 2.0, radius = s.size / 2.0 - 1;
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * M_PI / 48;
    points.push_back(POINT{s.left + static_cast<LONG>(std::lround(centre + radius * std::cos(a))),
                           s.top + static_cast<LONG>(std::lround(centre + radius * std::sin(a)))});
  }
  fillPolygon(dc, points, colour, colour);
}

// Bars of the grid, each {left, top, right, bottom}.
void bars(HDC dc, const Square& s, std::initializer_list<RECT> grid, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  for (const RECT& g : grid) {
    POINT from = s.at(g.left, g.top), to = s.at(g.right, g.bottom);
    RECT r{from.x, from.y, to.x, to.y};
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

void stop(HDC dc, const Square& s) {
  disc(dc, s, platform::kMessageBoxStopColour);
  const COLORREF white = RGB(255, 255, 255);
  fillPolygon(dc, {s.at(9, 12), s.at(12, 9), s.at(23, 20), s.at(20, 23)}, white, white);
  fillPolygon(dc, {s.at(20, 9), s.at(23, 12), s.at(12, 23), s.at(9, 20)}, white, white);
}

void question(HDC dc, const Square& s) {
  disc(dc, s, platform::kMessageBoxQuestionColour);
  bars(dc, s, {{11, 7, 21, 10}, {11, 7, 14, 12}, {19, 7, 22, 17}, {14, 14, 22, 17}, {14, 14, 17, 20}, {14, 22, 17, 25}},
       RGB(255, 255, 255));
}

void exclamation(HDC dc, const Square& s) {
  fillPolygon(dc, {s.at(16, 1), s.at(31, 30), s.at(1, 30)}, platform::kMessageBoxWarningColour, RGB(0, 0, 0));
  bars(dc, s, {{14, 10, 18, 22}, {14, 24, 18, 28}}, RGB(0, 0, 0));
}

void asterisk(HDC dc, const Square& s) {
  disc(dc, s, platform::kMessageBoxQuestionColour);
  bars(dc, s, {{14, 7, 18, 11}, {14, 13, 18, 25}}, RGB(255, 255, 255));
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  char name[32] = {};
  GetWindowText(hwnd, name, sizeof name);
  const int size = std::min(client.right, client.bottom);
  // The spare length is split evenly: a 40 by 32 client area gives size 32, left 4 and top 0.
  const Square s{(client.right - size) / 2, (client.bottom - size) / 2, size};
  const std::string mark(name);
  // Text that names no mark leaves just the background.
  if (mark == "hand") stop(dc, s);
  else if (mark == "question") question(dc, s);
  else if (mark == "exclamation") exclamation(dc, s);
  else if (mark == "asterisk") asterisk(dc, s);
  EndPaint(hwnd, &ps);
}

LRESULT iconProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: paint(hwnd); return 0;
    // paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace platform {

void RegisterMessageBoxIconClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{0, iconProc, 0, 0, 0, kMessageBoxIconClass};
  RegisterClass(&wc);
}

const char* MessageBoxIconName(UINT style) {
  // The icon values are codes within the mask, not separate flags, so the masked value is compared
  // whole.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return "hand";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONASTERISK: return "asterisk";
    default: return nullptr;
  }
}

}  // namespace platform
