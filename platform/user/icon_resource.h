#pragma once
// Named icon resources of a module: square pictures that LoadIcon finds by name and DrawIcon
// paints pixel by pixel.
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr int kIconSide = 32;
// A pixel DrawIcon leaves as it was.
constexpr uint32_t kIconTransparent = 0xFF000000u;

// Registers kIconSide * kIconSide pixels (COLORREF values, rows from the top) under the name;
// false for a null name, no pixels or a name the module has taken.
BOOL RegisterIconResource(HINSTANCE module, const char* name, const uint32_t* pixels);
// Whether the module has registered an icon of that name.
bool IsIconResourceRegistered(HINSTANCE module, const char* name);

namespace platform {
// The registered icon of the name, 0 for none; loading it again gives the same icon.
HICON FindIconResource(HINSTANCE module, const char* name);
// Paints a registered icon with its top left at (x, y); false for an icon without pixels.
bool PaintIconResource(HDC hdc, int x, int y, HICON icon);
}  // namespace platform

#pragma GCC visibility pop
