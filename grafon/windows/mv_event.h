#pragma once
// The records a window hands to its MvWindow for one call. Each holds the window's DC, which it
// releases when it goes.
#include "grafon/grafon_api.h"
#include <cstdint>

#include "grafon/drawing/mv_dc.h"

class TWindow;

struct GRAFON_API MvSize {
  ULONG sizeType;  // the WM_SIZE request code
  LONG left, top, right, bottom;
};

enum MvPointerKind : ULONG {
  kPointerLeftDown = 0,
  kPointerLeftUp = 1,
  kPointerLeftDouble = 2,
  kPointerRightDown = 3,
  kPointerRightUp = 4,
  kPointerRightDouble = 5,
  kPointerMove = 6,
  kPointerCursorQuery = 7,
};

enum MvTextKind : ULONG {
  kTextKeyDown = 0,
  kTextKeyUp = 1,
  kTextChar = 2,
  kTextSysKeyDown = 3,
  kTextSysKeyUp = 4,
  kTextSysChar = 5,
};

struct GRAFON_API MvPointerEvent {
  ~MvPointerEvent() { dc.Destroy(); }
  ULONG kind = 0;
  LONG x = 0, y = 0;
  ULONG keyFlags = 0;
  uint16_t cursorWindow = 0;
  uint16_t hitTest = 0;
  uint16_t mouseMessage = 0;
  MvDC dc;
  TWindow* window = nullptr;
};

struct GRAFON_API MvTextEvent {
  ~MvTextEvent() { dc.Destroy(); }
  ULONG kind = 0;
  ULONG key = 0;
  ULONG repeatCount = 0;
  ULONG keyFlags = 0;
  MvDC dc;
  TWindow* window = nullptr;
};

struct GRAFON_API MvScrollEvent {
  ~MvScrollEvent() { dc.Destroy(); }
  ULONG scrollCode = 0;
  ULONG thumbPosition = 0;
  ULONG horizontal = 0;
  MvDC dc;
  HWND scrollBar = 0;
};
