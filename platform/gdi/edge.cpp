#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/sys_color.h"

namespace {

void band(HDC hdc, const RECT& r, UINT flags, int topLeft, int bottomRight) {
  HBRUSH tl = GetSysColorBrush(topLeft), br = GetSysColorBrush(bottomRight);
  RECT side;
  if (flags & BF_LEFT) FillRect(hdc, &(side = RECT{r.left, r.top, r.left + 1, r.bottom}), tl);
  if (flags & BF_TOP) FillRect(hdc, &(side = RECT{r.left, r.top, r.right, r.top + 1}), tl);
  if (flags & BF_RIGHT) FillRect(hdc, &(side = RECT{r.right - 1, r.top, r.right, r.bottom}), br);
  if (flags & BF_BOTTOM) FillRect(hdc, &(side = RECT{r.left, r.bottom - 1, r.right, r.bottom}), br);
}

RECT inset(RECT r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
  return r;
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  if (!hdc || !rect) return FALSE;
  RECT r = *rect;
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (edge & BDR_RAISEDOUTER) band(hdc, r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else band(hdc, r, flags, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    r = inset(r, flags);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) band(hdc, r, flags, COLOR_3DHILIGHT, COLOR_3DSHADOW);
    else band(hdc, r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    r = inset(r, flags);
  }
  if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!hdc || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  const RECT& r = *rect;
  // The dots run on round the outline in one phase, each pixel flipped once.
  std::vector<POINT> outline;
  for (int x = r.left; x < r.right; ++x) outline.push_back(POINT{x, r.top});
  for (int y = r.top + 1; y < r.bottom; ++y) outline.push_back(POINT{r.right - 1, y});
  for (int x = r.right - 2; x >= r.left && r.bottom - 1 > r.top; --x) outline.push_back(POINT{x, r.bottom - 1});
  for (int y = r.bottom - 2; y > r.top && r.right - 1 > r.left; --y) outline.push_back(POINT{r.left, y});
  for (size_t i = 0; i < outline.size(); i += 2)
    SetPixel(hdc, outline[i].x, outline[i].y, GetPixel(hdc, outline[i].x, outline[i].y) ^ 0xFFFFFF);
  return TRUE;
}
