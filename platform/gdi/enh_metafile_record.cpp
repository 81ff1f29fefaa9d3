// The metafile DC: every drawing call becomes its record, with the objects it uses created,
// selected and deleted by index as the published layout keeps them.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/last_error.h"

namespace gdi {

// Builds an enhanced metafile in memory: calls on a metafile DC append records to a byte vector,
// and closing the DC puts a header in front. CreateEnhMetaFileA hangs a Recorder on the DC, the
// Record functions write their fields between begin and finish, and CloseEnhMetaFile deletes the
// open objects, adds the end record and fills in the totals. Records must not nest, so an object's
// own record has to be complete before the record that names it begins. A recorder marked plain is
// handed to the Plain functions instead.
size_t Recorder::begin(DWORD type) {
  size_t start = records.size();
  Put32(records, type);
  Put32(records, 0);
  return start;
}

// Pads to four bytes before measuring, so the size written back at offset 4 includes the padding
// and the next record starts aligned. A 13-byte record becomes 16.
void Recorder::finish(size_t start) {
  while (records.size() % 4) records.push_back(0);
  uint32_t size = static_cast<uint32_t>(records.size() - start);
  for (int i = 0; i < 4; ++i) records[start + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
  ++count;
}

// Grows the inclusive bounds that putHeader reports. The first call sets them outright, because a
// minimum against the initial rectangle could take in a point that nothing drew.
void Recorder::include(LONG left, LONG top, LONG right, LONG bottom) {
  if (!drawn) {
    bounds = {left, top, right, bottom};
    drawn = true;
    return;
  }
  bounds = {std::min(bounds.left, left), std::min(bounds.top, top), std::max(bounds.right, right),
            std::max(bounds.bottom, bottom)};
}

size_t Recorder::beginPlain(WORD function) {
  size_t start = records.size();
  Put32(records, 0);
  Put16(records, function);
  return start;
}

void Recorder::finishPlain(size_t start) {
  if (records.size() % 2) records.push_back(0);
  uint32_t words = static_cast<uint32_t>((records.size() - start) / 2);
  for (int i = 0; i < 4; ++i) records[start + i] = static_cast<uint8_t>(words >> (8 * i));
  largest = std::max(largest, words);
  ++count;
}

// A plain metafile's player puts each new object in the lowest free place, so the recorder does.
uint32_t Recorder::newIndex() {
  if (freeIndexes.empty()) return nextIndex++;
  // With 5, 2 and 7 free in that order, a plain recorder takes 2 and an enhanced one takes 7, the
  // last freed. An enhanced create record carries its index, so any free one will do there.
  auto at = plain ? std::min_element(freeIndexes.begin(), freeIndexes.end()) : freeIndexes.end() - 1;
  uint32_t i = *at;
  freeIndexes.erase(at);
  return i;
}

void Recorder::freeIndex(uint32_t index) { freeIndexes.push_back(index); }

}  // namespace gdi

using namespace gdi;

namespace {

constexpr uint32_t kStockFlag = 0x80000000u;

void putRect(std::vector<uint8_t>& out, LONG l, LONG t, LONG r, LONG b) {
  for (LONG v : {l, t, r, b}) Put32(out, static_cast<uint32_t>(v));
}

// Fails at a stray continuation byte, a bad lead byte or a sequence cut off by the end. The points
// may then be partly filled, and toUtf16 overwrites them.
bool decodeUtf8(const char* s, int n, std::vector<uint32_t>& points) {
  for (int i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= n) return false;
    // The mask strips the length bits from the lead byte. For C3 A9 it leaves 3, which is shifted
    // by six and joined with 0x29 to give 0xE9.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    points.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// UTF-8 when the bytes are UTF-8, else Latin-1: the reading the text calls give a string.
std::vector<uint16_t> toUtf16(const char* s, int n) {
  std::vector<uint32_t> points;
  if (!decodeUtf8(s, n, points))
    points.assign(reinterpret_cast<const unsigned char*>(s), reinterpret_cast<const unsigned char*>(s) + n);
  std::vector<uint16_t> out;
  for (uint32_t cp : points) {
    // Code points past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00. A four-byte sequence can also exceed 0x10FFFF, and then becomes
    // the replacement character.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

int stockIndex(const Object& o) {
  for (int i = 0; i < 18; ++i)
    if (GetStockObject(i) == o.handle) return i;
  return -1;
}

void putIndexRecord(Recorder& r, DWORD type, uint32_t index) {
  size_t at = r.begin(type);
  Put32(r.records, index);
  r.finish(at);
}

void putPen(Recorder& r, uint32_t index, const LOGPEN& p) {
  size_t at = r.begin(EMR_CREATEPEN);
  Put32(r.records, index);
  Put32(r.records, p.lopnStyle);
  Put32(r.records, static_cast<uint32_t>(p.lopnWidth.x));
  Put32(r.records, static_cast<uint32_t>(p.lopnWidth.y));
  Put32(r.records, p.lopnColor);
  r.finish(at);
}

// Pattern brushes keep no bits in the record: they are written as solid brushes of their colour.
void putBrush(Recorder& r, uint32_t index, const LOGBRUSH& b) {
  size_t at = r.begin(EMR_CREATEBRUSHINDIRECT);
  Put32(r.records, index);
  Put32(r.records, b.lbStyle == BS_PATTERN ? BS_SOLID : b.lbStyle);
  Put32(r.records, b.lbColor);
  // Other styles get zero here, since in a pattern brush this field holds a bitmap handle, which
  // means nothing once the metafile is played elsewhere.
  Put32(r.records, b.lbStyle == BS_HATCHED ? b.lbHatch : 0);
  r.finish(at);
}

void putFont(Recorder& r, uint32_t index, const LOGFONTA& f) {
  size_t at = r.begin(EMR_EXTCREATEFONTINDIRECTW);
  Put32(r.records, index);
  for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight}) Put32(r.records, static_cast<uint32_t>(v));
  for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                 f.lfQuality, f.lfPitchAndFamily})
    r.records.push_back(b);
  // A name may fill the whole array without a NUL, hence strnlen. It is then cut or zero-filled to
  // 31 units and closed with a NUL, so the field keeps a fixed length.
  std::vector<uint16_t> face = toUtf16(f.lfFaceName, static_cast<int>(strnlen(f.lfFaceName, LF_FACESIZE)));
  face.resize(LF_FACESIZE - 1);
  face.push_back(0);
  for (uint16_t u : face) {
    r.records.push_back(static_cast<uint8_t>(u));
    r.records.push_back(static_cast<uint8_t>(u >> 8));
  }
  r.finish(at);
}

}  // namespace

