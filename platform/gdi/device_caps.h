#pragma once
// Inside the drawing layer: what a DC that is not a printer's answers about its device.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

namespace gdi {

// Screen, window and memory DCs answer the screen; a metafile DC its reference's; 0 for a bad DC.
int DisplayDeviceCaps(HDC hdc, int index);

}  // namespace gdi

#pragma GCC visibility pop
