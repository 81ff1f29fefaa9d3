#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_object.h"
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

// Every other pixel of the outline, in one phase round it: the top from the left, the right side
// down, the bottom from the right, the left side up; each pixel is visited once.
template <class F>
void forOutlineDots(const RECT& r, F&& dot) {
  unsigned k = 0;
  auto step = [&](LONG x, LONG y) {
    if ((k++ & 1) == 0) dot(x, y);
  };
  for (LONG x = r.left; x < r.right; ++x) step(x, r.top);
  for (LONG y = r.top + 1; y < r.bottom; ++y) step(r.right - 1, y);
  if (r.bottom - 1 > r.top)
    for (LONG x = r.right - 2; x >= r.left; --x) step(x, r.bottom - 1);
  if (r.right - 1 > r.left)
    for (LONG y = r.bottom - 2; y > r.top; --y) step(r.left, y);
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
  gdi::DC* dc = gdi::LookupDC(hdc);
  if (!dc || dc->recorder || !dc->bitmap) {
    // A metafile records the flips pixel by pixel, as it would any other caller's.
    forOutlineDots(*rect, [hdc](LONG x, LONG y) { SetPixel(hdc, x, y, GetPixel(hdc, x, y) ^ 0xFFFFFF); });
    return TRUE;
  }
  // On a bitmap the dots are flipped in place: a row's clip spans are found once for the
  // horizontal sides, not twice a dot through the handle table.
  gdi::Bitmap& bitmap = *dc->bitmap;
  LONG spansRow = 0;
  const std::vector<gdi::Span>* spans = nullptr;
  bool haveRow = false;
  forOutlineDots(*rect, [&](LONG x, LONG y) {
    LONG dx = dc->mapping.x(x), dy = dc->mapping.y(y);
    if (!haveRow || dy != spansRow) {
      spans = dc->drawable.row(dy);
      spansRow = dy;
      haveRow = true;
    }
    if (!spans) return;
    for (const gdi::Span& s : *spans) {
      if (dx < s.x0) return;
      if (dx >= s.x1) continue;
      uint32_t& p = bitmap.row(dy)[dx];
      p = (p ^ 0xFFFFFF) & 0xFFFFFF;
      bitmap.written(dy, dx, dx + 1);
      return;
    }
  });
  return TRUE;
}
