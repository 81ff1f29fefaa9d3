// One frame of the spinning cloud: a rotation step and a whole drawing of n points, 640 x 480,
// point size 9, depth cueing on, labels off, beside Cairo drawing the same diamonds in the same
// cued colours far to near (the projection and the sort left to the renderer alone).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qem/charts/plot_descriptor.h"
#include "qem/dadudiv/spin_cloud.h"
#include "qem/views/view_info.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kPointSize = 9, kSets = 16;

// Red is the low byte and blue the third. Each channel wraps at 256: set 1 gives 53, 97, 151, and
// set 2 gives 106, 194 and 302 - 256 = 46.
ULONG setColour(int k) { return ((k * 53) & 0xFF) | (((k * 97) & 0xFF) << 8) | (((k * 151) & 0xFF) << 16); }

std::vector<float> randomValues(int n) {
  // The fixed seed gives both benchmarks the same points on each run, so their times can be
  // compared. Three values in a row make one point.
  std::mt19937 random(7);
  std::normal_distribution<float> g(0, 1);
  std::vector<float> v;
  for (int i = 0; i < 3 * n; ++i) v.push_back(g(random));
  return v;
}

struct Scene {
  explicit Scene(int n) {
    std::vector<float> v = randomValues(n);
    auto* m = new Matrix(3, static_cast<ULONG>(n));
    m->AddRef();
    // One column per point, with rows and columns counted from 1: the second point's y is v[4] and
    // goes to row 2, column 2.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) m->Set(c + 1, i + 1, v[3 * i + c]);
    DataBitmap rows(static_cast<ULONG>(n), false, 1);
    data = new MappedMatrix(m, nullptr, nullptr, nullptr, &rows);
    data->AddRef();
    m->Release();
    view = new ViewInfo(2);
    view->AddRef();
    view->PtLabelTypeSpnr_Set(0);
    plot = new PlotDescriptor(0);
    plot->AddRef();
    plot->SetViewInfo(view);
    auto* colours = new ColorBuffer(kSets, 0, 1, 0);
    for (int k = 0; k < kSets; ++k) colours->Add(setColour(k));
    cloud.SetColorSequence(colours);
    cloud.SetSize(0, 0, kWidth, kHeight);
    cloud.SetPointSize(kPointSize);
    cloud.SetDepthCueing(true);
    cloud.SetPlotData(plot, data);
    cloud.SetStep(Vec3{0.3, 1, 0.1}, 0.01);
  }
  ~Scene() {
    plot->Release();
    view->Release();
    data->Release();
  }
  // Declared before the cloud, so it is destroyed after it.
  testkit::MvCanvas canvas{kWidth, kHeight, 0xFFFFFF};
  SpinCloud cloud;
  MappedMatrix* data = nullptr;
  ViewInfo* view = nullptr;
  PlotDescriptor* plot = nullptr;
};

void BM_SpinFrame(benchmark::State& state) {
  // Built outside the loop, so filling the matrix and setting up the cloud are not timed.
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.cloud.Step();
    scene.cloud.Draw(scene.canvas.dc);
  }
}
BENCHMARK(BM_SpinFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same outlined diamonds, one pixel wide without antialiasing, already projected and sorted,
// each in its own cued colour.
void BM_CairoCuedDiamonds(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::vector<float> v = randomValues(n);
  struct Dot {
    double x, y, z;
    ULONG colour;
  };
  std::vector<Dot> dots;
  // The centre is at 320, 240 and one unit is 60 pixels, so an x value of 1 lands at 380. The
  // depth is divided by 3 to suit the cueing range used below.
  for (int i = 0; i < n; ++i)
    dots.push_back(Dot{kWidth / 2 + v[3 * i] * 60.0, kHeight / 2 + v[3 * i + 1] * 60.0, v[3 * i + 2] / 3.0,
                       setColour(i % kSets)});
  // Ascending z puts the palest, farthest diamonds first, so nearer ones are painted over them.
  std::sort(dots.begin(), dots.end(), [](const Dot& a, const Dot& b) { return a.z < b.z; });
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  // Integer division: size 9 gives 4, so a diamond reaches 4 pixels to each side of its centre and
  // spans 9.
  const double half = kPointSize / 2;
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Dot& d : dots) {
      // Strength of the colour by depth: 0.4 at z = -1.732, 0.7 at 0 and 1 at 1.732. The clamp
      // keeps points beyond that range at the end values.
      double f = 0.4 + 0.6 * std::clamp((d.z + 1.732) / 3.464, 0.0, 1.0);
      // Fades towards the white background: a channel of 53 at strength 0.4 becomes 255 - 202 *
      // 0.4 = 174.2, about 0.68 on Cairo's scale of 0 to 1.
      auto channel = [&](int shift) { return (255 + (((d.colour >> shift) & 0xFF) - 255.0) * f) / 255.0; };
      cairo_set_source_rgb(cr, channel(0), channel(8), channel(16));
      cairo_move_to(cr, d.x - half + 0.5, d.y + 0.5);
      cairo_line_to(cr, d.x + 0.5, d.y - half + 0.5);
      cairo_line_to(cr, d.x + half + 0.5, d.y + 0.5);
      cairo_line_to(cr, d.x + 0.5, d.y + half + 0.5);
      cairo_close_path(cr);
      cairo_stroke(cr);
    }
    // Makes Cairo finish any pending drawing inside the timed frame.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoCuedDiamonds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