// Creates the object at a fresh index; answers the index, or the stock flag with its number.
uint32_t gdi::PutObject(Recorder& r, const Object& o) {
  int stock = o.stock ? stockIndex(o) : -1;
  if (stock >= 0) return kStockFlag | static_cast<uint32_t>(stock);
  uint32_t index = r.newIndex();
  // What is neither pen nor brush is cast to a font, so callers must pass one of these three
  // kinds.
  if (o.kind == Kind::Pen) putPen(r, index, static_cast<const Pen&>(o).logical);
  else if (o.kind == Kind::Brush) putBrush(r, index, static_cast<const Brush&>(o).logical);
  else putFont(r, index, static_cast<const Font&>(o).logical);
  return index;
}

// Deletes a recorded object and frees its index. Zero means an empty slot, and stock objects were
// not created here. An index still held by a saved DC state goes on the deferred list instead,
// because a restore may need the object again; it is listed once however often it is released.
void gdi::ReleaseObject(Recorder& r, uint32_t index) {
  if (!index || (index & kStockFlag)) return;
  for (const auto& slots : r.savedSlots)
    if (std::find(slots.begin(), slots.end(), index) != slots.end()) {
      if (std::find(r.deferred.begin(), r.deferred.end(), index) == r.deferred.end()) r.deferred.push_back(index);
      return;
    }
  if (r.plain) {
    size_t at = r.beginPlain(META_DELETEOBJECT);
    // Plain records count objects from 0, while the recorder counts from 1 and leaves 0 for an
    // empty slot.
    Put16(r.records, index - 1);
    r.finishPlain(at);
  } else {
    putIndexRecord(r, EMR_DELETEOBJECT, index);
  }
  r.freeIndex(index);
}

