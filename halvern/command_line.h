#pragma once
// Reading Halvern's command line: [/S] /E:<version> or [/S] /I:<version>, '/' or '-', any case.
#include "halvern/halvern_app.h"

namespace halvern {

enum class CommandLine { Read, Help, Error };

// Sets the application's flags and version text (which points into the line) as it reads.
CommandLine ReadCommandLine(const char* line, CHalvernApp* app);

}  // namespace halvern
