#include "nudgebox/display_choice.h"

#include <cstdlib>

#include "platform/user/display.h"

namespace nudgebox {

bool ChooseDisplay() {
  const char* name = std::getenv("DISPLAY");
  // A box started from a program without a display is not an error: it is shown nowhere.
  if (name && *name) platform::SelectDisplay(platform::DisplayKind::X11, name);
  return platform::DisplayIsInteractive();
}

bool EndsAtOnce(const Settings& settings) { return !platform::DisplayIsInteractive() && !StartsTimer(settings); }

}  // namespace nudgebox