void gdi::RecordValue(DC& dc, DWORD type, DWORD value) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainValue(dc, type, value);
  size_t at = r.begin(type);
  Put32(r.records, value);
  r.finish(at);
}

BOOL gdi::RecordPoint(DC& dc, DWORD type, LONG x, LONG y) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainPoint(dc, type, x, y);
  // A line marks the box between the current position and its end, whichever way it runs, so this
  // must come before the position is updated below. A move draws nothing and leaves the bounds
  // alone.
  if (type == EMR_LINETO) r.include(std::min(x, dc.position.x), std::min(y, dc.position.y), std::max(x, dc.position.x),
                                    std::max(y, dc.position.y));
  size_t at = r.begin(type);
  Put32(r.records, static_cast<uint32_t>(x));
  Put32(r.records, static_cast<uint32_t>(y));
  r.finish(at);
  dc.position = {x, y};
  return TRUE;
}

BOOL gdi::RecordPoints(DC& dc, DWORD type, const POINT* points, int count) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainPoints(dc, type, points, count);
  // The first point seeds the box, so count must be at least 1.
  LONG l = points[0].x, t = points[0].y, rt = l, b = t;
  for (int i = 1; i < count; ++i) {
    l = std::min(l, points[i].x);
    t = std::min(t, points[i].y);
    rt = std::max(rt, points[i].x);
    b = std::max(b, points[i].y);
  }
  r.include(l, t, rt, b);
  size_t at = r.begin(type);
  putRect(r.records, l, t, rt, b);
  Put32(r.records, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    Put32(r.records, static_cast<uint32_t>(points[i].x));
    Put32(r.records, static_cast<uint32_t>(points[i].y));
  }
  r.finish(at);
  return TRUE;
}

BOOL gdi::RecordRectangle(DC& dc, LONG left, LONG top, LONG right, LONG bottom) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainRectangle(dc, left, top, right, bottom);
  // Right and bottom edges are exclusive while the bounds are inclusive, so 10 to 20 marks 10 to
  // 19. Swapped corners are ordered for the bounds, but the record keeps them as given.
  r.include(std::min(left, right), std::min(top, bottom), std::max(left, right) - 1, std::max(top, bottom) - 1);
  size_t at = r.begin(EMR_RECTANGLE);
  putRect(r.records, left, top, right, bottom);
  r.finish(at);
  return TRUE;
}

COLORREF gdi::RecordPixel(DC& dc, LONG x, LONG y, COLORREF colour) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainPixel(dc, x, y, colour);
  r.include(x, y, x, y);
  size_t at = r.begin(EMR_SETPIXELV);
  Put32(r.records, static_cast<uint32_t>(x));
  Put32(r.records, static_cast<uint32_t>(y));
  Put32(r.records, colour & 0xFFFFFF);
  r.finish(at);
  return colour & 0xFFFFFF;
}

int gdi::RecordFillRect(DC& dc, const RECT& rc, Brush& brush) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainFillRect(dc, rc, brush);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return 1;
  // Must come before begin, since creating the brush appends a record of its own that would
  // otherwise land inside the fill.
  uint32_t index = PutObject(r, brush);
  r.include(rc.left, rc.top, rc.right - 1, rc.bottom - 1);
  size_t at = r.begin(EMR_FILLRGN);
  putRect(r.records, rc.left, rc.top, rc.right - 1, rc.bottom - 1);
  // The region takes 48 bytes: a 32-byte header, which ends with the region's bounding box, and
  // one 16-byte rectangle. Both use exclusive right and bottom edges, unlike the record's bounds
  // above.
  Put32(r.records, 32 + 16);
  Put32(r.records, index);
  for (uint32_t v : {32u, 1u, 1u, 16u}) Put32(r.records, v);
  putRect(r.records, rc.left, rc.top, rc.right, rc.bottom);
  putRect(r.records, rc.left, rc.top, rc.right, rc.bottom);
  r.finish(at);
  ReleaseObject(r, index);
  return 1;
}

