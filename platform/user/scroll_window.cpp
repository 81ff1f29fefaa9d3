/*
 * Moves a rectangle of pixels within a DC or a window's client area and works out the strip that
 * the move leaves uncovered. ScrollWindow picks the flags and calls ScrollWindowEx, which trims
 * both rectangles to the client area and hands them to ScrollDC for the blit and the region
 * arithmetic. The window version then shifts the area still waiting to be painted, invalidates the
 * strip if asked and moves child windows, in that order.
 */
#include "platform/user/scroll_window.h"

#include <algorithm>

#include "platform/kernel/last_error.h"

namespace {

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Disjoint or merely touching rectangles collapse to the zero rectangle, so no result has its
  // right edge left of its left one.
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The DC's whole surface, for a null rectangle.
RECT surfaceOf(HDC hdc) {
  BITMAP bm{};
  GetObjectA(GetCurrentObject(hdc, OBJ_BITMAP), sizeof bm, &bm);
  return RECT{0, 0, bm.bmWidth, bm.bmHeight};
}

// Copies through a scratch bitmap, so source and destination may overlap.
void movePixels(HDC hdc, const RECT& from, int dx, int dy) {
  int w = from.right - from.left, h = from.bottom - from.top;
  HDC scratch = CreateCompatibleDC(hdc);
  HBITMAP bits = CreateCompatibleBitmap(hdc, w, h);
  HGDIOBJ old = SelectObject(scratch, bits);
  BitBlt(scratch, 0, 0, w, h, hdc, from.left, from.top, SRCCOPY);
  BitBlt(hdc, from.left + dx, from.top + dy, w, h, scratch, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the old one goes back first.
  SelectObject(scratch, old);
  DeleteObject(bits);
  DeleteDC(scratch);
}

}  // namespace

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, RECT* update) {
  if (!hdc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RECT all = surfaceOf(hdc);
  RECT area = intersect(scroll ? *scroll : all, clip ? *clip : all);
  RECT bounds = clip ? intersect(*clip, all) : all;
  // What lands inside the clip, and the source it comes from.
  RECT landed = intersect(RECT{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, bounds);
  if (!empty(landed)) movePixels(hdc, RECT{landed.left - dx, landed.top - dy, landed.right - dx, landed.bottom - dy}, dx, dy);
  HRGN strip = CreateRectRgnIndirect(&area);
  HRGN covered = CreateRectRgnIndirect(&landed);
  CombineRgn(strip, strip, covered, RGN_DIFF);
  if (update) GetRgnBox(strip, update);
  if (updateRegion) CombineRgn(updateRegion, strip, 0, RGN_COPY);
  DeleteObject(covered);
  DeleteObject(strip);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   RECT* update, UINT flags) {
  RECT client;
  if (!GetClientRect(hwnd, &client)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT area = scroll ? intersect(*scroll, client) : client;
  RECT within = clip ? intersect(*clip, client) : client;
  HDC dc = GetDC(hwnd);
  // CombineRgn needs an existing region as its destination, so an empty one is made for ScrollDC
  // to fill.
  HRGN strip = CreateRectRgn(0, 0, 0, 0);
  RECT box{0, 0, 0, 0};
  ScrollDC(dc, dx, dy, &area, &within, strip, &box);
  ReleaseDC(hwnd, dc);
  // What was waiting to be painted moves with the pixels.
  RECT pending;
  // This has to precede the SW_INVALIDATE step: validating the whole window afterwards would wipe
  // out the strip just marked.
  if (GetUpdateRect(hwnd, &pending, FALSE)) {
    ValidateRect(hwnd, nullptr);
    OffsetRect(&pending, dx, dy);
    InvalidateRect(hwnd, &pending, TRUE);
  }
  if (flags & SW_INVALIDATE) InvalidateRect(hwnd, &box, (flags & SW_ERASE) ? TRUE : FALSE);
  if (flags & SW_SCROLLCHILDREN)
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(child, &r);
      POINT at{r.left, r.top};
      // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
      // parent's client coordinates.
      ScreenToClient(hwnd, &at);
      // A partial overlap with the area is enough for a child to move, and it then moves whole.
      if (scroll && empty(intersect(RECT{at.x, at.y, at.x + r.right - r.left, at.y + r.bottom - r.top}, area))) continue;
      SetWindowPos(child, 0, at.x + dx, at.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  if (update) *update = box;
  if (updateRegion) CombineRgn(updateRegion, strip, 0, RGN_COPY);
  int kind = empty(box) ? NULLREGION : SIMPLEREGION;
  DeleteObject(strip);
  return kind;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, flags) != ERROR ? TRUE : FALSE;
}
