#pragma once
// Where the box is shown: on the X display when one opens, else nowhere, and then a box that no
// lifetime ends has no one to close it.
#include "nudgebox/command_line.h"

namespace nudgebox {

// X11 when $DISPLAY names a display that opens with our visual, else headless; answers whether
// the box is on a display.
bool ChooseDisplay();

// True when nothing would ever end the box: headless, with no timer.
bool EndsAtOnce(const Settings& settings);

}  // namespace nudgebox
