/*
 * Fills in a window descriptor, the short form handing default geometry to the long one.
 */
#include "grafon/windows/window_descriptor.h"

#include "platform/user/window.h"

void WindowDescriptor::Init(TApplication* app, MvWndType type) {
  // Multiplying comes first because 6 / 10 is 0 in integers.
  Init(CW_USEDEFAULT, CW_USEDEFAULT, GetSystemMetrics(SM_CXSCREEN) * 6 / 10, GetSystemMetrics(SM_CYSCREEN) * 6 / 10,
       app, type);
}

void WindowDescriptor::Init(int x0, int y0, int w, int h, TApplication* app, MvWndType type) {
  x = x0;
  y = y0;
  width = w;
  height = h;
  application = app;
  windowType = type;
  style = 0;
  styleMode = kStyleKeep;
}
