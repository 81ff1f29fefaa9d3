#pragma once
// What the X11 tests share: the one Xvfb of the test program, settling the server and the queue,
// the image a window shows composed from the window layer's own surfaces, and the server's image.
#include <gtest/gtest.h>
// After gtest, whose None and Bool the X headers' macros would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/windows.h"
#include "testing/x_server.h"

namespace x11test {

// Started and selected on first use; killed as the program ends.
inline testkit::XServer& Server() {
  static testkit::XServer server;
  static bool selected = [] {
    if (server.Available() && !server.Select()) ADD_FAILURE() << server.Reason();
    return true;
  }();
  (void)selected;
  return server;
}

inline ::Display* Ours() { return platform::x11::Conn().display; }

// The server has taken every request and the back end every event; the queue then runs dry.
inline void Settle(int rounds = 3) {
  if (!Ours()) return;  // no server came up and the test was skipped
  for (int i = 0; i < rounds; ++i) {
    XSync(Ours(), False);
    platform::x11::ReadEvents();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_TIMER) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  XSync(Ours(), False);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Image SurfaceOf(HWND hwnd) {
  Image out;
  HDC dc = GetWindowDC(hwnd);
  HBITMAP surface = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  const uint32_t* p = BitmapPixels(surface, &out.width, &out.height);
  out.pixels.assign(p, p + static_cast<size_t>(out.width) * out.height);
  ReleaseDC(hwnd, dc);
  return out;
}

// Parents under their children, siblings from the bottom up, each clipped to its parent.
inline void ComposeInto(Image& into, HWND hwnd, int left, int top, RECT clip) {
  if (!IsWindowVisible(hwnd)) return;
  Image own = SurfaceOf(hwnd);
  RECT mine{std::max<LONG>(clip.left, left), std::max<LONG>(clip.top, top),
            std::min<LONG>(clip.right, left + own.width), std::min<LONG>(clip.bottom, top + own.height)};
  for (LONG y = mine.top; y < mine.bottom; ++y)
    for (LONG x = mine.left; x < mine.right; ++x)
      into.pixels[static_cast<size_t>(y) * into.width + x] = own.at(x - left, y - top);
  std::vector<HWND> children;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    RECT r;
    GetWindowRect(*it, &r);
    RECT parent;
    GetWindowRect(hwnd, &parent);
    ComposeInto(into, *it, left + r.left - parent.left, top + r.top - parent.top, mine);
  }
}

inline Image Composed(HWND top) {
  RECT r;
  GetWindowRect(top, &r);
  Image out;
  out.width = r.right - r.left;
  out.height = r.bottom - r.top;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  ComposeInto(out, top, 0, 0, RECT{0, 0, out.width, out.height});
  return out;
}

inline Image Shown(HWND top) {
  Image out;
  ::Window xid = platform::x11::XWindowOf(top);
  XWindowAttributes a;
  XGetWindowAttributes(Ours(), xid, &a);
  XImage* image = XGetImage(Ours(), xid, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = a.width;
  out.height = a.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// The first differing pixel, for a readable failure.
inline ::testing::AssertionResult SameImage(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << " against " << want.width
                                         << "x" << want.height;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y))
        return ::testing::AssertionFailure() << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x"
                                             << std::hex << got.at(x, y) << ", composed 0x" << want.at(x, y);
  return ::testing::AssertionSuccess();
}

}  // namespace x11test
