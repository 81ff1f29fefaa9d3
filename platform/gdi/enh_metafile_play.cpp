// Replaying an enhanced metafile: the frame is mapped onto the target rectangle and every record
// becomes the drawing call it was made from, so a metafile played at its recorded size gives the
// pixels of drawing directly.
#include <algorithm>
#include <cmath>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

// Checks records on the way in and draws them on the way out. RecordMinimum and RecordBodySound
// bound each record after the header when bytes are set from outside; PlayEnhMetaFile later walks
// the stored bytes, and Player reads fields at fixed offsets without testing lengths again. A
// field newly read by Player therefore has to be covered by one of the two checks. mappingOf
// derives one Mapping from the header, which Player applies to the coordinates of drawing records.
// Player saves the target DC when built, fills an object table as create records arrive, and on
// destruction restores the DC before deleting what the table still holds.
size_t gdi::RecordMinimum(DWORD type) {
  switch (type) {
    case EMR_SETBKMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETMAPMODE:
    // The type and length take 8 bytes, and one 32-bit parameter follows.
    case EMR_RESTOREDC: return 12;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    // Only the byte count and the mode are fixed here; the region data after them may be absent,
    // which RecordBodySound allows for.
    case EMR_EXTSELECTCLIPRGN: return 16;
    case EMR_INTERSECTCLIPRECT: return 24;
    // The 32-byte region header starts at 28, so the rectangles begin at 60.
    case EMR_PAINTRGN: return 60;
    case EMR_MOVETOEX:
    case EMR_LINETO: return 16;
    case EMR_SETPIXELV: return 20;
    case EMR_EOF: return 20;
    case EMR_RECTANGLE: return 24;
    case EMR_CREATEBRUSHINDIRECT: return 24;
    case EMR_CREATEPEN: return 28;
    case EMR_POLYLINE:
    case EMR_POLYGON: return 28;
    case EMR_FILLRGN: return 64;
    case EMR_BITBLT: return 100;
    // The source width and height at 100 and 104 follow the fields shared with EMR_BITBLT.
    case EMR_STRETCHBLT: return 108;
    // The object index ends at 12, the font's fixed fields take 28 bytes and the face name 32
    // units of 2 bytes: 12 + 28 + 64 = 104. This lets font() scan the whole name without a length
    // test.
    case EMR_EXTCREATEFONTINDIRECTW: return 104;
    case EMR_EXTTEXTOUTW: return 76;
    // Just type and length, which is also all that EMR_SAVEDC needs.
    default: return 8;
  }
}

