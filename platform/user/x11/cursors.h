#pragma once
// Cursors on the server: the system cursors from the cursor font, resource cursors from their
// masks, and an empty cursor while the display count is below 0.
#include <X11/Xlib.h>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace platform::x11 {

// Defines the cursor on the X window under the pointer.
void DefineCursor(HCURSOR cursor);
void ShowPointer(bool shown);
// The X cursor made for a cursor (made on first use), 0 for none; and the one last defined.
::Cursor XCursorOf(HCURSOR cursor);
::Cursor DefinedCursor();

}  // namespace platform::x11

#pragma GCC visibility pop
