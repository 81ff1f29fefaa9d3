// Regions filled and painted on a metafile DC: the region's rectangles in one record of the
// enhanced layout; in the plain layout pattern copies with the brush, or the region as an object
// painted with the DC's brush.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"

using namespace gdi;

std::vector<RECT> gdi::RegionRects(const RegionData& d) {
  std::vector<RECT> out;
  for (const Band& b : d.bands())
    for (const Span& s : b.spans) out.push_back(RECT{s.x0, b.top, s.x1, b.bottom});
  return out;
}

namespace {

// Bounds, the region data's size, then what comes before the region data, then the data.
void putRegionRecord(Recorder& r, DWORD type, const RegionData& region, const std::vector<uint32_t>& before) {
  std::vector<RECT> rects = RegionRects(region);
  LONG l = 0, t = 0, rt = 0, b = 0;
  region.box(l, t, rt, b);
  r.include(l, t, rt - 1, b - 1);
  size_t at = r.begin(type);
  for (LONG v : {l, t, rt - 1, b - 1}) Put32(r.records, static_cast<uint32_t>(v));
  Put32(r.records, static_cast<uint32_t>(32 + 16 * rects.size()));
  for (uint32_t v : before) Put32(r.records, v);
  for (uint32_t v : {32u, 1u, static_cast<uint32_t>(rects.size()), static_cast<uint32_t>(16 * rects.size())})
    Put32(r.records, v);
  for (LONG v : {l, t, rt, b}) Put32(r.records, static_cast<uint32_t>(v));
  for (const RECT& rc : rects)
    for (LONG v : {rc.left, rc.top, rc.right, rc.bottom}) Put32(r.records, static_cast<uint32_t>(v));
  r.finish(at);
}

}  // namespace

void gdi::RecordFillRegion(DC& dc, const RegionData& region, Brush& brush) {
  Recorder& r = *dc.recorder;
  if (region.empty()) return;
  if (r.plain) {
    for (const RECT& rc : RegionRects(region)) PlainFillRect(dc, rc, brush);
    return;
  }
  uint32_t index = PutObject(r, brush);
  putRegionRecord(r, EMR_FILLRGN, region, {index});
  ReleaseObject(r, index);
}

void gdi::RecordPaintRegion(DC& dc, const RegionData& region) {
  Recorder& r = *dc.recorder;
  if (region.empty()) return;
  if (!r.plain) {
    putRegionRecord(r, EMR_PAINTRGN, region, {});
    return;
  }
  uint32_t index = r.newIndex();
  PutPlainRegion(r, region);
  size_t at = r.beginPlain(META_PAINTREGION);
  Put16(r.records, index - 1);
  r.finishPlain(at);
  ReleaseObject(r, index);
}
