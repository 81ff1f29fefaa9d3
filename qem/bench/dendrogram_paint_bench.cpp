// Painting a 2,000-leaf dendrogram at full size into a 1000 x 800 memory DC, beside Cairo
// stroking the same branch segments (width 1, no antialiasing) on an image surface of that size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "qem/algorithms/cluster_data_set.h"
#include "qem/views/dendrogram.h"
#include "testing/mv_canvas.h"

namespace {

constexpr int kWidth = 1000, kHeight = 800;

// Random joins of live groups, the larger representative first, similarities falling to 0.
ClusterDataSet* randomMerges(int leaves) {
  auto* set = new ClusterDataSet(static_cast<ULONG>(leaves - 1));
  std::mt19937 random(7);
  std::vector<LONG> live;
  std::vector<LONG> sizes(leaves + 1, 1);
  for (LONG i = 1; i <= leaves; ++i) live.push_back(i);
  for (int k = 0; k < leaves - 1; ++k) {
    std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
    size_t a = pick(random), b = pick(random);
    while (b == a) b = pick(random);
    LONG high = std::max(live[a], live[b]), low = std::min(live[a], live[b]);
    set->IdxHigh_Set(k, high);
    set->IdxLo_Set(k, low);
    sizes[low] += sizes[high];
    set->NumSamps_Set(k, sizes[low]);
    set->MrDist_Set(k, 1.0f - static_cast<float>(k + 1) / static_cast<float>(leaves - 1));
    live.erase(live.begin() + static_cast<long>(a > b ? a : b));
    live.erase(live.begin() + static_cast<long>(a > b ? b : a));
    live.push_back(low);
  }
  set->DistMax_Set(1.0f);
  set->AddRef();
  return set;
}

void BM_DendrogramPaint(benchmark::State& state) {
  ClusterDataSet* data = randomMerges(static_cast<int>(state.range(0)));
  Dendrogram d(data, nullptr, tagRECT{0, 0, kWidth, kHeight}, HINSTANCE{}, nullptr, nullptr);
  data->Release();
  testkit::MvCanvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    d.Paint(canvas.dc);
    benchmark::DoNotOptimize(canvas.at(kWidth / 2, kHeight / 2));
  }
}
BENCHMARK(BM_DendrogramPaint)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same branches the paint strokes, three segments per inner node: the whole tree and the
// zoomed part (here the whole tree again) in the overview, and the zoom pane's tree.
void BM_CairoBranches(benchmark::State& state) {
  ClusterDataSet* data = randomMerges(static_cast<int>(state.range(0)));
  Dendrogram d(data, nullptr, tagRECT{0, 0, kWidth, kHeight}, HINSTANCE{}, nullptr, nullptr);
  data->Release();
  d.SetAxes();
  std::vector<tagPOINT> path;
  for (bool overview : {true, true, false}) {
    d.UseOverviewAxes(overview);
    std::vector<DgNode*> stack{d.Root()};
    while (!stack.empty()) {
      DgNode* n = stack.back();
      stack.pop_back();
      if (n->IsLeaf()) continue;
      tagPOINT p = d.NodePixel(n), c1 = d.NodePixel(n->first), c2 = d.NodePixel(n->second);
      path.insert(path.end(), {c1, {p.x, c1.y}, {p.x, c2.y}, c2});
      stack.push_back(n->second);
      stack.push_back(n->first);
    }
  }
  d.UseOverviewAxes(false);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.5, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 1, 1);
    for (size_t i = 0; i + 3 < path.size(); i += 4) {
      cairo_move_to(cr, path[i].x + 0.5, path[i].y + 0.5);
      for (size_t j = 1; j < 4; ++j) cairo_line_to(cr, path[i + j].x + 0.5, path[i + j].y + 0.5);
    }
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoBranches)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
