#include "platform/user/sys_color.h"

#include <map>

namespace {

bool known(int index) {
  switch (index) {
    case COLOR_WINDOW: case COLOR_WINDOWTEXT: case COLOR_BTNFACE: case COLOR_BTNSHADOW: case COLOR_BTNTEXT:
    case COLOR_BTNHIGHLIGHT:
      return true;
    default:
      return false;
  }
}

}  // namespace

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);  // the text colours, and what no index names
  }
}

HBRUSH GetSysColorBrush(int index) {
  if (!known(index)) return 0;
  static auto* brushes = new std::map<int, HBRUSH>;  // kept for the life of the process
  HBRUSH& brush = (*brushes)[index];
  if (!brush) brush = CreateSolidBrush(GetSysColor(index));
  return brush;
}