void gdi::RecordSelect(DC& dc, Object& o) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainSelect(dc, o);
  uint32_t* slot = o.kind == Kind::Pen ? &r.pen : o.kind == Kind::Brush ? &r.brush : o.kind == Kind::Font ? &r.font : nullptr;
  if (!slot) return;
  // The new object is created and selected before the old one is released, so the delete record
  // does not name an object still selected. A stock object leaves 0 in the slot, as there is
  // nothing to delete later.
  uint32_t index = PutObject(r, o);
  putIndexRecord(r, EMR_SELECTOBJECT, index);
  ReleaseObject(r, *slot);
  *slot = index & kStockFlag ? 0 : index;
}

// Deletes the objects the metafile still holds. The saved slots are cleared first, or
// ReleaseObject would defer the same indexes again. An index may be both deferred and currently
// selected, so the lists are merged without duplicates to avoid deleting it twice.
void gdi::CloseObjects(Recorder& r) {
  r.savedSlots.clear();
  std::vector<uint32_t> open = r.deferred;
  for (uint32_t i : {r.pen, r.brush, r.font})
    if (std::find(open.begin(), open.end(), i) == open.end()) open.push_back(i);
  r.deferred.clear();
  for (uint32_t i : open) ReleaseObject(r, i);
  r.pen = r.brush = r.font = 0;
}

BOOL gdi::RecordText(DC& dc, LONG x, LONG y, LPCSTR text, int length) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainText(dc, x, y, text, length);
  std::vector<uint16_t> units = toUtf16(text, length);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc.handle, text, length, &extent);
  UINT h = dc.textAlign & TA_CENTER;
  LONG left = h == TA_RIGHT ? x - extent.cx : h == TA_CENTER ? x - extent.cx / 2 : x;
  LONG top = (dc.textAlign & TA_BASELINE) == TA_BASELINE || (dc.textAlign & TA_BOTTOM) ? y - extent.cy : y;
  r.include(left, top, left + extent.cx, top + extent.cy);
  size_t at = r.begin(EMR_EXTTEXTOUTW);
  putRect(r.records, left, top, left + extent.cx, top + extent.cy);
  Put32(r.records, 1);            // compatible graphics mode
  Put32(r.records, 0x3F800000);   // x scale 1.0
  Put32(r.records, 0x3F800000);   // y scale 1.0
  Put32(r.records, static_cast<uint32_t>(x));
  Put32(r.records, static_cast<uint32_t>(y));
  uint32_t n = static_cast<uint32_t>(units.size());
  Put32(r.records, n);
  Put32(r.records, 76);  // the string follows the fixed part
  Put32(r.records, 0);   // options: neither clipped nor opaque
  putRect(r.records, 0, 0, -1, -1);
  // Offset of the advances, after the padded text: five units take 10 bytes, padded to 12, so the
  // advances start at 88.
  Put32(r.records, 76 + ((n * 2 + 3) & ~3u));
  for (uint16_t u : units) {
    r.records.push_back(static_cast<uint8_t>(u));
    r.records.push_back(static_cast<uint8_t>(u >> 8));
  }
  while ((r.records.size() - at) % 4) r.records.push_back(0);
  // Advances of the characters: the whole extent over the count, the rest on the last one.
  LONG each = n ? extent.cx / static_cast<LONG>(n) : 0;
  for (uint32_t i = 0; i < n; ++i)
    Put32(r.records, static_cast<uint32_t>(i + 1 == n ? extent.cx - each * static_cast<LONG>(n - 1) : each));
  r.finish(at);
  return TRUE;
}

