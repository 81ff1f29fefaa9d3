// The multi-curve server drawing 1,000 curves of 1,000 points into a 1200 x 900 memory DC through
// its interface, beside Cairo stroking the same polylines (one stroke per curve, width 1, no
// antialiasing) on an image surface of the same size; and the server zoomed to a tenth of X.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interfaces/lendrow.h"
#include "platform/com/com.h"
#include "platform/kernel/performance_counter.h"
#include "platform/user/window.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "testing/canvas.h"

namespace {

// Each benchmark builds its own Scene, which creates the component, packs the generated curves,
// colours and plot settings into byte blocks, hands them over and draws twice before timing
// starts. The two server benchmarks then time only Scene::draw, one of them after zoomX has
// narrowed the axis. The Cairo benchmark uses its Scene just for the data, the plot rectangle and
// the axis limits, from which it works out pixel positions ahead of its timed loop.
constexpr int kWidth = 1200, kHeight = 900, kCurves = 1000, kPoints = 1000;

// Builds the flat blocks the server reads: 32-bit words go in low byte first, floats as their bit
// patterns, texts with their terminating NUL.
struct Bytes : std::vector<BYTE> {
  void u32(uint32_t v) {
    for (int b = 0; b < 4; ++b) push_back(static_cast<BYTE>(v >> (8 * b)));
  }
  void f32(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    u32(w);
  }
  void text(const char* t) { insert(end(), t, t + std::strlen(t) + 1); }
};

// The benchmarks' linear congruential generator, as values in 0..100.
struct Values {
  uint64_t state = 42;
  float next() {
    // The low 11 bits are dropped because they are the least random of such a generator. A
    // remainder of 1234 gives 12.34; the largest value is 99.99.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>((state >> 11) % 10000) / 100.0f;
  }
};

// The seed is fixed, so every Scene plots identical curves and the benchmarks stay comparable.
std::vector<std::vector<float>> curves() {
  Values g;
  std::vector<std::vector<float>> c(kCurves, std::vector<float>(kPoints));
  for (auto& column : c)
    for (float& v : column) v = g.next();
  return c;
}

// Red sits in the low byte, then green, then blue. Curve 10 gets 370 % 256 = 114, 910 % 256 = 142
// and 530 % 256 = 18.
COLORREF colourOf(int c) { return static_cast<COLORREF>((c * 37 % 256) | (c * 91 % 256) << 8 | (c * 53 % 256) << 16); }

LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

struct Scene {
  Scene() : data(curves()) {
    // The component is found through the build's registry file, as the tests find it.
    setenv("MORVENHALE_REGISTRY", LENDROW_REGISTRY, 0);
    WNDCLASS wc{0, proc, 0, 0, 0, "McurveBench"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "McurveBench", "", 0, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    CoCreateInstance(CLSID_MCurveServer, nullptr, CLSCTX_INPROC_SERVER, IID_IMvViewServer,
                     reinterpret_cast<void**>(&server));
    record = new ViewDataTR;
    // This tag is the Scene's own hold on the record; the destructor gives it back with UnTag.
    tag = record->Tag();
    record->NamesTypeXSet(1);
    record->NamesTypeYSet(2);
    auto* curveMap = new NVectorInt(1, kCurves);
    // Positions in the map count from 1, while the curve numbers stored in it count from 0.
    for (int c = 0; c < kCurves; ++c) curveMap->Set(c + 1, static_cast<ULONG>(c));
    auto* pointMap = new NVectorInt(1, kPoints);
    for (int r = 0; r < kPoints; ++r) pointMap->Set(r + 1, static_cast<ULONG>(r));
    record->TracesMapRowLineP_Share(curveMap);
    record->TracesMapColLineP_Share(pointMap);
    server->ViewInfoShare(record);
    // Curve count, point count, then the values curve after curve: 8 + 4 x 1,000,000 bytes.
    Bytes y;
    y.u32(kCurves);
    y.u32(kPoints);
    for (auto& column : data)
      for (float v : column) y.f32(v);
    server->SetYData(0, y.data(), 0, 0);
    Bytes colours;
    for (uint32_t w : {uint32_t(kCurves), 0u, 1u, uint32_t(kCurves), 0u}) colours.u32(w);
    for (int c = 0; c < kCurves; ++c) colours.u32(colourOf(c));
    server->SetColorSequence(colours.data());
    Bytes assigned;
    assigned.u32(kCurves);
    // Curve c takes entry c of the colour sequence sent just before.
    for (int c = 0; c < kCurves; ++c) assigned.u32(static_cast<uint32_t>(c));
    server->AssignColors(assigned.data());
    // The field order is fixed: rectangle, five texts, window handle, settings, end text. Without
    // the texts' characters that is 16 + 5 terminators + 4 + 68 + 300 for the fonts + 5 = 398
    // bytes, which is kPlotSpecsArchiveFixedSize.
    Bytes specs;
    for (int32_t side : {0, 0, kWidth, kHeight}) specs.u32(static_cast<uint32_t>(side));
    for (const char* t : {"Bench", "Sample", "Response", "Upper Line", "Lower Line"}) specs.text(t);
    specs.u32(static_cast<uint32_t>(hwnd));
    Bytes settings;
    settings.u32(0xFFFF0000u);  // no grid, then -1
    settings.f32(kPoints);
    settings.f32(1);
    settings.u32(0);  // no strobe delay
    settings.u32(0);
    for (int k = 0; k < 12; ++k) settings.u32(k == 5 ? 0xFFFFFF : 0);
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    // The structure starts zeroed and one byte less than the field is copied, so the face name
    // stays terminated.
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    for (int k = 0; k < 5; ++k) settings.insert(settings.end(), reinterpret_cast<BYTE*>(&lf), reinterpret_cast<BYTE*>(&lf) + sizeof lf);
    specs.insert(specs.end(), settings.begin(), settings.end());
    specs.text("4321");
    server->SetViewSpecs(specs.data());
    server->SetDisplaySize(kViewSizeFull);
    dc.u32(3);
    dc.u32(static_cast<uint32_t>(canvas.hdc()));
    draw();  // lays out and scales
    draw();
  }
  // The server goes first, since it shares the record and was given the window handle.
  ~Scene() {
    server->Release();
    record->UnTag(tag);
    DestroyWindow(hwnd);
  }
  // Every draw admitted: the counter moves past the spacing first.
  void draw() {
    counter += 1000;
    platform::InjectPerformanceCounter(counter);
    server->Draw(dc.data());
  }
  RECT plot() const {
    BYTE b[kPlotRectBlockSize];
    server->GetPlotRect(b);
    int32_t s[4];
    std::memcpy(s, b, sizeof s);
    return RECT{s[0], s[1], s[2], s[3]};
  }
  void zoomX(double from, double to) {
    BYTE b[kZoomCornersSize];
    server->GetAxisLimits(b);
    double v[6];
    std::memcpy(v, b, sizeof v);
    // Each corner is x, y, z, so 0 and 3 are the x limits. The y limits stay as the server
    // reported them; z is set here because GetAxisLimits does not write it.
    v[0] = from, v[3] = to, v[2] = v[5] = 0;
    std::memcpy(b, v, sizeof v);
    server->PushZoom(b);
    // Drawing once here keeps the first draw after the zoom out of the timed loop.
    draw();
  }

  std::vector<std::vector<float>> data;
  HWND hwnd = 0;
  IMvViewServer* server = nullptr;
  ViewDataTR* record = nullptr;
  ULONG tag = 0;
  testkit::Canvas canvas{kWidth, kHeight, 0xFFFFFF};
  Bytes dc;
  int64_t counter = 1000000;
};

void BM_McurveDrawThousandCurves(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.draw();
}
BENCHMARK(BM_McurveDrawThousandCurves)->Unit(benchmark::kMillisecond);

void BM_McurveDrawZoomedToATenth(benchmark::State& state) {
  Scene scene;
  // A span of 100 out of 1,000 point positions.
  scene.zoomX(450, 550);
  for (auto _ : state) scene.draw();
}
BENCHMARK(BM_McurveDrawZoomedToATenth)->Unit(benchmark::kMillisecond);

// The same points where the server's axes put them, stroked by Cairo one curve at a time.
void BM_CairoStrokeThousandCurves(benchmark::State& state) {
  Scene scene;
  RECT p = scene.plot();
  BYTE b[kZoomCornersSize];
  scene.server->GetAxisLimits(b);
  double v[6];
  std::memcpy(v, b, sizeof v);
  // Pixels per axis unit. sy is negative because pixel rows grow downwards: v[1] lands on p.bottom
  // and v[4] on p.top + 1.
  double sx = (p.right - p.left) / (v[3] - v[0]), sy = (p.top + 1 - p.bottom) / (v[4] - v[1]);
  std::vector<std::vector<std::pair<double, double>>> points(kCurves);
  for (int c = 0; c < kCurves; ++c)
    for (int i = 0; i < kPoints; ++i)
      points[c].push_back({p.left + (i + 1 - v[0]) * sx + 0.5, p.bottom + (scene.data[c][i] - v[1]) * sy + 0.5});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    for (int c = 0; c < kCurves; ++c) {
      COLORREF k = colourOf(c);
      cairo_set_source_rgb(cr, (k & 0xFF) / 255.0, ((k >> 8) & 0xFF) / 255.0, ((k >> 16) & 0xFF) / 255.0);
      cairo_move_to(cr, points[c][0].first, points[c][0].second);
      for (int i = 1; i < kPoints; ++i) cairo_line_to(cr, points[c][i].first, points[c][i].second);
      // Stroking also clears the path, so the next curve starts afresh.
      cairo_stroke(cr);
    }
    // Completes any pending drawing inside the iteration, so that its cost is counted.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStrokeThousandCurves)->Unit(benchmark::kMillisecond);

}  // namespace
