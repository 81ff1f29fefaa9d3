/*
 * Times the drawing wrappers on an off-screen bitmap, so no window is needed. Each benchmark
 * builds its own Surface, selects a pen, brush or font where the call needs one, and draws inside
 * the timed loop. Setup and clean-up stay outside the loop.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "grafon/drawing/drawing.h"
#include "grafon/drawing/font.h"

// Line, fill and text drawing on a 1000 x 800 bitmap, the size of a large plot window.
namespace {

struct Surface {
  MvDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Surface() {
    HDC h = CreateCompatibleDC(0);
    dc.Set(0, h, 0);
    bitmap = CreateCompatibleBitmap(h, 1000, 800);
    old = SelectObject(h, bitmap);
  }
  // Undoes the constructor in reverse: the bitmap must leave the DC before it is deleted.
  ~Surface() {
    SelectObject(dc.GetHDC(), old);
    DeleteObject(bitmap);
    DeleteDC(dc.GetHDC());
  }
};

// 100 lines fanning across the bitmap, in copy or XOR mode.
void BM_Lines(benchmark::State& state) {
  Surface s;
  Pen pen(0xFFFFFF, static_cast<UINT>(state.range(1)), PS_SOLID, TRANSPARENT);
  pen.Use(s.dc);
  SetROP2(s.dc.GetHDC(), static_cast<int>(state.range(0)));
  int64_t pixels = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      Line(s.dc, {0, i * 8}, {999, 799 - i * 8});
      // Each line runs from x 0 to 999 and is wider than it is high, and LineTo leaves out the end
      // pixel, which makes 999 steps whatever the pen width.
      pixels += 999;
    }
  }
  pen.Return(s.dc);
  state.SetItemsProcessed(pixels);
  state.SetLabel("pixels");
}
// The first argument is the ROP2 mode, the second the pen width.
BENCHMARK(BM_Lines)->Args({R2_COPYPEN, 0})->Args({R2_XORPEN, 0})->Args({R2_COPYPEN, 3});

void BM_FillRect(benchmark::State& state) {
  Surface s;
  Brush brush(BS_SOLID, 0x336699, 0, TRANSPARENT);
  for (auto _ : state) FillRect(s.dc, tagRECT{0, 0, 1000, 800}, brush);
  state.SetItemsProcessed(state.iterations() * 800000);
  state.SetLabel("pixels");
}
BENCHMARK(BM_FillRect);

void BM_XorRectangle(benchmark::State& state) {
  Surface s;
  Brush brush(BS_SOLID, 0x336699, 0, TRANSPARENT);
  brush.Use(s.dc);
  SetROP2(s.dc.GetHDC(), R2_XORPEN);
  for (auto _ : state) Rectangle(s.dc, tagRECT{0, 0, 1000, 800});
  brush.Return(s.dc);
  state.SetItemsProcessed(state.iterations() * 800000);
  state.SetLabel("pixels");
}
BENCHMARK(BM_XorRectangle);

// One 40-character line of text per iteration, in a Liberation face or the fixed test face.
void BM_Text(benchmark::State& state) {
  Surface s;
  LOGFONTA lf{};
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, state.range(0) ? "Arial" : kFixedTestFace);
  ULONG colour = 0xFFFFFF;
  Font font;
  font.Set(&lf, &colour);
  font.Use(s.dc);
  // Has to follow font.Use, which sets the font's own background mode.
  SetBkMode(s.dc.GetHDC(), static_cast<int>(state.range(1)));
  const char* text = "Scores of component 1 against 2 (E -03)";
  int y = 0;
  for (auto _ : state) {
    TextOutA(s.dc.GetHDC(), 10, y, text, static_cast<int>(std::strlen(text)));
    // Goes 0, 16, up to 768, then wraps to 4, so the text starts above row 780.
    y = (y + 16) % 780;
  }
  font.Return(s.dc);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines of text");
}
BENCHMARK(BM_Text)->Args({1, TRANSPARENT})->Args({1, OPAQUE})->Args({0, TRANSPARENT});

}  // namespace