// Copies the rectangle with its top row first, leaving 0 where it lies outside the bitmap or the
// source has none. An inverted rectangle must be ruled out beforehand, because the size sets the
// allocation.
std::vector<uint32_t> gdi::SourcePixels(HDC source, const RECT& from, COLORREF& back) {
  LONG w = from.right - from.left, h = from.bottom - from.top;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
  DC* s = LookupDC(source);
  back = s ? s->bkColor : 0xFFFFFF;
  if (!s || !s->bitmap) return pixels;
  Bitmap& b = *s->bitmap;
  for (LONG y = 0; y < h; ++y) {
    LONG sy = from.top + y;
    if (sy < 0 || sy >= b.height) continue;
    for (LONG x = 0; x < w; ++x) {
      LONG sx = from.left + x;
      if (sx >= 0 && sx < b.width) pixels[static_cast<size_t>(y) * w + x] = b.row(sy)[sx];
    }
  }
  return pixels;
}

BOOL gdi::RecordBlt(DC& dc, const RECT& to, HDC source, const RECT& from, DWORD rop, bool stretch) {
  Recorder& r = *dc.recorder;
  if (r.plain) return PlainBlt(dc, to, source, from, rop, stretch);
  bool withSource = Rop3UsesSource(Rop3Index(rop));
  if (withSource && (from.right <= from.left || from.bottom <= from.top)) return TRUE;
  LONG dw = to.right - to.left, dh = to.bottom - to.top;
  r.include(std::min(to.left, to.right), std::min(to.top, to.bottom), std::max(to.left, to.right) - 1,
            std::max(to.top, to.bottom) - 1);
  size_t at = r.begin(stretch ? EMR_STRETCHBLT : EMR_BITBLT);
  putRect(r.records, std::min(to.left, to.right), std::min(to.top, to.bottom), std::max(to.left, to.right) - 1,
          std::max(to.top, to.bottom) - 1);
  for (LONG v : {to.left, to.top, dw, dh}) Put32(r.records, static_cast<uint32_t>(v));
  Put32(r.records, rop);
  Put32(r.records, 0);
  Put32(r.records, 0);
  for (uint32_t v : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u}) Put32(r.records, v);  // identity
  COLORREF back = 0xFFFFFF;
  std::vector<uint32_t> pixels;
  if (withSource) pixels = SourcePixels(source, from, back);
  LONG sw = from.right - from.left, sh = from.bottom - from.top;
  // Bytes ahead of the bitmap header; stretching adds the source width and height. A 2 by 3 source
  // has 24 bytes of pixels, starting at 140 in an unstretched blit and at 148 in a stretched one.
  uint32_t fixed = stretch ? 108 : 100;
  uint32_t bmi = withSource ? 40 : 0, bits = static_cast<uint32_t>(pixels.size() * 4);
  Put32(r.records, back);
  Put32(r.records, 0);  // colours as RGB
  Put32(r.records, withSource ? fixed : 0);
  Put32(r.records, bmi);
  Put32(r.records, withSource ? fixed + bmi : 0);
  Put32(r.records, bits);
  if (stretch) {
    Put32(r.records, static_cast<uint32_t>(sw));
    Put32(r.records, static_cast<uint32_t>(sh));
  }
  if (withSource) {
    // The height is negative because SourcePixels delivers the top row first, and 0x00200001 packs
    // one plane with 32 bits per pixel.
    for (uint32_t v : {40u, static_cast<uint32_t>(sw), static_cast<uint32_t>(-sh), 0x00200001u, 0u, bits, 0u, 0u, 0u, 0u})
      Put32(r.records, v);
    for (uint32_t p : pixels) Put32(r.records, p);
  }
  r.finish(at);
  return TRUE;
}

void gdi::DiscardRecorder(DC& dc) {
  delete dc.recorder;
  dc.recorder = nullptr;
}

