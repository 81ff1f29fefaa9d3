// Replaying a plain metafile in the DC's own coordinates. The DC's state is saved around the
// replay, and the metafile's clip is taken within the clip the DC had.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// Replays a stored plain metafile by turning its records back into ordinary drawing calls on the
// target DC. PlayMetaFile() steps through the records and passes each to play(), which decodes the
// 16-bit parameters and keeps created objects in a table that later records address by place. The
// constructor saves the DC's state and clip, and the destructor undoes what the replay selected
// and frees the objects left in the table. Parameter lengths are not tested again here, so the
// bytes must have passed the checks for plain metafiles.
class PlainPlayer {
 public:
  PlainPlayer(HDC hdc, uint32_t objects) : hdc_(hdc), objects_(objects, 0) {
    DC& dc = *LookupDC(hdc);
    // Copied before the first record runs, because every region the metafile selects is combined
    // with this clip and not with the one then current.
    hadClip_ = dc.hasClip;
    clip_ = dc.clip;
    base_ = SaveDC(hdc);
  }
  ~PlainPlayer() {
    // The old state comes back first, so that the metafile's objects are no longer selected when
    // they are deleted.
    RestoreDC(hdc_, base_);
    for (HGDIOBJ o : objects_)
      if (o) DeleteObject(o);
  }
  void play(WORD function, const uint8_t* p, size_t size);

 private:
  // A new object takes the lowest free place; with none free it is dropped.
  void keep(HGDIOBJ o) {
    // Records name objects by place, so the choice of the lowest free one has to match the
    // numbering used when the records were written.
    auto at = std::find(objects_.begin(), objects_.end(), HGDIOBJ(0));
    if (at == objects_.end()) DeleteObject(o);
    else *at = o;
  }
  // An index past the table gives 0, the same as a free place, and the callers then skip the
  // record.
  HGDIOBJ object(uint32_t index) const { return index < objects_.size() ? objects_[index] : 0; }
  void selectClip(HGDIOBJ region);
  void font(const uint8_t* p, size_t size);
  void region(const uint8_t* p, size_t size);
  void blit(WORD function, const uint8_t* p, size_t size);
  void save();
  void restore(int16_t saved);

  HDC hdc_;
  std::vector<HGDIOBJ> objects_;
  int base_ = 0;
  bool hadClip_ = false;
  RegionData clip_;
};

void PlainPlayer::selectClip(HGDIOBJ h) {
  Region* r = LookupRegion(h);
  if (!r) return;
  // Without an original clip the region stands alone; otherwise the intersection keeps the replay
  // from drawing outside what the DC allowed.
  RegionData next = hadClip_ ? RegionData::Combine(clip_, r->data, RegionOp::And) : r->data;
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  LookupRegion(clip)->data = std::move(next);
  SelectClipRgn(hdc_, clip);
  // SelectClipRgn works from a copy of the region, so the temporary handle can go at once.
  DeleteObject(clip);
}

void PlainPlayer::font(const uint8_t* p, size_t size) {
  LOGFONTA lf{};
  lf.lfHeight = GetShort(p);
  lf.lfWidth = GetShort(p + 2);
  lf.lfEscapement = GetShort(p + 4);
  lf.lfOrientation = GetShort(p + 6);
  lf.lfWeight = GetShort(p + 8);
  lf.lfItalic = p[10];
  lf.lfUnderline = p[11];
  lf.lfStrikeOut = p[12];
  lf.lfCharSet = p[13];
  lf.lfOutPrecision = p[14];
  lf.lfClipPrecision = p[15];
  lf.lfQuality = p[16];
  lf.lfPitchAndFamily = p[17];
  // The copy stops one short of the array, so the zero from the initialisation still ends the
  // name. The record check guarantees at least 18 bytes, which keeps the subtraction from
  // wrapping.
  size_t n = std::min<size_t>(size - 18, LF_FACESIZE - 1);
  for (size_t i = 0; i < n && p[18 + i]; ++i) lf.lfFaceName[i] = static_cast<char>(p[18 + i]);
  keep(CreateFontIndirectA(&lf));
}

void PlainPlayer::region(const uint8_t* p, size_t size) {
  std::vector<Band> bands;
  // The same function that checked the record now runs again to collect its bands.
  PlainRegionBands(p, size, &bands);
  RegionData data;
  for (const Band& b : bands)
    for (const Span& s : b.spans)
      data = RegionData::Combine(data, RegionData::FromRect(s.x0, b.top, s.x1, b.bottom), RegionOp::Or);
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  LookupRegion(h)->data = std::move(data);
  keep(h);
}

