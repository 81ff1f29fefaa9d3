// The plain metafile DC: the drawing calls as records of the published 16-bit layout. Objects
// live in a table whose lowest free place each new one takes; stock objects are written as
// objects of their own, since the layout has no way to name them.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// Appends each drawing call to the byte buffer of the DC's Recorder, between a beginPlain that
// returns the record's start and a finishPlain that is handed it back. CreateMetaFileA attaches
// the Recorder to a memory DC, the Plain functions fill it, and CloseMetaFile puts the header in
// front, stores the bytes and discards DC and Recorder. The recorder's pen, brush and font slots
// hold the table index last selected, with 0 for none. Signed coordinates saturate to 16 bits
// here, so 40000 is written as 32767 rather than wrapping to a negative number.
int16_t clamp16(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, -32768, 32767)); }

void put16(Recorder& r, LONG v) { Put16(r.records, static_cast<uint16_t>(clamp16(v))); }

void putShorts(Recorder& r, std::initializer_list<LONG> values) {
  for (LONG v : values) put16(r, v);
}

// Takes a table index, writes the record that creates the object and returns the index, which the
// caller must later release. Whatever is neither pen nor brush is cast to Font, so only those
// three kinds may be passed in.
uint32_t createObject(Recorder& r, const Object& o) {
  uint32_t index = r.newIndex();
  if (o.kind == Kind::Pen) {
    const LOGPEN& p = static_cast<const Pen&>(o).logical;
    size_t at = r.beginPlain(META_CREATEPENINDIRECT);
    Put16(r.records, p.lopnStyle);
    putShorts(r, {p.lopnWidth.x, p.lopnWidth.y});
    Put32(r.records, p.lopnColor);
    r.finishPlain(at);
  } else if (o.kind == Kind::Brush) {
    const LOGBRUSH& b = static_cast<const Brush&>(o).logical;
    size_t at = r.beginPlain(META_CREATEBRUSHINDIRECT);
    // A pattern brush is written as a solid one in its lbColor, and only a hatched brush keeps its
    // lbHatch.
    Put16(r.records, b.lbStyle == BS_PATTERN ? BS_SOLID : b.lbStyle);
    Put32(r.records, b.lbColor);
    Put16(r.records, b.lbStyle == BS_HATCHED ? b.lbHatch : 0);
    r.finishPlain(at);
  } else {
    const LOGFONTA& f = static_cast<const Font&>(o).logical;
    size_t at = r.beginPlain(META_CREATEFONTINDIRECT);
    putShorts(r, {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight});
    for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                   f.lfQuality, f.lfPitchAndFamily})
      r.records.push_back(b);
    size_t n = strnlen(f.lfFaceName, LF_FACESIZE - 1);
    // The name fills all 32 bytes, zeros after its end. At most 31 characters are taken, so a
    // terminator is always there.
    for (size_t i = 0; i < LF_FACESIZE; ++i) r.records.push_back(i < n ? static_cast<uint8_t>(f.lfFaceName[i]) : 0);
    r.finishPlain(at);
  }
  return index;
}

void selectIndex(Recorder& r, uint32_t index) {
  size_t at = r.beginPlain(META_SELECTOBJECT);
  // Indices count from 1 in the recorder, leaving 0 free to mean none, but from 0 in the records:
  // index 3 is written as 2.
  Put16(r.records, index - 1);
  r.finishPlain(at);
}

WORD valueFunction(DWORD type) {
  switch (type) {
    case EMR_SETBKMODE: return META_SETBKMODE;
    case EMR_SETROP2: return META_SETROP2;
    case EMR_SETSTRETCHBLTMODE: return META_SETSTRETCHBLTMODE;
    case EMR_SETTEXTALIGN: return META_SETTEXTALIGN;
    case EMR_SETMAPMODE: return META_SETMAPMODE;
    case EMR_SETTEXTCOLOR: return META_SETTEXTCOLOR;
    default: return META_SETBKCOLOR;
  }
}

