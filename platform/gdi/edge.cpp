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

namespace {

inline void flip(gdi::Bitmap& bitmap, LONG x, LONG y) {
  uint32_t& p = bitmap.row(y)[x];
  p = (p ^ 0xFFFFFF) & 0xFFFFFF;
  bitmap.written(y, x, x + 1);
}

// Flips the pixels of device row y in [x0, x1) whose x has the parity of odd, within the clip.
void flipRowDots(gdi::DC& dc, LONG y, LONG x0, LONG x1, bool odd) {
  const std::vector<gdi::Span>* spans = dc.drawable.row(y);
  if (!spans) return;
  for (const gdi::Span& s : *spans) {
    LONG a = std::max(x0, s.x0), b = std::min(x1, s.x1);
    if (((a & 1) != 0) != odd) ++a;
    if (a >= b) continue;
    uint32_t* row = dc.bitmap->row(y);
    for (LONG x = a; x < b; x += 2) row[x] = (row[x] ^ 0xFFFFFF) & 0xFFFFFF;
    // One notice for the run: the watcher only marks what to send again, and a notice a dot cost
    // more than the flips.
    dc.bitmap->written(y, a, b);
  }
}

void flipColumnDots(gdi::DC& dc, LONG x, LONG y0, LONG y1, bool odd) {
  if (((y0 & 1) != 0) != odd) ++y0;
  for (LONG y = y0; y < y1; y += 2)
    if (dc.drawable.contains(x, y)) flip(*dc.bitmap, x, y);
}

// The outline moved by a plain offset: each side flipped a run at a time. Dots are at even
// positions along the outline, counted from the top left corner as forOutlineDots goes round.
bool flipShiftedOutline(gdi::DC& dc, const RECT& r) {
  if (dc.mapping.scaled()) return false;
  const int64_t ox = int64_t(dc.mapping.viewportOrg.x) - dc.mapping.windowOrg.x;
  const int64_t oy = int64_t(dc.mapping.viewportOrg.y) - dc.mapping.windowOrg.y;
  for (int64_t v : {r.left + ox, r.right + ox, r.top + oy, r.bottom + oy})
    if (v < INT32_MIN + 2 || v > INT32_MAX - 2) return false;
  const LONG left = LONG(r.left + ox), right = LONG(r.right + ox), top = LONG(r.top + oy), bottom = LONG(r.bottom + oy);
  const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  auto oddAt = [](int64_t base) { return (base & 1) != 0; };
  // Position k of a pixel is even where its coordinate has the parity worked out per side.
  flipRowDots(dc, top, left, right, oddAt(left));  // k = x - left
  flipColumnDots(dc, right - 1, top + 1, bottom, oddAt(top + 1 + w));  // k = w + y - top - 1
  if (h > 1) flipRowDots(dc, bottom - 1, left, right - 1, oddAt(w + h - 1 + right - 2));  // k = w + h - 1 + right - 2 - x
  if (w > 1) flipColumnDots(dc, left, top + 1, bottom - 1, oddAt(2 * w + h - 2 + bottom - 2));  // k = 2w + h - 2 + bottom - 2 - y
  return true;
}

}  // namespace

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!hdc || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  gdi::DC* dc = gdi::LookupDC(hdc);
  if (!dc || dc->recorder || !dc->bitmap) {
    // A metafile records the flips pixel by pixel, as it would any other caller's.
    forOutlineDots(*rect, [hdc](LONG x, LONG y) { SetPixel(hdc, x, y, GetPixel(hdc, x, y) ^ 0xFFFFFF); });
    return TRUE;
  }
  if (flipShiftedOutline(*dc, *rect)) return TRUE;
  // A scaling mapping may land two dots on one pixel, which then flips twice, as it always has.
  forOutlineDots(*rect, [dc](LONG x, LONG y) {
    LONG dx = dc->mapping.x(x), dy = dc->mapping.y(y);
    if (dc->drawable.contains(dx, dy)) flip(*dc->bitmap, dx, dy);
  });
  return TRUE;
}
