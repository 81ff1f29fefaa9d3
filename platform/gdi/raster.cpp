#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef SOLVARINE_KERNEL
#define SOLVARINE_KERNEL
#endif

namespace gdi {
namespace {

// The pixel whose centre a crossing passes, held inside the coordinate range.
LONG pixelOf(double x) {
  double p = std::ceil(x - 0.5);
  return std::isnan(p) ? 0 : static_cast<LONG>(std::clamp(p, -2147483648.0, 2147483647.0));
}

inline uint32_t mask(bool bit) { return bit ? 0xFFFFFFFFu : 0u; }

// d' = (d & a) ^ b for a two-input function with its first input fixed: lo for 0, hi for 1.
inline void reduce(bool f0, bool f1, uint32_t& a, uint32_t& b) {
  a = mask(f0 != f1);
  b = mask(f0);
}

inline int wrap(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace

PdOp PdOp::FromTable(unsigned t) {
  PdOp op;
  reduce(t & 1, (t >> 1) & 1, op.a0, op.b0);
  reduce((t >> 2) & 1, (t >> 3) & 1, op.a1, op.b1);
  return op;
}

unsigned Rop3PatternTable(DWORD rop) {
  BYTE i = Rop3Index(rop);
  unsigned t = 0;
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned d = 0; d < 2; ++d)
      if ((i >> ((p << 2) | d)) & 1) t |= 1u << (2 * p + d);
  return t;
}

uint32_t Rop3Pixel(BYTE index, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (unsigned k = 0; k < 8; ++k) {
    if (!((index >> k) & 1)) continue;
    r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// With the pattern fixed for a pixel, the operation is a function of source and destination:
// d' = (d & A) ^ B with A and B picked per bit by the source bit.
struct SdOp {
  uint32_t a0, b0, a1, b1;
  SdOp(BYTE index, uint32_t p) {
    uint32_t f[4];  // f[2s + d]: the result bits for each source and destination bit
    for (unsigned s = 0; s < 2; ++s)
      for (unsigned d = 0; d < 2; ++d) {
        uint32_t hi = mask((index >> (4 | (s << 1) | d)) & 1), lo = mask((index >> ((s << 1) | d)) & 1);
        f[2 * s + d] = (p & hi) | (~p & lo);
      }
    a0 = f[0] ^ f[1];
    b0 = f[0];
    a1 = f[2] ^ f[3];
    b1 = f[2];
  }
  uint32_t apply(uint32_t s, uint32_t d) const {
    uint32_t a = (s & a1) | (~s & a0), b = (s & b1) | (~s & b0);
    return ((d & a) ^ b) & 0xFFFFFF;
  }
};

void Rop3Row(BYTE index, uint32_t* d, const uint32_t* s, const uint32_t* pat, int patWidth, int patPhase, int n) {
  switch (index) {
    case 0xCC: std::memmove(d, s, sizeof(uint32_t) * n); return;
    case 0x88: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;
    case 0xEE: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;
    case 0x66: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;
    case 0x33: for (int i = 0; i < n; ++i) d[i] = ~s[i] & 0xFFFFFF; return;
    default: break;
  }
  if (patWidth == 1) {
    SdOp op(index, *pat);
    for (int i = 0; i < n; ++i) d[i] = op.apply(s[i], d[i]);
    return;
  }
  int k = patPhase;
  for (int i = 0; i < n; ++i) {
    d[i] = SdOp(index, pat[k]).apply(s[i], d[i]);
    if (++k == patWidth) k = 0;
  }
}

Paint ColourPaint(COLORREF colour, unsigned table) {
  Paint p;
  p.op = PdOp::FromTable(table);
  p.colour = ToPixel(colour);
  return p;
}

Paint PenPaint(const DC& dc) {
  Paint p = ColourPaint(dc.pen ? dc.pen->logical.lopnColor : 0, Rop2Table(dc.rop2));
  p.none = !dc.pen || dc.pen->style() == PS_NULL;
  return p;
}

Paint BrushPaint(const DC& dc, const Brush* brush, unsigned table) {
  Paint p = ColourPaint(brush ? brush->logical.lbColor : 0, table);
  p.none = !brush || brush->isNull();
  if (p.none || brush->logical.lbStyle == BS_SOLID) return p;
  p.brush = brush;
  p.origin = dc.brushOrg;
  p.hatchOpaque = dc.bkMode == OPAQUE;
  p.hatchBack = ToPixel(dc.bkColor);
  return p;
}

namespace {

// A constant colour under a pattern operation reduces to d' = (d & a) ^ b for the whole run.
struct SolidInk {
  uint32_t a, b;
  explicit SolidInk(const Paint& paint) {
    const PdOp& op = paint.op;
    a = (paint.colour & op.a1) | (~paint.colour & op.a0);
    b = ((paint.colour & op.b1) | (~paint.colour & op.b0)) & 0xFFFFFF;
  }
};

// The stores of a run: plain copies of b when a is 0 (most drawing), else the bitwise step.
// Long runs (backgrounds, horizontal lines) are where the time goes, so this loop is vectorised.
SOLVARINE_KERNEL void solidRun(uint32_t* p, LONG n, uint32_t a, uint32_t b) {
  if (a == 0) {
    for (LONG i = 0; i < n; ++i) p[i] = b;
    return;
  }
  for (LONG i = 0; i < n; ++i) p[i] = ((p[i] & a) ^ b) & 0xFFFFFF;
}

void brushRun(uint32_t* row, LONG y, LONG x0, LONG x1, const Paint& paint) {
  const Brush& br = *paint.brush;
  int py = wrap(y - paint.origin.y, br.patHeight);
  const uint32_t* pat = br.pattern.data() + py * br.patWidth;
  const uint8_t* hatch = br.hatchMask.empty() ? nullptr : br.hatchMask.data() + py * br.patWidth;
  int k = wrap(x0 - paint.origin.x, br.patWidth);
  for (LONG x = x0; x < x1; ++x) {
    uint32_t p = pat[k];
    if (hatch && !hatch[k]) {
      if (paint.hatchOpaque) row[x] = paint.op.apply(paint.hatchBack, row[x]);
    } else {
      row[x] = paint.op.apply(p, row[x]);
    }
    if (++k == br.patWidth) k = 0;
  }
}

// Rows [y0, y1) of one run of columns [x0, x1), already inside the drawable area.
void paintRows(Bitmap& bitmap, LONG y0, LONG y1, LONG x0, LONG x1, const Paint& paint) {
  if (paint.brush) {
    for (LONG y = y0; y < y1; ++y) {
      brushRun(bitmap.row(y), y, x0, x1, paint);
      bitmap.written(y, x0, x1);
    }
    return;
  }
  SolidInk ink(paint);
  uint32_t* row = bitmap.row(y0) + x0;
  const LONG n = x1 - x0;
  if (n == 1) {
    // A column: one store a row.
    for (LONG y = y0; y < y1; ++y, row += bitmap.width) {
      *row = ink.a ? ((*row & ink.a) ^ ink.b) & 0xFFFFFF : ink.b;
      bitmap.written(y, x0, x1);
    }
    return;
  }
  for (LONG y = y0; y < y1; ++y, row += bitmap.width) {
    solidRun(row, n, ink.a, ink.b);
    bitmap.written(y, x0, x1);
  }
}

// The first band of the clip that ends below row y.
std::vector<Band>::const_iterator bandAt(const RegionData& region, LONG y) {
  const auto& bands = region.bands();
  return std::upper_bound(bands.begin(), bands.end(), y, [](LONG v, const Band& b) { return v < b.bottom; });
}

}  // namespace

void FillSpan(DC& dc, LONG y, LONG x0, LONG x1, const Paint& paint) {
  if (paint.none || x0 >= x1 || !dc.bitmap) return;
  const auto* spans = dc.drawable.row(y);
  if (!spans) return;
  for (const auto& s : *spans) {
    if (s.x0 >= x1) break;
    LONG a = std::max(x0, s.x0), b = std::min(x1, s.x1);
    if (a < b) paintRows(*dc.bitmap, y, y + 1, a, b, paint);
  }
}

void FillBlock(DC& dc, LONG x0, LONG y0, LONG x1, LONG y1, const Paint& paint) {
  if (paint.none || x0 >= x1 || y0 >= y1 || !dc.bitmap) return;
  const auto end = dc.drawable.bands().end();
  for (auto band = bandAt(dc.drawable, y0); band != end && band->top < y1; ++band) {
    LONG top = std::max(y0, band->top), bottom = std::min(y1, band->bottom);
    const auto& spans = band->spans;
    // One span of the band holds the block (a column, or a clip of one rectangle): rows at once.
    auto first = std::upper_bound(spans.begin(), spans.end(), x0, [](LONG v, const Span& s) { return v < s.x1; });
    if (first == spans.end() || first->x0 >= x1) continue;
    if (first + 1 == spans.end() || (first + 1)->x0 >= x1) {
      paintRows(*dc.bitmap, top, bottom, std::max(x0, first->x0), std::min(x1, first->x1), paint);
      continue;
    }
    // Several spans: row-major, as a row's runs come in order.
    for (LONG y = top; y < bottom; ++y)
      for (auto s = first; s != spans.end() && s->x0 < x1; ++s)
        paintRows(*dc.bitmap, y, y + 1, std::max(x0, s->x0), std::min(x1, s->x1), paint);
  }
}

void FillRows(DC& dc, LONG firstRow, const std::vector<std::vector<Span>>& rows, const Paint& paint) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (const auto& s : rows[i]) FillSpan(dc, firstRow + static_cast<LONG>(i), s.x0, s.x1, paint);
}

void FillRegion(DC& dc, const RegionData& region, const Paint& paint) {
  if (paint.none) return;
  for (const auto& band : region.bands())
    for (LONG y = band.top; y < band.bottom; ++y)
      for (const auto& s : band.spans) FillSpan(dc, y, s.x0, s.x1, paint);
}

std::vector<std::vector<Span>> ScanPolygon(const double* xs, const double* ys, int count, int fillMode,
                                           LONG clipTop, LONG clipBottom, LONG& firstRow) {
  std::vector<std::vector<Span>> rows;
  firstRow = 0;
  if (count < 3) return rows;
  double yMin = ys[0], yMax = ys[0];
  for (int i = 1; i < count; ++i) {
    yMin = std::min(yMin, ys[i]);
    yMax = std::max(yMax, ys[i]);
  }
  // Row y is sampled at y + 0.5; rows whose centre lies within [yMin, yMax) can hold pixels.
  LONG top = static_cast<LONG>(std::max<double>(clipTop, std::ceil(yMin - 0.5)));
  LONG bottom = static_cast<LONG>(std::min<double>(clipBottom, std::ceil(yMax - 0.5)));
  if (top >= bottom) return rows;
  firstRow = top;
  rows.resize(bottom - top);
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> cross;
  for (LONG y = top; y < bottom; ++y) {
    double cy = y + 0.5;
    cross.clear();
    for (int i = 0; i < count; ++i) {
      int j = (i + 1) % count;
      double y0 = ys[i], y1 = ys[j];
      if (y0 == y1) continue;
      bool down = y1 > y0;
      double lo = down ? y0 : y1, hi = down ? y1 : y0;
      if (cy < lo || cy >= hi) continue;
      double x = xs[i] + (cy - y0) * (xs[j] - xs[i]) / (y1 - y0);
      cross.push_back({x, down ? 1 : -1});
    }
    std::sort(cross.begin(), cross.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    auto& row = rows[y - top];
    int wind = 0;
    for (size_t k = 0; k + 1 < cross.size(); ++k) {
      wind += fillMode == WINDING ? cross[k].dir : 1;
      bool in = fillMode == WINDING ? wind != 0 : (wind & 1);
      if (!in) continue;
      // Pixel x is inside when its centre x + 0.5 lies in [xa, xb).
      LONG x0 = pixelOf(cross[k].x), x1 = pixelOf(cross[k + 1].x);
      if (x0 >= x1) continue;
      if (!row.empty() && row.back().x1 >= x0) row.back().x1 = std::max(row.back().x1, x1);
      else row.push_back({x0, x1});
    }
  }
  return rows;
}

}  // namespace gdi
