// A list box 100 lines high holding 100, 10,000 and 100,000 items: painting draws only the lines
// in view, so it costs the same at every size (the 100-item case is the reference); adding an
// unsorted item costs the same at every size; selecting a range and reading the selection back
// grow with the count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user/list_box.h"

namespace {

constexpr int kLines = 100, kItemHeight = 16;

LRESULT ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class BenchList {
 public:
  explicit BenchList(DWORD style) {
    RegisterListBoxControlClass();
    WNDCLASS wc{0, ownerProc, 0, 0, 0, "ListBenchOwner"};
    RegisterClass(&wc);
    LOGFONTA lf{};
    lf.lfHeight = kItemHeight;
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font_ = CreateFontIndirectA(&lf);
    owner_ = CreateWindowEx(0, "ListBenchOwner", "", WS_VISIBLE, 0, 0, 300, kLines * kItemHeight + 20, 0, 0, 0, nullptr);
    list = CreateWindowEx(0, kListBoxClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 0, 0, 200,
                          kLines * kItemHeight, owner_, 1, 0, nullptr);
    SendMessage(list, WM_SETFONT, font_, FALSE);
  }
  ~BenchList() {
    DestroyWindow(owner_);
    DeleteObject(font_);
  }
  BenchList(const BenchList&) = delete;
  BenchList& operator=(const BenchList&) = delete;
  void fill(int n) {
    for (int i = 0; i < n; ++i) add(i);
  }
  void add(int i) {
    // Texts of one length, so every size draws the same glyphs.
    char text[32];
    std::snprintf(text, sizeof text, "item\t%06d", i);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  HWND list = 0;

 private:
  HWND owner_ = 0;
  HFONT font_ = 0;
};

void BM_PaintListBox(benchmark::State& state) {
  BenchList b(LBS_USETABSTOPS | LBS_EXTENDEDSEL);
  b.fill(static_cast<int>(state.range(0)));
  SendMessage(b.list, LB_SETTOPINDEX, static_cast<WPARAM>(state.range(0) / 2), 0);
  SendMessage(b.list, LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(state.range(0) - 1));
  for (auto _ : state) {
    InvalidateRect(b.list, nullptr, TRUE);
    UpdateWindow(b.list);
  }
}
BENCHMARK(BM_PaintListBox)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Filling an empty list with range(0) items: the rate per item stays the same at every size.
void BM_AddStringUnsorted(benchmark::State& state) {
  BenchList b(0);
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(b.list, LB_RESETCONTENT, 0, 0);
    state.ResumeTiming();
    b.fill(n);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddStringUnsorted)->Arg(100)->Arg(10000)->Arg(100000);

void BM_SelectRangeAndRead(benchmark::State& state) {
  BenchList b(LBS_EXTENDEDSEL);
  int n = static_cast<int>(state.range(0));
  b.fill(n);
  std::vector<int> selected(static_cast<size_t>(n));
  for (auto _ : state) {
    SendMessage(b.list, LB_SELITEMRANGEEX, 0, n - 1);
    LRESULT got = SendMessage(b.list, LB_GETSELITEMS, selected.size(), reinterpret_cast<LPARAM>(selected.data()));
    benchmark::DoNotOptimize(got);
    SendMessage(b.list, LB_SELITEMRANGEEX, static_cast<WPARAM>(n - 1), 0);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectRangeAndRead)->Arg(100)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
