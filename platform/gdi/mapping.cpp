// Mapping modes: the window and viewport of a DC, and the conversions between logical and
// device units that every drawing call goes through. A metafile DC records each change.
#include "platform/gdi/mapping.h"

#include <cstdlib>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/gdi_object.h"

namespace gdi {

// Holds the window and viewport settings of a DC and converts points between logical and device
// units with rounded 64-bit arithmetic. The setters for mode and extents record the change on a
// metafile DC, store the new values, then call settle(), which derives the viewport in force from
// the one requested. That call must follow any change to the mode or an extent, or the conversions
// keep using a stale viewport. Origins are plain offsets and need no such step.
LONG MulDivRound(LONG a, LONG b, LONG c) {
  if (c == 0) return 0;
  int64_t n = int64_t(a) * b;
  // Works on magnitudes, so adding half the divisor rounds halves away from zero: 7 x 1 / 2 gives
  // (14 + 2) / 4 = 4, and -7 gives -4 once the sign is put back.
  int64_t q = (2 * std::llabs(n) + std::llabs(c)) / (2 * std::llabs(int64_t(c)));
  return static_cast<LONG>((n < 0) != (c < 0) ? -q : q);
}

void Mapping::settle() {
  // Starts again from the requested size, so a cut made for earlier extents does not carry over.
  viewportExt = requestedViewport;
  if (mode != MM_ISOTROPIC) return;
  LONG wx = std::labs(windowExt.cx), wy = std::labs(windowExt.cy);
  LONG vx = std::labs(viewportExt.cx), vy = std::labs(viewportExt.cy);
  if (!wx || !wy || !vx || !vy) return;
  // Cross-multiplying compares vx / wx with vy / wy without rounding.
  int64_t sx = int64_t(vx) * wy, sy = int64_t(vy) * wx;  // the two scales over a common divisor
  if (sx > sy) {
    // A 100 x 100 window on a 300 x 200 viewport gives 30000 against 20000, so the width is cut to
    // 100 x 200 / 100 = 200. Only the size changes; the sign, and with it the axis direction, is
    // kept.
    LONG cut = MulDivRound(wx, vy, wy);
    viewportExt.cx = viewportExt.cx < 0 ? -cut : cut;
  } else if (sy > sx) {
    LONG cut = MulDivRound(wy, vx, wx);
    viewportExt.cy = viewportExt.cy < 0 ? -cut : cut;
  }
}

MappingState GetMapping(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc) return MappingState{};
  const Mapping& m = dc->mapping;
  // Hands out the requested viewport, not the cut one, so that SetMapping() can settle it afresh.
  return MappingState{m.mode, m.windowExt, m.requestedViewport, m.windowOrg, m.viewportOrg};
}

void SetMapping(HDC hdc, const MappingState& state) {
  DC* dc = LookupDC(hdc);
  if (!dc) return;
  Mapping& m = dc->mapping;
  m.mode = state.mode;
  m.windowExt = state.window;
  m.requestedViewport = state.viewport;
  m.windowOrg = state.windowOrg;
  m.viewportOrg = state.viewportOrg;
  m.settle();
}

// The mapping lives in the DC and goes with it.
void ForgetMapping(HDC) {}

}  // namespace gdi

using namespace gdi;

namespace {

void record(DC& dc, DWORD type, LONG x, LONG y) {
  if (!dc.recorder) return;
  // The mapping mode record carries one value, the others a pair.
  if (type == EMR_SETMAPMODE) RecordValue(dc, type, static_cast<DWORD>(x));
  else RecordPair(dc, type, x, y);
}

template <class F>
BOOL withMapping(HDC hdc, F f) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  f(dc->mapping);
  return TRUE;
}

}  // namespace

int SetMapMode(HDC hdc, int mode) {
  DC* dc = LookupDC(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  record(*dc, EMR_SETMAPMODE, mode, 0);
  int previous = dc->mapping.mode;
  dc->mapping.mode = mode;
  // Text mode goes back to unit extents, while both origins are left as they are.
  if (mode == MM_TEXT) {
    dc->mapping.windowExt = dc->mapping.requestedViewport = SIZE{1, 1};
  }
  dc->mapping.settle();
  return previous;
}

int GetMapMode(HDC hdc) {
  DC* dc = LookupDC(hdc);
  return dc ? dc->mapping.mode : 0;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  record(*dc, EMR_SETWINDOWEXTEX, x, y);
  Mapping& m = dc->mapping;
  // Filled in before the checks below, so the caller receives the old extent even when the new one
  // is refused.
  if (previous) *previous = m.windowExt;
  if (m.mode == MM_TEXT) return TRUE;  // the text mode keeps its unit extents
  // A zero extent would map everything on that axis to one coordinate, so the old one stays in
  // force.
  if (x == 0 || y == 0) return FALSE;
  m.windowExt = SIZE{x, y};
  m.settle();
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  record(*dc, EMR_SETVIEWPORTEXTEX, x, y);
  Mapping& m = dc->mapping;
  // This is the viewport in force, which in isotropic mode can be smaller than the one last
  // requested.
  if (previous) *previous = m.viewportExt;
  if (m.mode == MM_TEXT) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  m.requestedViewport = SIZE{x, y};
  m.settle();
  return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, SIZE* size) {
  return withMapping(hdc, [&](Mapping& m) {
    if (size) *size = m.windowExt;
  });
}

BOOL GetViewportExtEx(HDC hdc, SIZE* size) {
  return withMapping(hdc, [&](Mapping& m) {
    if (size) *size = m.viewportExt;
  });
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  if (DC* dc = LookupDC(hdc)) record(*dc, EMR_SETWINDOWORGEX, x, y);
  return withMapping(hdc, [&](Mapping& m) {
    if (previous) *previous = m.windowOrg;
    m.windowOrg = POINT{x, y};
  });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  if (DC* dc = LookupDC(hdc)) record(*dc, EMR_SETVIEWPORTORGEX, x, y);
  return withMapping(hdc, [&](Mapping& m) {
    if (previous) *previous = m.viewportOrg;
    m.viewportOrg = POINT{x, y};
  });
}

BOOL GetWindowOrgEx(HDC hdc, POINT* origin) {
  return withMapping(hdc, [&](Mapping& m) {
    if (origin) *origin = m.windowOrg;
  });
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
  return withMapping(hdc, [&](Mapping& m) {
    if (origin) *origin = m.viewportOrg;
  });
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  DC* dc = LookupDC(hdc);
  // A null array is accepted when count is 0; otherwise the points are converted in place.
  if (!dc || count < 0 || (count && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->mapping.point(points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  DC* dc = LookupDC(hdc);
  if (!dc || count < 0 || (count && !points)) return FALSE;
  // Rounding can keep a round trip from being exact: with window 2 and viewport 1, logical 1 maps
  // to device 1, which comes back as 2.
  for (int i = 0; i < count; ++i)
    points[i] = POINT{dc->mapping.logicalX(points[i].x), dc->mapping.logicalY(points[i].y)};
  return TRUE;
}
