// Drawing a large scatter beside Cairo drawing the same diamonds alone, and the zoomed redraw
// and select drag beside a drawing of as many points.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "qem/views/scatter_gram.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr int kWidth = 1000, kHeight = 800, kPointSize = 9, kSets = 16;

struct Points {
  std::vector<float> x, y;
};

// The fixed seed gives the scene and the Cairo benchmark the same points for the same n.
// Coordinates are drawn in x, y pairs from one stream, so a smaller n yields the first points of a
// larger one.
Points randomPoints(int n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(0, 100);
  Points p;
  for (int i = 0; i < n; ++i) p.x.push_back(u(random)), p.y.push_back(u(random));
  return p;
}

ColorBuffer* sixteenColours() {
  auto* c = new ColorBuffer(kSets, 0, 1, 0);
  // Each channel takes its own multiple of the set number modulo 256, with red in the low byte.
  // Set 5 gives red 265 - 256 = 9, green 485 - 256 = 229 and blue 755 - 512 = 243.
  for (ULONG k = 0; k < kSets; ++k) c->Add(((k * 53) & 0xFF) | (((k * 97) & 0xFF) << 8) | (((k * 151) & 0xFF) << 16));
  return c;
}

// A scatter of n points over the canvas, labels off, its colours in 16 sets.
struct Scene {
  explicit Scene(int n) : graph(tagRECT{0, 0, kWidth - 1, kHeight - 1}, 0, nullptr, nullptr) {
    Points p = randomPoints(n);
    Matrix* m = new Matrix(2, static_cast<ULONG>(n));
    m->AddRef();
    // Set takes the column first and then the row, both from 1, so point i lies in row i + 1.
    // Columns 1 and 2 are the ones named as x and y below.
    for (int i = 0; i < n; ++i) m->Set(1, i + 1, p.x[i]), m->Set(2, i + 1, p.y[i]);
    DataBitmap rows(static_cast<ULONG>(n), false, 1);
    data = new MappedMatrix(m, nullptr, nullptr, nullptr, &rows);
    data->AddRef();
    m->Release();
    graph.SetPointSize(kPointSize);
    // The preferences' default symbol style: outlined diamonds.
    graph.SetBitmapPointUsage(0);
    graph.SetPointLabelType(0);
    graph.SetColorSequence(sixteenColours());
    graph.SetXColumn(1);
    graph.SetYColumn(2);
    graph.SetScatterData(data);
    graph.AssignPoints(data, 0);
    // One untimed draw, so that work a graph does only on its first draw stays out of the loops.
    graph.DrawPlot(canvas.dc);
  }
  ~Scene() { data->Release(); }
  testkit::MvCanvas canvas{kWidth, kHeight, 0xFFFFFF};
  ScatterGram graph;
  MappedMatrix* data = nullptr;
};

void BM_ScatterDraw(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.graph.DrawPlot(scene.canvas.dc);
}
BENCHMARK(BM_ScatterDraw)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Limits a tenth of each axis wide show about a hundredth of the points.
void BM_ScatterDrawZoomed(benchmark::State& state) {
  Scene scene(100000);
  // The axes hold 0 to 100, so about 100,000 x 0.1 x 0.1 = 1,000 points fall inside, as many as
  // the smaller case of BM_ScatterDraw has.
  RPOINT lo{45, 45, 0}, hi{55, 55, 0};
  for (auto _ : state) scene.graph.DrawZoom(scene.canvas.dc, lo, hi);
}
BENCHMARK(BM_ScatterDrawZoomed)->Unit(benchmark::kMillisecond);

void BM_ScatterSelectZoomed(benchmark::State& state) {
  Scene scene(100000);
  MvName* id = new MvName("Bench", 0);
  scene.graph.SetSelection(id, nullptr);
  RPOINT lo{45, 45, 0}, hi{55, 55, 0};
  scene.graph.DrawZoom(scene.canvas.dc, lo, hi);
  // Read after the zoomed draw, so the selection covers the whole plot area as that draw left it.
  const tagRECT& plot = scene.graph.GetPlotRect();
  for (auto _ : state) scene.graph.SelectPoints(scene.canvas.dc, plot, 0, 0);
}
BENCHMARK(BM_ScatterSelectZoomed)->Unit(benchmark::kMillisecond);

// The same diamonds as Cairo paths, outlined one pixel wide without antialiasing, a colour a set.
void BM_CairoDiamonds(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Points p = randomPoints(n);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  // The division is done in integers: 9 / 2 gives 4, so a diamond reaches 4 pixels to each side of
  // its centre and spans 9 in all.
  const double half = kPointSize / 2;
  for (auto _ : state) {
    for (int set = 0; set < kSets; ++set) {
      // The same formula as in sixteenColours, split below into the 0 to 1 channels that Cairo
      // takes.
      ULONG k = ((set * 53) & 0xFF) | (((set * 97) & 0xFF) << 8) | (((set * 151) & 0xFF) << 16);
      cairo_set_source_rgb(cr, (k & 0xFF) / 255.0, ((k >> 8) & 0xFF) / 255.0, ((k >> 16) & 0xFF) / 255.0);
      // Points are dealt out by index, so set 3 takes 3, 19, 35 and so on. Each set becomes one
      // path with one stroke, which keeps the colour changes at 16 a round however large n is.
      for (int i = set; i < n; i += kSets) {
        // Maps 0 to 100 onto x from 30 to 970 and y from 10 to 750, which leaves a margin around
        // the points.
        double x = 30 + p.x[i] * (kWidth - 60) / 100.0, y = 10 + p.y[i] * (kHeight - 60) / 100.0;
        cairo_move_to(cr, x - half + 0.5, y + 0.5);
        cairo_line_to(cr, x + 0.5, y - half + 0.5);
        cairo_line_to(cr, x + half + 0.5, y + 0.5);
        cairo_line_to(cr, x + 0.5, y + half + 0.5);
        cairo_close_path(cr);
      }
      // Stroking also clears the path; if it were preserved, each set would draw the earlier sets'
      // diamonds again.
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoDiamonds)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