// The 40-byte header and the pixels, bottom row first.
void putDib(Recorder& r, LONG width, LONG height, const std::vector<uint32_t>& pixels) {
  // Four bytes a pixel with no row padding, since 32-bit rows already end on a 4-byte boundary. In
  // the header, 0x00200001 packs two words: 1 plane in the low one, 32 bits a pixel in the high
  // one.
  uint32_t bits = static_cast<uint32_t>(pixels.size() * 4);
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0x00200001u, 0u, bits, 0u, 0u, 0u, 0u})
    Put32(r.records, v);
  for (LONG y = height - 1; y >= 0; --y)
    for (LONG x = 0; x < width; ++x) Put32(r.records, pixels[static_cast<size_t>(y) * width + x]);
}

}  // namespace

void gdi::PlainValue(DC& dc, DWORD type, DWORD value) {
  Recorder& r = *dc.recorder;
  WORD function = valueFunction(type);
  size_t at = r.beginPlain(function);
  // Colours take two words; the modes and the alignment take one, so only their low 16 bits are
  // kept.
  if (function == META_SETTEXTCOLOR || function == META_SETBKCOLOR) Put32(r.records, value);
  else Put16(r.records, value);
  r.finishPlain(at);
}

BOOL gdi::PlainPoint(DC& dc, DWORD type, LONG x, LONG y) {
  Recorder& r = *dc.recorder;
  size_t at = r.beginPlain(type == EMR_LINETO ? META_LINETO : META_MOVETO);
  // Parameters go in reverse of the call's order, y before x, as in the other plain records with
  // coordinates; only point lists keep x first.
  putShorts(r, {y, x});
  r.finishPlain(at);
  // A line also ends at its point, so the DC's position moves for both record types.
  dc.position = {x, y};
  return TRUE;
}

// A polyline longer than a record holds goes on in the next from its last point; a polygon keeps
// the points a record holds.
BOOL gdi::PlainPoints(DC& dc, DWORD type, const POINT* points, int count) {
  Recorder& r = *dc.recorder;
  constexpr int kMost = 0xFFFF;
  for (int from = 0; from < count;) {
    int n = std::min(count - from, kMost);
    size_t at = r.beginPlain(type == EMR_POLYLINE ? META_POLYLINE : META_POLYGON);
    Put16(r.records, static_cast<uint32_t>(n));
    for (int i = from; i < from + n; ++i) putShorts(r, {points[i].x, points[i].y});
    r.finishPlain(at);
    if (type != EMR_POLYLINE || from + n >= count) break;
    // The last point written is repeated as the first of the next record, so no segment is lost.
    // With 70000 points the first record holds 0 to 65534, and the second starts at 65534 with the
    // remaining 4466.
    from += n - 1;
  }
  return TRUE;
}

BOOL gdi::PlainRectangle(DC& dc, LONG left, LONG top, LONG right, LONG bottom) {
  Recorder& r = *dc.recorder;
  size_t at = r.beginPlain(META_RECTANGLE);
  putShorts(r, {bottom, right, top, left});
  r.finishPlain(at);
  return TRUE;
}

COLORREF gdi::PlainPixel(DC& dc, LONG x, LONG y, COLORREF colour) {
  Recorder& r = *dc.recorder;
  size_t at = r.beginPlain(META_SETPIXEL);
  Put32(r.records, colour & 0xFFFFFF);
  putShorts(r, {y, x});
  r.finishPlain(at);
  return colour & 0xFFFFFF;
}

void gdi::PlainSelect(DC& dc, Object& o) {
  Recorder& r = *dc.recorder;
  // Other kinds have no slot here and leave no record.
  uint32_t* slot = o.kind == Kind::Pen ? &r.pen : o.kind == Kind::Brush ? &r.brush : o.kind == Kind::Font ? &r.font : nullptr;
  if (!slot) return;
  uint32_t index = createObject(r, o);
  selectIndex(r, index);
  // The old object is released only after the new one is selected, so it is not given up while
  // still the current one. Its index is also still taken when the new object asks for one.
  ReleaseObject(r, *slot);
  *slot = index;
}

// The brush is selected for a pattern copy of the rectangle, then the DC's own brush again.
int gdi::PlainFillRect(DC& dc, const RECT& rc, Brush& brush) {
  Recorder& r = *dc.recorder;
  // An empty or inverted rectangle writes nothing and still reports success.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return 1;
  uint32_t fill = createObject(r, brush);
  selectIndex(r, fill);
  size_t at = r.beginPlain(META_PATBLT);
  Put32(r.records, PATCOPY);
  putShorts(r, {rc.bottom - rc.top, rc.right - rc.left, rc.top, rc.left});
  r.finishPlain(at);
  // If no brush has been recorded yet, the DC's own is written now, so that playback has something
  // to return to before the fill brush is released.
  if (!r.brush && dc.brush) r.brush = createObject(r, *dc.brush);
  if (r.brush) selectIndex(r, r.brush);
  ReleaseObject(r, fill);
  return 1;
}

