// The cost of preparing a draw (the vertex map: linear in the vertices, no file) and of one hit
// test under the pointer (the vertex range under it only: flat in the vertices).
#include <benchmark/benchmark.h>

#include "ondrel/views/matrix_view_context.h"
#include "ondrel/windows/mv_wnd.h"
#include "platform/user/window.h"

namespace ondrel {
namespace {

struct Plot {
  // window: the positions shown across the plot's 1000 pixels, about the middle; 0 shows all.
  Plot(ULONG points, ULONG curves, ULONG window = 0) {
    MoveWindow(view.GetWndObject()->m_hWnd, 0, 0, 1100, 600, TRUE);
    ctx.SetWindowHandle(view.GetWndObject()->m_hWnd);
    record = new ViewDataTR;
    tag = record->Tag();
    auto* curveMap = new NVectorInt(1, curves);
    for (ULONG c = 0; c < curves; ++c) curveMap->Set(1, c);
    auto* pointMap = new NVectorInt(1, points);
    for (ULONG r = 0; r < points; ++r) pointMap->Set(static_cast<int>(r + 1), r);
    record->TracesMapRowLineP_Share(curveMap);
    record->TracesMapColLineP_Share(pointMap);
    ctx.GetViewData()->ViewInfoShare(record);
    auto* y = new Matrix(curves, points);
    for (ULONG c = 1; c <= curves; ++c)
      for (ULONG r = 1; r <= points; ++r) y->Set(c, r, static_cast<float>((r * 7 + c * 13) % 100));
    ctx.GetViewData()->SetYData(y);
    MvRect p(50, 20, 1050, 520);
    ctx.SetPlotRect(p);
    ctx.SetDisplaySize(1);
    ctx.GetXAxis()->SetEndPoints(MvPoint(p.left, p.bottom), MvPoint(p.right, p.bottom));
    ctx.GetYAxis()->SetEndPoints(MvPoint(p.left, p.bottom), MvPoint(p.left, p.top));
    double middle = points / 2.0, half = window ? window / 2.0 : points / 2.0;
    ctx.GetXAxis()->SetLimits(window ? middle - half : 1, window ? middle + half : points, 0);
    ctx.GetYAxis()->SetLimits(0, 100, 0);
    MvDC* dc = ctx.GetDC();
    ctx.GetXAxis()->ComputeScale(*dc);
    ctx.GetYAxis()->ComputeScale(*dc);
    ctx.ReturnDC(dc);
    ctx.GetXAxis()->MarkScaled();
    ctx.GetYAxis()->MarkScaled();
    ctx.PrepareToDraw();
  }
  ~Plot() { record->UnTag(tag); }
  MvWnd view{nullptr, "bench"};
  MatrixViewContext ctx;
  ViewDataTR* record;
  ULONG tag;
};

void BM_PrepareToDraw(benchmark::State& state) {
  Plot plot(static_cast<ULONG>(state.range(0)), 4);
  for (auto _ : state) plot.ctx.PrepareToDraw();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrepareToDraw)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

// A zoomed plot shows about one position a pixel, however many there are.
void BM_NearestCurveUnderPointer(benchmark::State& state) {
  Plot plot(static_cast<ULONG>(state.range(0)), static_cast<ULONG>(state.range(1)), 1000);
  int x = 50;
  for (auto _ : state) {
    x = x >= 1040 ? 60 : x + 7;
    benchmark::DoNotOptimize(plot.ctx.FindNearestCurve(MvPoint(x, 300)));
    benchmark::DoNotOptimize(plot.ctx.IsCurveUnderPoint(1, MvPoint(x, 300)));
  }
}
BENCHMARK(BM_NearestCurveUnderPointer)->ArgsProduct({{1000, 100000, 1000000}, {4, 16}});

// Unzoomed, the positions under one pixel grow with the points: that is what the pointer covers.
void BM_NearestCurveUnzoomed(benchmark::State& state) {
  Plot plot(static_cast<ULONG>(state.range(0)), 4);
  int x = 50;
  for (auto _ : state) {
    x = x >= 1040 ? 60 : x + 7;
    benchmark::DoNotOptimize(plot.ctx.FindNearestCurve(MvPoint(x, 300)));
  }
}
BENCHMARK(BM_NearestCurveUnzoomed)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace ondrel
