#pragma once
// Cursors as values: the system cursors by id, the current cursor, the display count and the
// pointer position. There is no pointer on a headless display, so these only keep the state the
// code reads back; injected input moves the position.
#include "platform/gdi/gdi.h"  // POINT
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr ULONG IDC_ARROW = 32512;
constexpr ULONG IDC_IBEAM = 32513;
constexpr ULONG IDC_WAIT = 32514;
constexpr ULONG IDC_CROSS = 32515;
constexpr ULONG IDC_SIZEWE = 32644;
constexpr ULONG IDC_SIZEALL = 32646;

// module 0 with a system id; 0 for an unknown id.
HCURSOR LoadCursor(HINSTANCE module, ULONG id);
// A cursor resource the module has registered under the name; 0 for none. Loading it again gives
// the same cursor.
HCURSOR LoadCursor(HINSTANCE module, const char* name);
// Registers a named cursor resource of the module; false for a null name or one taken.
BOOL RegisterCursorResource(HINSTANCE module, const char* name);
// A cursor's picture: 32 x 32 AND and XOR masks, rows of 4 bytes, the leftmost pixel in the high
// bit (AND 1 and XOR 0 is transparent, 0 and 0 black, 0 and 1 white, 1 and 1 inverted).
struct CursorImage {
  BYTE andMask[128];
  BYTE xorMask[128];
  POINT hotSpot;
};
BOOL RegisterCursorResource(HINSTANCE module, const char* name, const CursorImage& image);
HCURSOR SetCursor(HCURSOR cursor);  // the previous cursor
HCURSOR GetCursor();
int ShowCursor(BOOL show);  // the new display count; the cursor shows while it is >= 0
// The pointer position in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

namespace platform {
// The system id a cursor was loaded by, 0 for a resource cursor.
ULONG SystemCursorId(HCURSOR cursor);
// The picture a resource cursor was registered with; false for none.
bool CursorImageOf(HCURSOR cursor, CursorImage* image);
}  // namespace platform

#pragma GCC visibility pop
