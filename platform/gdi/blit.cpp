// Block transfers: each destination row is one call of the row operation, clipped to the
// destination's drawable area and to the source bitmap.
#include <algorithm>
#include <vector>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// The brush row a transfer reads its pattern from; a hatch's gaps take the background colour.
class PatternRows {
 public:
  PatternRows(const DC& dc) : dc_(dc), brush_(dc.brush) {
    if (!brush_ || brush_->isNull()) solid_ = 0;
    else if (brush_->logical.lbStyle == BS_SOLID) solid_ = ToPixel(brush_->logical.lbColor);
    else return;
    brush_ = nullptr;
  }
  // Sets pat, width and phase for row y starting at column x.
  void at(LONG y, LONG x, const uint32_t*& pat, int& width, int& phase) {
    if (!brush_) {
      pat = &solid_;
      width = 1;
      phase = 0;
      return;
    }
    int w = brush_->patWidth, h = brush_->patHeight;
    int py = ((y - dc_.brushOrg.y) % h + h) % h;
    row_.assign(brush_->pattern.begin() + py * w, brush_->pattern.begin() + (py + 1) * w);
    if (!brush_->hatchMask.empty())
      for (int i = 0; i < w; ++i)
        if (!brush_->hatchMask[py * w + i]) row_[i] = ToPixel(dc_.bkColor);
    pat = row_.data();
    width = w;
    phase = ((x - dc_.brushOrg.x) % w + w) % w;
  }

 private:
  const DC& dc_;
  const Brush* brush_;
  uint32_t solid_ = 0;
  std::vector<uint32_t> row_;
};

// Writes src[0 .. n) (the source pixels of destination columns x .. x + n) into row y of dc.
void writeRow(DC& dc, BYTE index, LONG y, LONG x, const uint32_t* src, LONG n, PatternRows& pattern) {
  const auto* spans = dc.drawable.row(y);
  if (!spans) return;
  uint32_t* row = dc.bitmap->row(y);
  for (const auto& s : *spans) {
    LONG a = std::max(x, s.x0), b = std::min(x + n, s.x1);
    if (a >= b) continue;
    const uint32_t* pat;
    int width, phase;
    pattern.at(y, a, pat, width, phase);
    Rop3Row(index, row + a, src ? src + (a - x) : row + a, pat, width, phase, b - a);
    dc.bitmap->written(y, a, b);
  }
}

struct Source {
  Bitmap* bitmap = nullptr;
  std::vector<uint32_t> copy;  // the source block, when source and destination share a bitmap
  LONG left = 0, top = 0, width = 0;
  const uint32_t* row(LONG y) const {
    return copy.empty() ? bitmap->row(y) : copy.data() + static_cast<size_t>(y - top) * width - left;
  }
};

bool sourceOf(HDC hdc, BYTE index, Source& s) {
  if (!Rop3UsesSource(index)) return true;
  DC* dc = LookupDC(hdc);
  if (!dc || !dc->bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  s.bitmap = dc->bitmap;
  return true;
}

}  // namespace

static BOOL bitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop) {
  DC* dc = LookupDC(dest);
  BYTE index = Rop3Index(rop);
  Source src;
  if (!dc || !dc->bitmap || !sourceOf(source, index, src)) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  if (dc->recorder)
    return RecordBlt(*dc, RECT{x, y, x + width, y + height}, source, RECT{srcX, srcY, srcX + width, srcY + height}, rop,
                     false);
  PatternRows pattern(*dc);
  // Only the part on the destination is worked out, however far the extent reaches; the ends are
  // taken wide so no sum passes the range.
  int64_t wx0 = std::max<int64_t>(x, 0), wx1 = std::min<int64_t>(int64_t(x) + width, dc->bitmap->width);
  int64_t wy0 = std::max<int64_t>(y, 0), wy1 = std::min<int64_t>(int64_t(y) + height, dc->bitmap->height);
  if (src.bitmap) {
    // Only the part with source pixels is written.
    wx0 = std::max<int64_t>(wx0, int64_t(x) - srcX);
    wx1 = std::min<int64_t>(wx1, int64_t(x) + (int64_t(src.bitmap->width) - srcX));
    wy0 = std::max<int64_t>(wy0, int64_t(y) - srcY);
    wy1 = std::min<int64_t>(wy1, int64_t(y) + (int64_t(src.bitmap->height) - srcY));
  }
  if (wx0 >= wx1 || wy0 >= wy1) return TRUE;
  LONG x0 = LONG(wx0), x1 = LONG(wx1), y0 = LONG(wy0), y1 = LONG(wy1);
  if (src.bitmap) {
    if (src.bitmap == dc->bitmap) {
      src.left = LONG(int64_t(x0) - x + srcX);
      src.top = LONG(int64_t(y0) - y + srcY);
      src.width = x1 - x0;
      for (LONG r = y0; r < y1; ++r) {
        const uint32_t* from = src.bitmap->row(LONG(int64_t(r) - y + srcY)) + src.left;
        src.copy.insert(src.copy.end(), from, from + src.width);
      }
    }
  }
  for (LONG r = y0; r < y1; ++r) {
    const uint32_t* s = src.bitmap ? src.row(LONG(int64_t(r) - y + srcY)) + (int64_t(x0) - x + srcX) : nullptr;
    writeRow(*dc, index, r, x0, s, x1 - x0, pattern);
  }
  return TRUE;
}

namespace {

// Nearest source index of destination index i of n, over m source pixels.
inline int64_t sample(int64_t i, int64_t n, int64_t m, bool flip) {
  int64_t j = ((2 * i + 1) * m) / (2 * n);
  return flip ? m - 1 - j : j;
}

}  // namespace

