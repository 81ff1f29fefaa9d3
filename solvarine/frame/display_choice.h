#pragma once
// Where the program shows its windows, chosen once before the first window: `--headless`;
// `--display NAME`, X11 on that server; otherwise X11 on $DISPLAY when it opens, except for a
// script named on the command line, which runs headless; else headless.
#include <string>

#include "solvarine/frame/command_line.h"

// True for a command line whose operands name a script (alone, or beside one other file).
bool NamesAScript(const CommandLine& line);
// False only when the display named by --display cannot be used; error then holds the declared
// text, which names the display or its visual.
bool ChooseProgramDisplay(const CommandLine& line, std::string* error);
// When $MORVENHALE_REGISTRY is unset and the built tree's registry.dat lies in the parent of
// the executable's folder, points the variable at it.
void UseBuiltRegistry();
