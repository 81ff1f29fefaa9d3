// The state records of both metafile kinds: mapping pairs, saved states and the clip.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"

using namespace gdi;

namespace {

// Writes coordinate mapping, saved states and clipping as records, choosing the plain or the
// enhanced layout by the Recorder's plain flag. Plain values saturate to 16 bits and go in reverse
// parameter order, while enhanced ones are 32 bits wide in call order. RecordSave pushes the
// selected object indices on savedSlots, and RecordRestore pops them and decides which objects can
// be released. Regions become table objects in the plain layout and inline rectangle lists in the
// enhanced one.
int16_t clamp16(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, -32768, 32767)); }

void put16(Recorder& r, LONG v) { Put16(r.records, static_cast<uint16_t>(clamp16(v))); }

WORD plainPairFunction(DWORD type) {
  switch (type) {
    case EMR_SETWINDOWEXTEX: return META_SETWINDOWEXT;
    case EMR_SETWINDOWORGEX: return META_SETWINDOWORG;
    case EMR_SETVIEWPORTEXTEX: return META_SETVIEWPORTEXT;
    default: return META_SETVIEWPORTORG;
  }
}

// Tells whether a state still on the saved stack holds this index; such an object must survive, as
// a later restore selects it again.
bool named(const Recorder& r, uint32_t index) {
  for (const auto& slots : r.savedSlots)
    if (std::find(slots.begin(), slots.end(), index) != slots.end()) return true;
  return false;
}

}  // namespace

// A plain region object: its header, then each band as a scan of left and right pairs.
void gdi::PutPlainRegion(Recorder& r, const RegionData& region) {
  // The caller must take the table index first; only the record is written here.
  const std::vector<Band>& bands = region.bands();
  LONG l = 0, t = 0, rt = 0, b = 0;
  region.box(l, t, rt, b);
  size_t scanBytes = 0, widest = 0;
  for (const Band& band : bands) {
    // A scan has four words of its own (count, top, bottom, count again) and two for each span, so
    // a band of two spans takes 8 + 8 = 16 bytes and counts 4 towards the widest.
    scanBytes += 8 + 4 * band.spans.size();
    widest = std::max(widest, band.spans.size() * 2);
  }
  size_t at = r.beginPlain(META_CREATEREGION);
  Put16(r.records, 0);  // next in chain
  Put16(r.records, 6);  // object type: region
  Put32(r.records, 0);  // object count
  // The 22 bytes are the fields from the chain word to the bounds. The sum is capped to what the
  // 16-bit field can hold.
  Put16(r.records, static_cast<uint32_t>(std::min<size_t>(22 + scanBytes, 0xFFFF)));
  Put16(r.records, static_cast<uint32_t>(bands.size()));
  Put16(r.records, static_cast<uint32_t>(widest));
  for (LONG v : {l, t, rt, b}) put16(r, v);
  for (const Band& band : bands) {
    Put16(r.records, static_cast<uint32_t>(band.spans.size() * 2));
    put16(r, band.top);
    put16(r, band.bottom);
    for (const Span& s : band.spans) {
      put16(r, s.x0);
      put16(r, s.x1);
    }
    Put16(r.records, static_cast<uint32_t>(band.spans.size() * 2));
  }
  r.finishPlain(at);
}

void gdi::RecordPair(DC& dc, DWORD type, LONG x, LONG y) {
  Recorder& r = *dc.recorder;
  if (r.plain) {
    size_t at = r.beginPlain(plainPairFunction(type));
    put16(r, y);
    put16(r, x);
    r.finishPlain(at);
    return;
  }
  size_t at = r.begin(type);
  Put32(r.records, static_cast<uint32_t>(x));
  Put32(r.records, static_cast<uint32_t>(y));
  r.finish(at);
}

void gdi::RecordSave(DC& dc) {
  Recorder& r = *dc.recorder;
  r.savedSlots.push_back({r.pen, r.brush, r.font});
  if (r.plain) r.finishPlain(r.beginPlain(META_SAVEDC));
  else r.finish(r.begin(EMR_SAVEDC));
}

