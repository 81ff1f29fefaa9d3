// The thread queue against the plainest queue that could stand in for it, and the paint search
// among many windows.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <vector>

#include "platform/user/message.h"
#include "platform/user/window.h"

namespace {

constexpr int kPairs = 10000;

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND benchWindow(DWORD style, int x = 0) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{0, plainProc, 0, 0, 0, "MessageBenchClass"};
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "MessageBenchClass", "", style, x, 0, 4, 4, 0, 0, 0, nullptr);
}

void BM_PostGetPairs(benchmark::State& state) {
  HWND w = benchWindow(0);
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      PostMessage(w, WM_USER, static_cast<WPARAM>(i), 0);
      GetMessage(&m, 0, 0, 0);
    }
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  DestroyWindow(w);
}
BENCHMARK(BM_PostGetPairs);

// The reference: a deque behind a mutex, pushed and popped.
void BM_DequeWithMutexPairs(benchmark::State& state) {
  std::mutex mutex;
  std::deque<MSG> queue;
  MSG m{};
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(MSG{1, WM_USER, static_cast<WPARAM>(i), 0, 0, POINT{0, 0}});
      }
      std::lock_guard<std::mutex> lock(mutex);
      m = queue.front();
      queue.pop_front();
    }
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_DequeWithMutexPairs);

// 1,000 visible windows of which one is invalid: the paint is found without walking the others.
void BM_PaintAmongAThousandWindows(benchmark::State& state) {
  std::vector<HWND> windows;
  for (int i = 0; i < 1000; ++i) windows.push_back(benchWindow(WS_VISIBLE, i * 5));
  for (HWND w : windows) ValidateRect(w, nullptr);
  HWND invalid = windows[777];
  MSG m;
  for (auto _ : state) {
    InvalidateRect(invalid, nullptr, FALSE);
    PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE);
    ValidateRect(m.hwnd, nullptr);
  }
  for (HWND w : windows) DestroyWindow(w);
}
BENCHMARK(BM_PaintAmongAThousandWindows);

}  // namespace
