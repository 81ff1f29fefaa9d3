// Putting window surfaces on an Xvfb of 1920 x 1080: a full-window put and a 64 x 18 change
// through the back end, each followed by XSync, beside a plain XShmPutImage of the same segment
// and the XPutImage path.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>

#include "platform/user/display.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/pixels.h"
#include "platform/user/x11/windows.h"
#include "testing/x_server.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

bool ready() {
  static testkit::XServer server(kWidth, kHeight);
  static bool selected = server.Available() && server.Select();
  return selected;
}

LRESULT benchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A full-screen top level, shown and settled, through MIT-SHM or XPutImage.
HWND fullWindow(bool plain) {
  static bool registered = [] {
    WNDCLASS wc{0, benchProc, 0, 0, 0, "X11BenchWindow"};
    return RegisterClass(&wc) != FALSE;
  }();
  (void)registered;
  platform::ForceXPutImage(plain);
  HWND hwnd = CreateWindowEx(0, "X11BenchWindow", "bench", WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
  platform::ForceXPutImage(false);
  XSync(platform::x11::Conn().display, False);
  platform::x11::ReadEvents();
  return hwnd;
}

// Draws outside the timing, so only the put and the server's taking it are measured.
void draw(benchmark::State& state, HWND hwnd, RECT r, COLORREF& colour) {
  state.PauseTiming();
  HDC dc = GetDC(hwnd);
  HBRUSH brush = CreateSolidBrush(colour ^= 0x00FFFFFF);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // Released through the DC's own drawing layer, not ReleaseDC, which would put at once.
  DeleteDC(dc);
  state.ResumeTiming();
}

void putAndSync(benchmark::State& state, bool plain, RECT r) {
  if (!ready()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  HWND hwnd = fullWindow(plain);
  ::Display* d = platform::x11::Conn().display;
  COLORREF colour = 0x00336699;
  for (auto _ : state) {
    draw(state, hwnd, r, colour);
    platform::Display().Put(hwnd);
    XSync(d, False);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  DestroyWindow(hwnd);
}

void BM_FullPut(benchmark::State& state) { putAndSync(state, false, RECT{0, 0, kWidth, kHeight}); }
void BM_FullPutXPutImage(benchmark::State& state) { putAndSync(state, true, RECT{0, 0, kWidth, kHeight}); }
void BM_SmallChangePut(benchmark::State& state) { putAndSync(state, false, RECT{300, 200, 364, 218}); }

// The reference: the same segment put by hand after the same drawing.
void BM_PlainShmPut(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  HWND hwnd = fullWindow(false);
  platform::x11::Connection& c = platform::x11::Conn();
  XImage* image = platform::x11::SurfaceImage(hwnd);
  if (!platform::x11::SurfaceUsesShm(hwnd) || !image) {
    state.SkipWithError("the server offers no MIT-SHM");
    DestroyWindow(hwnd);
    return;
  }
  ::Window target = platform::x11::XWindowOf(hwnd);
  COLORREF colour = 0x00336699;
  for (auto _ : state) {
    // The same change as the back end's put follows, so both read freshly written pixels.
    draw(state, hwnd, RECT{0, 0, kWidth, kHeight}, colour);
    XShmPutImage(c.display, target, c.gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
    XSync(c.display, False);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  DestroyWindow(hwnd);
}

// The floor of every figure above: one round trip to the server.
void BM_SyncOnly(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  for (auto _ : state) XSync(platform::x11::Conn().display, False);
}

BENCHMARK(BM_SyncOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainShmPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallChangePut)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FullPutXPutImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