void gdi::RecordRestore(DC& dc, int relative) {
  Recorder& r = *dc.recorder;
  if (r.plain) {
    size_t at = r.beginPlain(META_RESTOREDC);
    put16(r, relative);
    r.finishPlain(at);
  } else {
    size_t at = r.begin(EMR_RESTOREDC);
    Put32(r.records, static_cast<uint32_t>(relative));
    r.finish(at);
  }
  // relative counts back from the newest state and must lie between -1 and minus the number saved.
  // With three saved, -2 gives keep = 1: the second state comes back, and it and the third are
  // dropped.
  size_t keep = r.savedSlots.size() - static_cast<size_t>(-relative);
  // The state is copied out, because shrinking the stack destroys it.
  std::array<uint32_t, 3> back = r.savedSlots[keep], before{r.pen, r.brush, r.font};
  r.savedSlots.resize(keep);
  r.pen = back[0];
  r.brush = back[1];
  r.font = back[2];
  // What was selected before and what only the dropped states named are no longer in use.
  std::vector<uint32_t> unused = r.deferred;
  // The list is emptied before the loop below refills it with the objects that must wait longer.
  r.deferred.clear();
  for (uint32_t i : before)
    if (std::find(unused.begin(), unused.end(), i) == unused.end()) unused.push_back(i);
  for (uint32_t i : unused) {
    // Three outcomes: an object selected again stays, one that a remaining state names is put off
    // to a later restore, and the rest are released. If pen 1 was saved and pen 2 is current,
    // restoring keeps 1 and releases 2 unless an outer state holds it.
    if (std::find(back.begin(), back.end(), i) != back.end()) continue;
    if (named(r, i)) r.deferred.push_back(i);
    else ReleaseObject(r, i);
  }
}

void gdi::RecordIntersectClip(DC& dc, LONG left, LONG top, LONG right, LONG bottom) {
  Recorder& r = *dc.recorder;
  if (r.plain) {
    size_t at = r.beginPlain(META_INTERSECTCLIPRECT);
    for (LONG v : {bottom, right, top, left}) put16(r, v);
    r.finishPlain(at);
    return;
  }
  size_t at = r.begin(EMR_INTERSECTCLIPRECT);
  for (LONG v : {left, top, right, bottom}) Put32(r.records, static_cast<uint32_t>(v));
  r.finish(at);
}

void gdi::RecordClip(DC& dc) {
  Recorder& r = *dc.recorder;
  if (r.plain) {
    // A DC without a clip is given the whole coordinate range.
    uint32_t index = r.newIndex();
    PutPlainRegion(r, dc.hasClip ? dc.clip : RegionData::FromRect(-32768, -32768, 32767, 32767));
    size_t at = r.beginPlain(META_SELECTCLIPREGION);
    Put16(r.records, index - 1);
    r.finishPlain(at);
    ReleaseObject(r, index);
    return;
  }
  std::vector<RECT> rects = dc.hasClip ? RegionRects(dc.clip) : std::vector<RECT>{};
  size_t at = r.begin(EMR_EXTSELECTCLIPRGN);
  // No clip and an empty clip differ: the first writes 0 bytes of region data, which lifts the
  // clip, the second a 32-byte header with no rectangles, which clips everything away. Three
  // rectangles give 32 + 48 = 80.
  uint32_t bytes = rects.empty() && !dc.hasClip ? 0 : static_cast<uint32_t>(32 + 16 * rects.size());
  Put32(r.records, bytes);
  Put32(r.records, 5);  // RGN_COPY
  if (bytes) {
    LONG l = 0, t = 0, rt = 0, b = 0;
    dc.clip.box(l, t, rt, b);
    for (uint32_t v : {32u, 1u, static_cast<uint32_t>(rects.size()), static_cast<uint32_t>(16 * rects.size())})
      Put32(r.records, v);
    for (LONG v : {l, t, rt, b}) Put32(r.records, static_cast<uint32_t>(v));
    for (const RECT& rc : rects)
      for (LONG v : {rc.left, rc.top, rc.right, rc.bottom}) Put32(r.records, static_cast<uint32_t>(v));
  }
  r.finish(at);
}