namespace {

constexpr LONG kMaxBitmapSide = 1 << 15;

// Subtracting after the first test avoids a sum that could wrap. For size 100 and offset 90,
// length 10 passes and 11 fails.
bool within(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

// The bitmap a blit record carries: a 40-byte header, 32 bits a pixel, rows up or down.
bool blitBitsSound(const uint8_t* p, size_t size, LONG& width, LONG& height) {
  uint32_t offBmi = Get32(p + 84), cbBmi = Get32(p + 88), offBits = Get32(p + 92), cbBits = Get32(p + 96);
  // A width left at 0 is how blit() learns that the record carries no source bitmap.
  width = height = 0;
  if (cbBmi == 0) return cbBits == 0;
  if (cbBmi < 40 || !within(offBmi, cbBmi, size) || !within(offBits, cbBits, size)) return false;
  const uint8_t* h = p + offBmi;
  width = GetLong(h + 4);
  // Widened to 64 bits so that the most negative height can be negated. A negative height marks
  // rows stored top down.
  int64_t rows = GetLong(h + 8);
  if (rows < -kMaxBitmapSide || rows > kMaxBitmapSide) return false;
  height = static_cast<LONG>(rows < 0 ? -rows : rows);
  // The word at 12 holds the planes in its low half and the bits per pixel in its high half.
  if (Get32(h) != 40 || (Get32(h + 12) >> 16) != 32 || Get32(h + 16) != 0) return false;
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  // A 2 by 3 bitmap needs 24 bytes. Both sides at the limit need 2^32, more than the 32-bit cbBits
  // can state, so that pair is refused.
  return uint64_t(width) * height * 4 <= cbBits;
}

}  // namespace

bool gdi::RecordBodySound(DWORD type, const uint8_t* p, size_t size) {
  // Must come first: the cases below subtract fixed lengths from size, which is unsigned and would
  // wrap on a shorter record.
  if (size < RecordMinimum(type)) return false;
  switch (type) {
    case EMR_POLYLINE:
    case EMR_POLYGON: {
      uint64_t n = Get32(p + 24);
      // Points take 8 bytes each from offset 28, so a 44-byte record holds at most two.
      return n >= 1 && n <= (size - 28) / 8;
    }
    case EMR_FILLRGN: {
      uint64_t cb = Get32(p + 24), n = Get32(p + 40);
      // The region data starts at 32 with its own 32-byte header. In a 96-byte record cb can be at
      // most 64, which leaves room for (64 - 32) / 16 = 2 rectangles.
      return Get32(p + 32) == 32 && cb >= 32 && cb <= size - 32 && n <= (cb - 32) / 16;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      LONG w, h;
      return blitBitsSound(p, size, w, h);
    }
    case EMR_EXTTEXTOUTW: {
      uint64_t n = Get32(p + 44), off = Get32(p + 48);
      return n <= size && within(off, n * 2, size);
    }
    case EMR_PAINTRGN: {
      // Laid out like EMR_FILLRGN but without a brush index, so the region header and its count
      // sit 4 bytes earlier.
      uint64_t cb = Get32(p + 24), n = Get32(p + 36);
      return Get32(p + 28) == 32 && cb >= 32 && cb <= size - 28 && n <= (cb - 32) / 16;
    }
    case EMR_EXTSELECTCLIPRGN: {
      // No region data, or a header of 32 bytes and its rectangles within the record.
      uint64_t cb = Get32(p + 8);
      if (cb == 0) return true;
      if (cb < 32 || cb > size - 16 || Get32(p + 16) != 32) return false;
      return Get32(p + 24) <= (cb - 32) / 16;
    }
    default: return true;
  }
}

namespace {

// Device coordinates are held within 2^24 of the origin: a record may name any point, and the
// drawing's sums and differences of coordinates stay in range.
constexpr double kFarthestPoint = 1 << 24;

// Scales about the frame's corner (fx, fy), which lands on (ox, oy). With ox 10, fx 100 and sx
// 0.5, x(120) is 10 + 20 * 0.5 = 20.
struct Mapping {
  double ox = 0, oy = 0, sx = 1, sy = 1, fx = 0, fy = 0;
  LONG x(double v) const { return held(ox + (v - fx) * sx); }
  LONG y(double v) const { return held(oy + (v - fy) * sy); }
  static LONG held(double v) {
    // NaN compares false with both limits, so clamp would hand it on to lround, which has no
    // defined result for it; hence the test first.
    return std::isnan(v) ? 0 : static_cast<LONG>(std::lround(std::clamp(v, -kFarthestPoint, kFarthestPoint)));
  }
};

// The frame, in device units of the reference, onto rect; a scale that moves no pixel across
// the picture is taken as 1.
Mapping mappingOf(const uint8_t* header, const RECT& rect) {
  LONG devX = GetLong(header + 72), devY = GetLong(header + 76);
  LONG mmX = GetLong(header + 80), mmY = GetLong(header + 84);
  // The frame is in hundredths of a millimetre. An edge at 2540 on a device of 960 pixels over 254
  // mm gives 2540 * 960 / 25400 = 96 pixels. Without a positive millimetre size the value is taken
  // as pixels already.
  auto px = [](LONG v, LONG dev, LONG mm) { return mm > 0 ? double(v) * dev / (mm * 100.0) : double(v); };
  double l = px(GetLong(header + 24), devX, mmX), t = px(GetLong(header + 28), devY, mmY);
  double r = px(GetLong(header + 32), devX, mmX), b = px(GetLong(header + 36), devY, mmY);
  Mapping m;
  // A whole-pixel frame corner keeps whole coordinates exact when the scale is 1.
  m.fx = std::round(l);
  m.fy = std::round(t);
  m.ox = rect.left;
  m.oy = rect.top;
  double w = rect.right - rect.left, h = rect.bottom - rect.top;
  // A frame 99.6 pixels wide played onto 100 keeps scale 1, while onto 200 it gets 200 / 99.6. An
  // empty or reversed frame also keeps 1, which avoids dividing by zero.
  if (r > l && std::fabs(w - (r - l)) >= 1) m.sx = w / (r - l);
  if (b > t && std::fabs(h - (b - t)) >= 1) m.sy = h / (b - t);
  return m;
}

std::string toUtf8(const uint8_t* p, uint32_t n) {
  std::string out;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
    // A high surrogate is joined with the low one after it, when there is one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i then steps over the second unit.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
      uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The target's state is saved around the replay; the metafile's clip is taken within the clip
// the target had.
class Player {
 public:
  // The DC must be valid, as it is dereferenced here; PlayEnhMetaFile checks it beforehand. The
  // target's clip is copied before any record can change it, and the table always has slot 0,
  // which keep() never fills.
  Player(HDC hdc, const Mapping& m, uint32_t handles) : hdc_(hdc), map_(m), objects_(handles ? handles : 1, 0) {
    DC& dc = *LookupDC(hdc);
    hadClip_ = dc.hasClip;
    clip_ = dc.clip;
    base_ = SaveDC(hdc);
  }
  ~Player() {
    // Restoring to an absolute level also drops saves the metafile left unmatched. It comes before
    // the deletions so that the target's own objects are selected again by then.
    RestoreDC(hdc_, base_);
    for (HGDIOBJ o : objects_)
      if (o) DeleteObject(o);
  }
  void play(DWORD type, const uint8_t* p, size_t size);

 private:
  HGDIOBJ object(uint32_t index) const {
    // The high bit marks a stock object by its number. Any other index outside the table, or an
    // empty slot, gives 0, and the callers then skip the record.
    if (index & 0x80000000u) return GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
    return index < objects_.size() ? objects_[index] : 0;
  }
  // Takes ownership of o: an index that cannot be stored has it deleted at once, and an occupied
  // slot gives up its old object first, so nothing is leaked.
  void keep(uint32_t index, HGDIOBJ o) {
    if (index == 0 || index >= objects_.size()) {
      DeleteObject(o);
      return;
    }
    if (objects_[index]) DeleteObject(objects_[index]);
    objects_[index] = o;
  }
  void points(DWORD type, const uint8_t* p);
  void fillRegion(const uint8_t* p);
  void blit(DWORD type, const uint8_t* p, size_t size);
  void text(const uint8_t* p);
  void font(const uint8_t* p);
  void clip(const uint8_t* p);
  void paintRegion(const uint8_t* p);
  void save();
  void restore(int relative);

  HDC hdc_;
  Mapping map_;
  // Indexed by the numbers the records use; 0 marks a free slot.
  std::vector<HGDIOBJ> objects_;
  // The save level of the target's state, below which restore() does not go.
  int base_ = 0;
  bool hadClip_ = false;
  RegionData clip_;
};

// The clip's rectangles are device units of the picture, mapped like every coordinate.
void Player::clip(const uint8_t* p) {
  if (Get32(p + 8) == 0) {
    // With no region data the clip goes back to what the target had at the start: its saved
    // region, or none at all when the handle is 0.
    HRGN initial = hadClip_ ? CreateRectRgn(0, 0, 0, 0) : 0;
    if (initial) LookupRegion(initial)->data = clip_;
    SelectClipRgn(hdc_, initial);
    if (initial) DeleteObject(initial);
    return;
  }
  uint32_t n = Get32(p + 16 + 8);
  RegionData data;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = p + 16 + 32 + 16 * i;
    data = RegionData::Combine(
        data, RegionData::FromRect(map_.x(GetLong(r)), map_.y(GetLong(r + 4)), map_.x(GetLong(r + 8)), map_.y(GetLong(r + 12))),
        RegionOp::Or);
  }
  // Without this step a metafile's clip could open up areas the target had closed off.
  if (hadClip_) data = RegionData::Combine(clip_, data, RegionOp::And);
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  LookupRegion(h)->data = std::move(data);
  SelectClipRgn(hdc_, h);
  DeleteObject(h);
}

void Player::paintRegion(const uint8_t* p) {
  uint32_t n = Get32(p + 36);
  RegionData data;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = p + 60 + 16 * i;
    // The rectangles are joined before painting so that a pixel covered by two of them after
    // mapping is painted once; under an inverting mix, painting it twice would undo it.
    data = RegionData::Combine(
        data, RegionData::FromRect(map_.x(GetLong(r)), map_.y(GetLong(r + 4)), map_.x(GetLong(r + 8)), map_.y(GetLong(r + 12))),
        RegionOp::Or);
  }
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  LookupRegion(h)->data = std::move(data);
  PaintRgn(hdc_, h);
  DeleteObject(h);
}

// Bytes from outside nest no deeper than a drawing would: saves past the depth are passed over.
void Player::save() {
  constexpr int kMostSaves = 4096;
  // The depth above base_ counts only the saves made by the metafile's own records.
  if (static_cast<int>(LookupDC(hdc_)->saved.size()) - base_ < kMostSaves) SaveDC(hdc_);
}

// Saved states are the metafile's own: a restore never reaches below the state kept for the replay.
void Player::restore(int relative) {
  int depth = static_cast<int>(LookupDC(hdc_)->saved.size());
  // Negative values count back from the newest state, positive ones up from base_. With base_ 3
  // and depth 5, -1 gives 5, -2 gives 4 and 1 gives 4, while -3 and 0 give 3, the replay's own
  // state, and are passed over.
  int to = relative < 0 ? depth + relative + 1 : base_ + relative;
  if (to > base_ && to <= depth) RestoreDC(hdc_, to);
}

void Player::points(DWORD type, const uint8_t* p) {
  uint32_t n = Get32(p + 24);
  // For bytes from outside, RecordBodySound has already held n to the points that fit in the
  // record.
  std::vector<POINT> pts(n);
  for (uint32_t i = 0; i < n; ++i) pts[i] = {map_.x(GetLong(p + 28 + 8 * i)), map_.y(GetLong(p + 32 + 8 * i))};
  if (type == EMR_POLYLINE) Polyline(hdc_, pts.data(), static_cast<int>(n));
  else Polygon(hdc_, pts.data(), static_cast<int>(n));
}

void Player::fillRegion(const uint8_t* p) {
  uint32_t n = Get32(p + 40);
  HBRUSH brush = object(Get32(p + 28));
  if (!brush) return;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = p + 64 + 16 * i;
    RECT rc{map_.x(GetLong(r)), map_.y(GetLong(r + 4)), map_.x(GetLong(r + 8)), map_.y(GetLong(r + 12))};
    FillRect(hdc_, &rc, brush);
  }
}

