// Regions and the clip: rectangle and polygon regions, their combinations, and the DC's clip.
#include <utility>
#include <vector>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

HRGN newRegion(RegionData&& data) {
  auto* r = new Region;
  r->data = std::move(data);
  return Register(r);
}

int boxOf(const RegionData& d, RECT* box) {
  if (box) d.box(box->left, box->top, box->right, box->bottom);
  return d.complexity();
}

// RGN_COPY has no RegionOp and would fall through to Or, so callers deal with it before the result
// is used.
RegionOp opOf(int mode) {
  switch (mode) {
    case RGN_AND: return RegionOp::And;
    case RGN_XOR: return RegionOp::Xor;
    case RGN_DIFF: return RegionOp::Diff;
    default: return RegionOp::Or;
  }
}

// A metafile DC records the clip it ends with, unless the change is recorded as itself.
int setClip(DC& dc, const RegionData* clip, bool record = true) {
  dc.hasClip = clip != nullptr;
  dc.clip = clip ? *clip : RegionData();
  // Painting reads dc.drawable, not dc.clip, so it is refreshed as soon as the clip changes; the
  // returned complexity is that of the drawable area.
  dc.updateDrawable();
  if (dc.recorder && record) RecordClip(dc);
  return dc.drawable.complexity();
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return newRegion(RegionData::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  // Counts of 0 to 2 are accepted and give an empty region, since ScanPolygon returns no rows for
  // them.
  if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<double> xs(count), ys(count);
  for (int i = 0; i < count; ++i) {
    xs[i] = points[i].x;
    ys[i] = points[i].y;
  }
  LONG first = 0;
  // Pixels count by their centres, so the square (0,0), (10,0), (10,10), (0,10) gives rows 0 to 9
  // with span [0, 10), which merge into the same single band as CreateRectRgn(0, 0, 10, 10).
  auto rows = ScanPolygon(xs.data(), ys.data(), count, fillMode, -0x40000000, 0x40000000, first);
  return newRegion(RegionData::FromRows(first, rows));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  Region* d = LookupRegion(dest);
  Region* ra = LookupRegion(a);
  // A copy does not use b, so a stands in for it and an invalid b is no error.
  Region* rb = mode == RGN_COPY ? ra : LookupRegion(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // The result is built before it is assigned, so dest may be the same region as a or b.
  d->data = mode == RGN_COPY ? ra->data : RegionData::Combine(ra->data, rb->data, opOf(mode));
  return d->data.complexity();
}

int OffsetRgn(HRGN h, int dx, int dy) {
  Region* r = LookupRegion(h);
  if (!r) return ERROR;
  r->data.offset(dx, dy);
  return r->data.complexity();
}

// A null box is allowed when only the kind of region is wanted.
int GetRgnBox(HRGN h, RECT* box) {
  Region* r = LookupRegion(h);
  return r ? boxOf(r->data, box) : ERROR;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  Region* r = LookupRegion(h);
  return r && r->data.contains(x, y);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = LookupRegion(a);
  Region* rb = LookupRegion(b);
  return ra && rb && ra->data == rb->data;
}

BOOL FillRgn(HDC hdc, HRGN h, HBRUSH brush) {
  DC* dc = LookupDC(hdc);
  Region* r = LookupRegion(h);
  Brush* b = LookupBrush(brush);
  if (!dc || !r || !b) return FALSE;
  // A recording DC gets the call as a record and nothing is painted.
  if (dc->recorder) return RecordFillRegion(*dc, r->data, *b), TRUE;
  // PATCOPY gives table 0xC, where the destination has no influence, so the DC's rop2 is ignored
  // here, unlike in PaintRgn.
  FillRegion(*dc, r->data, BrushPaint(*dc, b, Rop3PatternTable(PATCOPY)));
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN h) {
  DC* dc = LookupDC(hdc);
  Region* r = LookupRegion(h);
  if (!dc || !r) return FALSE;
  if (dc->recorder) return RecordPaintRegion(*dc, r->data), TRUE;
  FillRegion(*dc, r->data, BrushPaint(*dc, dc->brush, Rop2Table(dc->rop2)));
  return TRUE;
}

// A null handle removes the clip, while an unknown one returns ERROR and leaves the clip as it
// was. The region is copied into the DC, so the caller may change or delete it afterwards.
int SelectClipRgn(HDC hdc, HRGN h) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  if (!h) return setClip(*dc, nullptr);
  Region* r = LookupRegion(h);
  return r ? setClip(*dc, &r->data) : ERROR;
}

int ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  // Only this mode accepts a null region, which SelectClipRgn takes as removing the clip.
  if (mode == RGN_COPY) return SelectClipRgn(hdc, h);
  Region* r = LookupRegion(h);
  if (!r || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  // With no clip set, the drawable area stands in for it, so RGN_DIFF has something to cut from:
  // columns [0, 100) less [0, 50) leave [50, 100).
  RegionData current = dc->hasClip ? dc->clip : dc->drawable;
  RegionData next = RegionData::Combine(current, r->data, opOf(mode));
  return setClip(*dc, &next);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  RegionData current = dc->hasClip ? dc->clip : dc->drawable;
  RECT d = dc->mapping.rect(RECT{left, top, right, bottom});
  // A mapping that flips an axis returns the edges in reverse order.
  if (d.left > d.right) std::swap(d.left, d.right);
  if (d.top > d.bottom) std::swap(d.top, d.bottom);
  RegionData next = RegionData::Combine(current, RegionData::FromRect(d.left, d.top, d.right, d.bottom), RegionOp::And);
  // The rectangle is recorded in the caller's logical coordinates; setClip gets false so that the
  // resulting clip is not recorded as well.
  if (dc->recorder) RecordIntersectClip(*dc, left, top, right, bottom);
  return setClip(*dc, &next, false);
}

int GetClipBox(HDC hdc, RECT* box) {
  DC* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  int kind = boxOf(dc->drawable, box);
  // An empty area keeps the all-zero box instead of being mapped, as mapping could move it away
  // from zero.
  if (box && kind != NULLREGION) {
    RECT r = dc->mapping.logicalRect(*box);
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    *box = r;
  }
  return kind;
}

// Returns 1 with the clip copied into h, 0 when the DC has no clip, and -1 for a bad handle; h is
// left unchanged in the last two cases.
int GetClipRgn(HDC hdc, HRGN h) {
  DC* dc = LookupDC(hdc);
  Region* r = LookupRegion(h);
  if (!dc || !r) return -1;
  if (!dc->hasClip) return 0;
  r->data = dc->clip;
  return 1;
}
