#pragma once
// The raster core: raster operations evaluated bitwise on whole pixels, and spans written through
// a DC's clip. Every shape becomes rows of spans; every span is one tight loop.
#include <vector>

#include "platform/gdi/gdi_object.h"

#pragma GCC visibility push(default)

namespace gdi {

// A function of pattern and destination, from its 4-bit truth table (bit 2p + d), reduced to
// d' = (d & A) ^ B, where A and B are picked per bit by the pattern's bit.
struct PdOp {
  uint32_t a0, b0, a1, b1;
  static PdOp FromTable(unsigned table);
  uint32_t apply(uint32_t p, uint32_t d) const {
    uint32_t a = (p & a1) | (~p & a0), b = (p & b1) | (~p & b0);
    return ((d & a) ^ b) & 0xFFFFFF;
  }
};

// Truth table of a binary raster mode (R2_BLACK .. R2_WHITE).
inline unsigned Rop2Table(int rop2) { return static_cast<unsigned>(rop2 - 1) & 0xF; }
// Truth table of a ternary operation with the source left out (source bits read as 0).
unsigned Rop3PatternTable(DWORD rop);
inline BYTE Rop3Index(DWORD rop) { return static_cast<BYTE>(rop >> 16); }
inline bool Rop3UsesSource(BYTE i) { return ((i >> 2) & 0x33) != (i & 0x33); }
inline bool Rop3UsesPattern(BYTE i) { return ((i >> 4) & 0x0F) != (i & 0x0F); }

// The full ternary operation on one pixel, term by term from the index byte.
uint32_t Rop3Pixel(BYTE index, uint32_t p, uint32_t s, uint32_t d);
// One row: d[i] = op(p, s[i], d[i]) with the pattern taken from pat (patWidth words starting at
// patPhase, wrapping), or the constant *pat when patWidth is 1.
void Rop3Row(BYTE index, uint32_t* d, const uint32_t* s, const uint32_t* pat, int patWidth, int patPhase, int n);

// What a span is painted with: a constant colour or a brush's tiles, under a pattern operation.
struct Paint {
  PdOp op{};
  uint32_t colour = 0;
  const Brush* brush = nullptr;  // tiles, when set
  uint32_t hatchBack = 0;        // the gaps of a hatch in opaque mode
  bool hatchOpaque = false;
  POINT origin{0, 0};
  bool none = false;  // a null pen or brush: nothing is painted
};

Paint PenPaint(const DC& dc);
Paint BrushPaint(const DC& dc, const Brush* brush, unsigned table);
Paint ColourPaint(COLORREF colour, unsigned table);

// Paints [x0, x1) of row y within the DC's drawable area.
void FillSpan(DC& dc, LONG y, LONG x0, LONG x1, const Paint& paint);
// Paints [x0, x1) of rows [y0, y1) within the drawable area, row by row as FillSpan would; the
// clip's bands are found once for the block, so a one-pixel column costs a store per row.
void FillBlock(DC& dc, LONG x0, LONG y0, LONG x1, LONG y1, const Paint& paint);
void FillRows(DC& dc, LONG firstRow, const std::vector<std::vector<Span>>& rows, const Paint& paint);
void FillRegion(DC& dc, const RegionData& region, const Paint& paint);
// Rows of a polygon sampled at pixel centres (ALTERNATE or WINDING), limited to rows [clipTop, clipBottom).
std::vector<std::vector<Span>> ScanPolygon(const double* xs, const double* ys, int count, int fillMode,
                                           LONG clipTop, LONG clipBottom, LONG& firstRow);

}  // namespace gdi

#pragma GCC visibility pop