BOOL gdi::PlainText(DC& dc, LONG x, LONG y, LPCSTR text, int length) {
  Recorder& r = *dc.recorder;
  int n = std::min(length, 0xFFFF);
  size_t at = r.beginPlain(META_TEXTOUT);
  Put16(r.records, static_cast<uint32_t>(n));
  r.records.insert(r.records.end(), text, text + n);
  // Records are made of whole words, so an odd text gets a zero byte after it; the count stays the
  // true length, 5 for five characters in six bytes.
  if (n % 2) r.records.push_back(0);
  putShorts(r, {y, x});
  r.finishPlain(at);
  return TRUE;
}

BOOL gdi::PlainBlt(DC& dc, const RECT& to, HDC source, const RECT& from, DWORD rop, bool stretch) {
  Recorder& r = *dc.recorder;
  LONG dw = to.right - to.left, dh = to.bottom - to.top, sw = from.right - from.left, sh = from.bottom - from.top;
  // A raster operation that ignores the source needs no bitmap, so the source DC is not read and a
  // pattern record with the target rectangle is enough.
  if (!Rop3UsesSource(Rop3Index(rop))) {
    size_t at = r.beginPlain(META_PATBLT);
    Put32(r.records, rop);
    putShorts(r, {dh, dw, to.top, to.left});
    r.finishPlain(at);
    return TRUE;
  }
  if (sw <= 0 || sh <= 0) return TRUE;
  COLORREF back = 0xFFFFFF;
  std::vector<uint32_t> pixels = SourcePixels(source, from, back);
  size_t at = r.beginPlain(stretch ? META_DIBSTRETCHBLT : META_DIBBITBLT);
  Put32(r.records, rop);
  // The pixels were already cut out to the source rectangle, so the source origin is written as 0,
  // 0. Without stretching there is one size only, and it is the source's.
  if (stretch) putShorts(r, {sh, sw, 0, 0, dh, dw, to.top, to.left});
  else putShorts(r, {0, 0, sh, sw, to.top, to.left});
  putDib(r, sw, sh, pixels);
  r.finishPlain(at);
  return TRUE;
}

HDC CreateMetaFileA(LPCSTR file) {
  HDC screen = GetDC(0);
  HDC h = CreateCompatibleDC(screen);
  DC* dc = LookupDC(h);
  if (!dc) {
    if (screen) ReleaseDC(0, screen);
    return 0;
  }
  auto* r = new Recorder;
  r->plain = true;
  r->device = {GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  r->millimetres = {GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE)};
  if (screen) ReleaseDC(0, screen);
  // The path is made absolute now, so a change of the current directory before CloseMetaFile does
  // not move the output.
  if (file) r->file = AbsolutePath(file);
  dc->recorder = r;
  return h;
}

HMETAFILE CloseMetaFile(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc || !dc->recorder || !dc->recorder->plain) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Recorder& r = *dc->recorder;
  // Objects are closed and the end record written before the size is taken, since the header's
  // word count covers them too.
  CloseObjects(r);
  r.finishPlain(r.beginPlain(META_EOF));
  std::vector<uint8_t> bytes;
  uint32_t words = static_cast<uint32_t>((kPlainHeader + r.records.size()) / 2);
  Put16(bytes, 1);  // in memory
  Put16(bytes, kPlainHeader / 2);
  Put16(bytes, 0x0300);
  Put32(bytes, words);
  Put16(bytes, r.nextIndex - 1);
  Put32(bytes, r.largest);
  Put16(bytes, 0);
  bytes.insert(bytes.end(), r.records.begin(), r.records.end());
  // The name is copied out because r refers to the Recorder that the next call discards. From
  // there on the DC is gone, even if writing the file fails and 0 is returned.
  std::string file = r.file;
  DiscardRecorder(*dc);
  DeleteDC(hdc);
  if (!file.empty() && !WritePlainFile(file, bytes)) return 0;
  return StoreEnhMetaFile(std::move(bytes), true);
}