static BOOL stretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
    return bitBlt(dest, x, y, width, height, source, srcX, srcY, rop);
  DC* dc = LookupDC(dest);
  BYTE index = Rop3Index(rop);
  Source src;
  if (!dc || !dc->bitmap || !sourceOf(source, index, src)) return FALSE;
  if (!width || !height || !srcWidth || !srcHeight) return TRUE;
  if (dc->recorder) {
    LONG sl = std::min(srcX, srcX + srcWidth), st = std::min(srcY, srcY + srcHeight);
    return RecordBlt(*dc, RECT{x, y, x + width, y + height}, source,
                     RECT{sl, st, sl + std::abs(srcWidth), st + std::abs(srcHeight)}, rop, true);
  }
  bool flipX = (width < 0) != (srcWidth < 0), flipY = (height < 0) != (srcHeight < 0);
  // A negative extent runs back from the given edge, which it includes.
  // Taken wide: an extent may run back past the start of the range.
  int64_t dl = width < 0 ? int64_t(x) + width + 1 : x, dt = height < 0 ? int64_t(y) + height + 1 : y;
  int64_t dw = std::llabs(width), dh = std::llabs(height);
  int64_t sl = srcWidth < 0 ? int64_t(srcX) + srcWidth + 1 : srcX;
  int64_t st = srcHeight < 0 ? int64_t(srcY) + srcHeight + 1 : srcY;
  int64_t sw = std::llabs(srcWidth), sh = std::llabs(srcHeight);
  PatternRows pattern(*dc);
  // Only the rows and columns that fall on the bitmap are worked out, however large the extent.
  LONG r0 = LONG(std::max<int64_t>(0, -dt)), r1 = LONG(std::min<int64_t>(dh, int64_t(dc->bitmap->height) - dt));
  LONG i0 = LONG(std::max<int64_t>(0, -dl)), i1 = LONG(std::min<int64_t>(dw, int64_t(dc->bitmap->width) - dl));
  if (r0 >= r1 || i0 >= i1) return TRUE;
  if (!src.bitmap) {
    for (LONG r = r0; r < r1; ++r) writeRow(*dc, index, LONG(dt + r), LONG(dl + i0), nullptr, i1 - i0, pattern);
    return TRUE;
  }
  Bitmap& sb = *src.bitmap;
  // A transfer within one bitmap reads from a copy, so source and destination may overlap.
  std::vector<uint32_t> copy;
  if (&sb == dc->bitmap) copy.assign(sb.data(), sb.data() + sb.count());
  const uint32_t* base = copy.empty() ? sb.data() : copy.data();
  // The columns [i0, i1) that fall on the bitmap, whatever the extent; each one's source column is
  // the same on every row, so it is found once.
  std::vector<uint32_t> line(static_cast<size_t>(i1 - i0));
  std::vector<int64_t> columns(static_cast<size_t>(i1 - i0));
  LONG first = i1, last = -1;
  for (LONG i = i0; i < i1; ++i) {
    int64_t sx = sl + sample(i, dw, sw, flipX);
    columns[i - i0] = sx;
    if (sx < 0 || sx >= sb.width) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first > last) return TRUE;
  for (LONG r = r0; r < r1; ++r) {
    int64_t sy = st + sample(r, dh, sh, flipY);
    if (sy < 0 || sy >= sb.height) continue;
    const uint32_t* from = base + static_cast<size_t>(sy) * sb.width;
    for (LONG i = first; i <= last; ++i) {
      int64_t sx = columns[i - i0];
      if (sx >= 0 && sx < sb.width) line[i - i0] = from[sx];
    }
    writeRow(*dc, index, LONG(dt + r), LONG(dl + first), line.data() + (first - i0), last - first + 1, pattern);
  }
  return TRUE;
}

namespace {

bool mapped(HDC hdc) {
  DC* dc = LookupDC(hdc);
  return dc && !dc->recorder && !dc->mapping.identity();
}

// Ends and extents past the range are held at its limits.
RECT deviceOf(HDC hdc, int x, int y, int width, int height) {
  DC* dc = LookupDC(hdc);
  RECT r{x, y, Mapping::held(int64_t(x) + width), Mapping::held(int64_t(y) + height)};
  return dc && !dc->recorder ? dc->mapping.rect(r) : r;
}

int across(LONG from, LONG to) { return Mapping::held(int64_t(to) - from); }

}  // namespace

// Both ends are mapped to device units first; a mapping that makes the two sizes differ
// stretches.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop) {
  if (!mapped(dest) && !mapped(source)) return bitBlt(dest, x, y, width, height, source, srcX, srcY, rop);
  if (width <= 0 || height <= 0) return LookupDC(dest) ? TRUE : FALSE;
  RECT d = deviceOf(dest, x, y, width, height);
  RECT s = source ? deviceOf(source, srcX, srcY, width, height) : d;
  return stretchBlt(dest, d.left, d.top, across(d.left, d.right), across(d.top, d.bottom), source, s.left, s.top,
                    across(s.left, s.right), across(s.top, s.bottom), rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  if (!mapped(dest) && !mapped(source))
    return stretchBlt(dest, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, rop);
  RECT d = deviceOf(dest, x, y, width, height);
  RECT s = source ? deviceOf(source, srcX, srcY, srcWidth, srcHeight) : d;
  return stretchBlt(dest, d.left, d.top, across(d.left, d.right), across(d.top, d.bottom), source, s.left, s.top,
                    across(s.left, s.right), across(s.top, s.bottom), rop);
}