void PlainPlayer::blit(WORD function, const uint8_t* p, size_t size) {
  bool stretch = function == META_DIBSTRETCHBLT;
  const uint8_t* dib = p + (stretch ? 20 : 16);
  LONG w, h;
  // Called again for the dimensions; both are positive after the check made when the bytes came
  // in.
  DibSound(dib, size - (stretch ? 20 : 16), w, h);
  DWORD rop = Get32(p);
  LONG sh, sw, sy, sx, dh, dw, dy, dx;
  if (stretch) {
    // Parameters are stored last argument first, so the heights come before the widths and y
    // before x.
    sh = GetShort(p + 4), sw = GetShort(p + 6), sy = GetShort(p + 8), sx = GetShort(p + 10);
    dh = GetShort(p + 12), dw = GetShort(p + 14), dy = GetShort(p + 16), dx = GetShort(p + 18);
  } else {
    // The unstretched form has one size, used for source and destination alike.
    sy = GetShort(p + 4), sx = GetShort(p + 6), sh = dh = GetShort(p + 8), sw = dw = GetShort(p + 10);
    dy = GetShort(p + 12), dx = GetShort(p + 14);
  }
  HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
  int bw, bh;
  uint32_t* pixels = BitmapPixels(bitmap, &bw, &bh);
  bool topDown = GetLong(dib + 8) < 0;
  for (LONG r = 0; r < h; ++r) {
    // A bottom-up bitmap stores its lowest row first, so with h = 3 the top row is read from data
    // row 2.
    const uint8_t* row = dib + 40 + static_cast<size_t>(topDown ? r : h - 1 - r) * w * 4;
    // The top byte of each stored pixel is dropped.
    for (LONG c = 0; c < w; ++c) pixels[static_cast<size_t>(r) * w + c] = Get32(row + 4 * c) & 0xFFFFFF;
  }
  HDC source = CreateCompatibleDC(hdc_);
  HGDIOBJ old = SelectObject(source, bitmap);
  if (stretch) StretchBlt(hdc_, dx, dy, dw, dh, source, sx, sy, sw, sh, rop);
  else BitBlt(hdc_, dx, dy, dw, dh, source, sx, sy, rop);
  // The old bitmap is put back first, so the temporary one is not selected in a DC when it is
  // deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

// Bytes from outside nest no deeper than a drawing would: saves past the depth are passed over.
void PlainPlayer::save() {
  constexpr int kMostSaves = 4096;
  // Depth is counted from the level saved for the replay, so states the caller had saved before do
  // not use up the limit.
  if (static_cast<int>(LookupDC(hdc_)->saved.size()) - base_ < kMostSaves) SaveDC(hdc_);
}

// Saved states are the metafile's own: a restore never reaches below the state kept for the replay.
void PlainPlayer::restore(int16_t saved) {
  DC* dc = LookupDC(hdc_);
  int depth = static_cast<int>(dc->saved.size());
  // Negative numbers count back from the latest save, positive ones up from the metafile's first.
  // With base_ 2 and depth 4, -1 leads to 4, -2 to 3 and 1 to 3.
  int to = saved < 0 ? depth + saved + 1 : base_ + saved;
  // In that example -3 would lead to 2, the state the destructor needs, so it is ignored, as is 0.
  if (to > base_ && to <= depth) RestoreDC(hdc_, to);
}

void PlainPlayer::play(WORD function, const uint8_t* p, size_t size) {
  // Reads a signed 16-bit parameter at a byte offset.
  auto s = [p](size_t at) { return static_cast<int>(GetShort(p + at)); };
  switch (function) {
    case META_SETBKMODE: SetBkMode(hdc_, s(0)); break;
    case META_SETMAPMODE: SetMapMode(hdc_, s(0)); break;
    case META_SETROP2: SetROP2(hdc_, s(0)); break;
    case META_SETSTRETCHBLTMODE: SetStretchBltMode(hdc_, s(0)); break;
    case META_SETTEXTALIGN: SetTextAlign(hdc_, Get16(p)); break;
    case META_SETBKCOLOR: SetBkColor(hdc_, Get32(p)); break;
    case META_SETTEXTCOLOR: SetTextColor(hdc_, Get32(p)); break;
    // Pairs are stored y first, hence offset 2 for x and 0 for y here and in the cases like it.
    case META_SETWINDOWORG: SetWindowOrgEx(hdc_, s(2), s(0), nullptr); break;
    case META_SETWINDOWEXT: SetWindowExtEx(hdc_, s(2), s(0), nullptr); break;
    case META_SETVIEWPORTORG: SetViewportOrgEx(hdc_, s(2), s(0), nullptr); break;
    case META_SETVIEWPORTEXT: SetViewportExtEx(hdc_, s(2), s(0), nullptr); break;
    case META_LINETO: LineTo(hdc_, s(2), s(0)); break;
    case META_MOVETO: MoveToEx(hdc_, s(2), s(0), nullptr); break;
    case META_SETPIXEL: SetPixel(hdc_, s(6), s(4), Get32(p)); break;
    // Stored as bottom, right, top, left, so the offsets run backwards.
    case META_RECTANGLE: Rectangle(hdc_, s(6), s(4), s(2), s(0)); break;
    case META_INTERSECTCLIPRECT: IntersectClipRect(hdc_, s(6), s(4), s(2), s(0)); break;
    case META_POLYGON:
    case META_POLYLINE: {
      int n = Get16(p);
      std::vector<POINT> pts(static_cast<size_t>(n));
      // Points in a list are stored x first, unlike single coordinate pairs.
      for (int i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = {s(2 + 4 * i), s(4 + 4 * i)};
      if (function == META_POLYLINE) Polyline(hdc_, pts.data(), n);
      else Polygon(hdc_, pts.data(), n);
      break;
    }
    case META_TEXTOUT: {
      int n = Get16(p);
      // Skips the padding byte after text of odd length: for 5 characters the y coordinate is at 8
      // and x at 10.
      size_t after = 2 + static_cast<size_t>(n) + (n % 2);
      TextOutA(hdc_, s(after + 2), s(after), reinterpret_cast<const char*>(p + 2), n);
      break;
    }
    case META_PATBLT: PatBlt(hdc_, s(10), s(8), s(6), s(4), Get32(p)); break;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT: blit(function, p, size); break;
    case META_CREATEPENINDIRECT: keep(CreatePen(s(0), s(2), Get32(p + 6))); break;
    case META_CREATEBRUSHINDIRECT: {
      LOGBRUSH b{Get16(p), Get32(p + 2), Get16(p + 6)};
      // A record holds only 16 bits in the place of a pattern handle, which cannot name a bitmap
      // here, so the brush becomes a solid one in the recorded colour.
      if (b.lbStyle == BS_PATTERN) b.lbStyle = BS_SOLID;
      keep(CreateBrushIndirect(&b));
      break;
    }
    case META_CREATEFONTINDIRECT: font(p, size); break;
    case META_CREATEREGION: region(p, size); break;
    case META_SELECTOBJECT:
    case META_SELECTCLIPREGION:
      if (HGDIOBJ o = object(Get16(p))) {
        // A region becomes the clip under either function; any other kind of object in a clip
        // record is ignored.
        if (LookupRegion(o)) selectClip(o);
        else if (function == META_SELECTOBJECT) SelectObject(hdc_, o);
      }
      break;
    case META_PAINTREGION:
      if (HGDIOBJ o = object(Get16(p)); o && LookupRegion(o)) PaintRgn(hdc_, o);
      break;
    case META_DELETEOBJECT: {
      uint32_t i = Get16(p);
      if (i < objects_.size() && objects_[i]) {
        DeleteObject(objects_[i]);
        // Clearing the place lets keep() reuse it and stops the destructor from deleting the
        // object a second time.
        objects_[i] = 0;
      }
      break;
    }
    case META_SAVEDC: save(); break;
    case META_RESTOREDC: restore(GetShort(p)); break;
    default: break;
  }
}

}  // namespace

BOOL PlayMetaFile(HDC hdc, HMETAFILE h) {
  EnhMetaFile* m = LookupMetaFile(h);
  // Both handles are tested before the player is built, since its constructor uses the DC without
  // a check.
  if (!m || !LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The bytes were checked when they came in; a metafile never changes once made.
  const uint8_t* p = m->bytes.data();
  size_t size = m->bytes.size(), at = kPlainHeader;
  // The object count in the header fixes the table size for the whole replay.
  PlainPlayer player(hdc, Get16(p + 10));
  while (at + 6 <= size) {
    size_t length = static_cast<size_t>(Get32(p + at)) * 2;
    WORD function = Get16(p + at + 4);
    if (function == META_EOF) break;
    // Lengths include the 6 bytes of size and function; the check for at least 3 words keeps this
    // difference from wrapping.
    player.play(function, p + at + 6, length - 6);
    at += length;
  }
  return TRUE;
}
