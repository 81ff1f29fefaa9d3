// Device capabilities of the screen and of the DCs drawn like it.
#include "platform/gdi/device_caps.h"

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"

namespace {

// Starts at 1024 x 768 and is changed through SetScreenDeviceSize; later queries see the new size.
SIZE& screen() {
  static SIZE size{1024, 768};
  return size;
}

constexpr int kPixelsPerInch = 96;

// An inch is 25.4 mm, scaled by ten to stay in integers, and half the divisor is added to round.
// 1024 pixels give (260096 + 480) / 960 = 271.
int millimetres(LONG pixels) { return static_cast<int>((pixels * 254 + kPixelsPerInch * 5) / (kPixelsPerInch * 10)); }

}  // namespace

void platform::SetScreenDeviceSize(int width, int height) { screen() = {width, height}; }

int gdi::DisplayDeviceCaps(HDC hdc, int index) {
  DC* dc = LookupDC(hdc);
  if (!dc) return 0;
  SIZE pixels = screen(), mm{millimetres(pixels.cx), millimetres(pixels.cy)};
  // A recording DC answers with its reference device's size, though the pixels per inch below stay
  // 96.
  if (dc->recorder) {
    pixels = {dc->recorder->device.cx, dc->recorder->device.cy};
    mm = {dc->recorder->millimetres.cx, dc->recorder->millimetres.cy};
  }
  switch (index) {
    case HORZRES: return pixels.cx;
    case VERTRES: return pixels.cy;
    case HORZSIZE: return mm.cx;
    case VERTSIZE: return mm.cy;
    case LOGPIXELSX:
    case LOGPIXELSY: return kPixelsPerInch;
    case BITSPIXEL: return 32;
    default: return 0;
  }
}