namespace {

// A null description gives no units, and putHeader then writes offset 0. Otherwise both strings
// must be present, as the second is measured from just past the first NUL.
std::vector<uint16_t> descriptionUnits(LPCSTR d) {
  if (!d) return {};
  // "application\0picture\0\0": the two names and their NULs, the final NUL left out.
  size_t first = std::strlen(d);
  size_t second = std::strlen(d + first + 1);
  size_t n = first + 1 + second + 1;
  return toUtf16(d, static_cast<int>(n));
}

// With nothing drawn, the bounds are the empty rectangle 0, 0, -1, -1. The description follows 108
// fixed bytes, and CloseEnhMetaFile works out the same padded size for total, so the two formulas
// must change together.
void putHeader(std::vector<uint8_t>& out, const Recorder& r, uint32_t total, uint32_t records) {
  RECTL b = r.drawn ? r.bounds : RECTL{0, 0, -1, -1};
  RECTL f = r.frame;
  if (!r.frameGiven) {
    // Turns pixels into hundredths of a millimetre, in 64 bits because the product may pass 32. On
    // a device 1920 pixels and 480 millimetres wide, pixel 96 lies at 2400.
    auto mm = [](LONG v, LONG dev, LONG mm) { return static_cast<LONG>(int64_t(v) * mm * 100 / (dev ? dev : 1)); };
    f = {mm(b.left, r.device.cx, r.millimetres.cx), mm(b.top, r.device.cy, r.millimetres.cy),
         mm(b.right, r.device.cx, r.millimetres.cx), mm(b.bottom, r.device.cy, r.millimetres.cy)};
  }
  uint32_t n = static_cast<uint32_t>(r.description.size());
  Put32(out, EMR_HEADER);
  Put32(out, static_cast<uint32_t>(108 + ((n * 2 + 3) & ~3u)));
  putRect(out, b.left, b.top, b.right, b.bottom);
  putRect(out, f.left, f.top, f.right, f.bottom);
  Put32(out, ENHMETA_SIGNATURE);
  Put32(out, 0x10000);
  Put32(out, total);
  Put32(out, records);
  uint32_t handles = r.nextIndex;
  Put32(out, handles & 0xFFFF);  // nHandles and the reserved word
  Put32(out, n);
  Put32(out, n ? 108 : 0);
  Put32(out, 0);
  for (LONG v : {r.device.cx, r.device.cy, r.millimetres.cx, r.millimetres.cy}) Put32(out, static_cast<uint32_t>(v));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(r.millimetres.cx * 1000));
  Put32(out, static_cast<uint32_t>(r.millimetres.cy * 1000));
  for (uint16_t u : r.description) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  while (out.size() % 4) out.push_back(0);
}

}  // namespace

// Attaches a recorder to a fresh memory DC. Without a reference the screen supplies the device
// size, and that borrowed DC is released whether or not creation succeeds.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description) {
  HDC screen = reference ? 0 : GetDC(0);
  HDC ref = reference ? reference : screen;
  if (reference && !LookupDC(reference)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  HDC h = CreateCompatibleDC(ref);
  DC* dc = LookupDC(h);
  if (!dc) {
    if (screen) ReleaseDC(0, screen);
    return 0;
  }
  auto* r = new Recorder;
  r->device = {GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
  r->millimetres = {GetDeviceCaps(ref, HORZSIZE), GetDeviceCaps(ref, VERTSIZE)};
  if (screen) ReleaseDC(0, screen);
  if (frame) {
    r->frameGiven = true;
    r->frame = {frame->left, frame->top, frame->right, frame->bottom};
  }
  r->description = descriptionUnits(description);
  if (file) r->file = AbsolutePath(file);
  dc->recorder = r;
  return h;
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc || !dc->recorder || dc->recorder->plain) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Recorder& r = *dc->recorder;
  // The delete records must precede the end record, and the header is built last because it holds
  // the final size, record count and handle count.
  CloseObjects(r);
  size_t eof = r.begin(EMR_EOF);
  for (uint32_t v : {0u, 16u, 20u}) Put32(r.records, v);
  r.finish(eof);
  std::vector<uint8_t> bytes;
  uint32_t headerSize = static_cast<uint32_t>(108 + ((r.description.size() * 2 + 3) & ~size_t(3)));
  putHeader(bytes, r, static_cast<uint32_t>(headerSize + r.records.size()), r.count + 1);
  bytes.insert(bytes.end(), r.records.begin(), r.records.end());
  // Copied because discarding the recorder destroys r. If the write fails, the result is 0 but the
  // DC is already gone, so closing cannot be repeated.
  std::string file = r.file;
  DiscardRecorder(*dc);
  DeleteDC(hdc);
  if (!file.empty() && !WriteFileReplacing(file, bytes)) return 0;
  return StoreEnhMetaFile(std::move(bytes));
}
