#pragma once
// A headless view window painted black for the drag tests, read back pixel by pixel, and a
// context that writes down what the drags call.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/views/tests/recording_context.h"
#include "ondrel/windows/mv_wnd.h"

namespace ondrel::testing_support {

using Pixels = std::set<std::pair<int, int>>;
constexpr int kWidth = 100, kHeight = 80;
inline const MvRect kLimits(10, 10, 60, 50);

// Every pixel on the border of the rectangle whose corners are both inside it.
inline Pixels border(int left, int top, int right, int bottom) {
  Pixels s;
  for (int x = left; x <= right; ++x) s.insert({x, top}), s.insert({x, bottom});
  for (int y = top; y <= bottom; ++y) s.insert({left, y}), s.insert({right, y});
  return s;
}

inline Pixels column(int x, int fromY, int toY) {
  Pixels s;
  for (int y = fromY; y <= toY; ++y) s.insert({x, y});
  return s;
}

class HeadlessView : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd = view.GetWndObject()->m_hWnd;
    MoveWindow(hwnd, 0, 0, kWidth, kHeight, TRUE);
    view.UpdateWindow();
    paint(MvRect(0, 0, kWidth, kHeight), 0);
  }
  void TearDown() override { ReleaseCapture(); }

  void paint(const MvRect& r, COLORREF c) {
    HDC d = GetDC(hwnd);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(d, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, d);
  }
  Pixels inked(COLORREF background = 0) {
    HDC d = GetDC(hwnd);
    Pixels s;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (GetPixel(d, x, y) != background) s.insert({x, y});
    ReleaseDC(hwnd, d);
    return s;
  }
  COLORREF at(int x, int y) {
    HDC d = GetDC(hwnd);
    COLORREF c = GetPixel(d, x, y);
    ReleaseDC(hwnd, d);
    return c;
  }
  // The window's surface takes one DC at a time, so each drawing has its own, given back after.
  template <class F>
  void draw(F f) {
    MvDC dc(hwnd, false, DC_DEFAULT);
    f(dc);
  }
  template <class D>
  D* begin(const MvPoint& p) {
    auto* drag = new D(&ctx);
    drag->SetWindowHandle(hwnd);
    drag->SetDragLimits(kLimits);
    MvEvent down(513, 0, p);
    drag->Begin(down);
    return drag;
  }
  static void move(MvDrag* drag, const MvPoint& p) {
    MvEvent e(512, 0, p);
    drag->Update(e);
  }
  static void release(MvDrag* drag, const MvPoint& p, ULONG keys = 0) {
    MvEvent e(514, keys, p);
    drag->Finish(e);
  }

  MvWnd view{nullptr, "view"};
  HWND hwnd = 0;
  RecordingContext ctx;
};

}  // namespace ondrel::testing_support