void Player::blit(DWORD type, const uint8_t* p, size_t size) {
  LONG x = GetLong(p + 24), y = GetLong(p + 28), cx = GetLong(p + 32), cy = GetLong(p + 36);
  DWORD rop = Get32(p + 40);
  // The size is the difference of the mapped edges, not a scaled width, so neighbouring blits
  // meet. At scale 1.5 from 0, a blit at 1 of width 1 covers 2 to 3 and the next one starts at 3.
  // Adding as double keeps x + cx from overflowing.
  LONG dx = map_.x(x), dy = map_.y(y), dw = map_.x(double(x) + cx) - dx, dh = map_.y(double(y) + cy) - dy;
  LONG w, h;
  blitBitsSound(p, size, w, h);
  // No source bitmap, so the operation works on the brush and the target alone.
  if (!w) {
    PatBlt(hdc_, dx, dy, dw, dh, rop);
    return;
  }
  HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
  int bw, bh;
  uint32_t* pixels = BitmapPixels(bitmap, &bw, &bh);
  const uint8_t* bits = p + Get32(p + 92);
  bool topDown = GetLong(p + Get32(p + 84) + 8) < 0;
  for (LONG r = 0; r < h; ++r) {
    // Rows stored bottom up are read from the last one back, so that pixels is filled top down
    // either way.
    const uint8_t* row = bits + static_cast<size_t>(topDown ? r : h - 1 - r) * w * 4;
    // The top byte of each stored pixel is dropped, leaving 24 bits of colour.
    for (LONG c = 0; c < w; ++c) pixels[static_cast<size_t>(r) * w + c] = Get32(row + 4 * c) & 0xFFFFFF;
  }
  HDC source = CreateCompatibleDC(hdc_);
  HGDIOBJ old = SelectObject(source, bitmap);
  LONG sx = GetLong(p + 44), sy = GetLong(p + 48);
  // EMR_BITBLT has no source size of its own; it is the unmapped target size.
  LONG sw = type == EMR_STRETCHBLT ? GetLong(p + 100) : cx, sh = type == EMR_STRETCHBLT ? GetLong(p + 104) : cy;
  // The plain copy is used only when mapping left the size alone. An EMR_BITBLT 10 wide played at
  // twice the size has dw 20 against sw 10 and is stretched.
  if (dw == sw && dh == sh) BitBlt(hdc_, dx, dy, dw, dh, source, sx, sy, rop);
  else StretchBlt(hdc_, dx, dy, dw, dh, source, sx, sy, sw, sh, rop);
  // The bitmap is taken out of the source DC before either is deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

void Player::text(const uint8_t* p) {
  // The count is in 16-bit units and the offset runs from the start of the record. The call below
  // passes the UTF-8 byte length, which differs from the count for text beyond ASCII.
  std::string s = toUtf8(p + Get32(p + 48), Get32(p + 44));
  TextOutA(hdc_, map_.x(GetLong(p + 36)), map_.y(GetLong(p + 40)), s.data(), static_cast<int>(s.size()));
}

void Player::font(const uint8_t* p) {
  LOGFONTA lf{};
  const uint8_t* f = p + 12;
  lf.lfHeight = GetLong(f);
  lf.lfWidth = GetLong(f + 4);
  lf.lfEscapement = GetLong(f + 8);
  lf.lfOrientation = GetLong(f + 12);
  lf.lfWeight = GetLong(f + 16);
  lf.lfItalic = f[20];
  lf.lfUnderline = f[21];
  lf.lfStrikeOut = f[22];
  lf.lfCharSet = f[23];
  lf.lfOutPrecision = f[24];
  lf.lfClipPrecision = f[25];
  lf.lfQuality = f[26];
  lf.lfPitchAndFamily = f[27];
  uint32_t n = 0;
  while (n < LF_FACESIZE && (f[28 + 2 * n] | f[29 + 2 * n])) ++n;
  std::string face = toUtf8(f + 28, n);
  // lf starts zeroed and its last byte is never written, so a name cut short here still ends in a
  // zero.
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  keep(Get32(p + 8), CreateFontIndirectA(&lf));
}

void Player::play(DWORD type, const uint8_t* p, size_t size) {
  switch (type) {
    case EMR_SETBKMODE: SetBkMode(hdc_, static_cast<int>(Get32(p + 8))); break;
    case EMR_SETROP2: SetROP2(hdc_, static_cast<int>(Get32(p + 8))); break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(hdc_, static_cast<int>(Get32(p + 8))); break;
    case EMR_SETTEXTALIGN: SetTextAlign(hdc_, Get32(p + 8)); break;
    case EMR_SETTEXTCOLOR: SetTextColor(hdc_, Get32(p + 8)); break;
    case EMR_SETBKCOLOR: SetBkColor(hdc_, Get32(p + 8)); break;
    case EMR_MOVETOEX: MoveToEx(hdc_, map_.x(GetLong(p + 8)), map_.y(GetLong(p + 12)), nullptr); break;
    case EMR_LINETO: LineTo(hdc_, map_.x(GetLong(p + 8)), map_.y(GetLong(p + 12))); break;
    case EMR_SETPIXELV: SetPixel(hdc_, map_.x(GetLong(p + 8)), map_.y(GetLong(p + 12)), Get32(p + 16)); break;
    case EMR_RECTANGLE:
      Rectangle(hdc_, map_.x(GetLong(p + 8)), map_.y(GetLong(p + 12)), map_.x(GetLong(p + 16)), map_.y(GetLong(p + 20)));
      break;
    case EMR_POLYLINE:
    case EMR_POLYGON: points(type, p); break;
    case EMR_CREATEPEN:
      // The width is stored as a point, of which only x is used; that is why the word at 20 is
      // skipped.
      keep(Get32(p + 8), CreatePen(static_cast<int>(Get32(p + 12)), GetLong(p + 16), Get32(p + 24)));
      break;
    case EMR_CREATEBRUSHINDIRECT: {
      LOGBRUSH b{Get32(p + 12), Get32(p + 16), Get32(p + 20)};
      // A pattern brush's third field would be a bitmap handle, which means nothing in a replay,
      // so the brush becomes a solid one of the recorded colour.
      if (b.lbStyle == BS_PATTERN) b.lbStyle = BS_SOLID;
      keep(Get32(p + 8), CreateBrushIndirect(&b));
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: font(p); break;
    case EMR_SELECTOBJECT:
      if (HGDIOBJ o = object(Get32(p + 8))) SelectObject(hdc_, o);
      break;
    case EMR_DELETEOBJECT: {
      uint32_t i = Get32(p + 8);
      // A selected object is freed once the DC lets go of it, so it stays drawable till then.
      if (i && i < objects_.size() && objects_[i]) {
        DeleteObject(objects_[i]);
        // Clearing the slot keeps the destructor from deleting the object a second time and frees
        // the index for a later create record.
        objects_[i] = 0;
      }
      break;
    }
    case EMR_FILLRGN: fillRegion(p); break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT: blit(type, p, size); break;
    case EMR_EXTTEXTOUTW: text(p); break;
    case EMR_SETMAPMODE: SetMapMode(hdc_, static_cast<int>(Get32(p + 8))); break;
    case EMR_SETWINDOWEXTEX: SetWindowExtEx(hdc_, GetLong(p + 8), GetLong(p + 12), nullptr); break;
    case EMR_SETWINDOWORGEX: SetWindowOrgEx(hdc_, GetLong(p + 8), GetLong(p + 12), nullptr); break;
    case EMR_SETVIEWPORTEXTEX: SetViewportExtEx(hdc_, GetLong(p + 8), GetLong(p + 12), nullptr); break;
    case EMR_SETVIEWPORTORGEX: SetViewportOrgEx(hdc_, GetLong(p + 8), GetLong(p + 12), nullptr); break;
    case EMR_SAVEDC: save(); break;
    case EMR_RESTOREDC: restore(GetLong(p + 8)); break;
    case EMR_INTERSECTCLIPRECT:
      IntersectClipRect(hdc_, map_.x(GetLong(p + 8)), map_.y(GetLong(p + 12)), map_.x(GetLong(p + 16)), map_.y(GetLong(p + 20)));
      break;
    case EMR_EXTSELECTCLIPRGN: clip(p); break;
    case EMR_PAINTRGN: paintRegion(p); break;
    default: break;  // records this player does not draw
  }
}

}  // namespace

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE h, const RECT* rect) {
  EnhMetaFile* m = LookupEnhMetaFile(h);
  if (!m || !LookupDC(hdc) || !rect) {
    // An unknown metafile decides the error even when the DC or the rectangle is bad as well.
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The bytes were checked when they came in; a metafile never changes once made.
  const uint8_t* p = m->bytes.data();
  size_t size = m->bytes.size(), at = Get32(p + 4);
  // Only the low 16 bits of the word at 56 are the handle count. It includes slot 0, so a count of
  // 3 allows indexes 1 and 2.
  Player player(hdc, mappingOf(p, *rect), Get32(p + 56) & 0xFFFF);
  while (at + 8 <= size) {
    DWORD type = Get32(p + at);
    uint32_t length = Get32(p + at + 4);
    if (type == EMR_EOF) break;
    player.play(type, p + at, length);
    // Moving forward relies on a length of at least 8, which recordsSound requires of bytes from
    // outside.
    at += length;
  }
  return TRUE;
}
