#pragma once
// The system's registration tool, for libraries that carry no description of their own. It is
// started with an argument vector, never through a shell, and waited for.
#include <string>

namespace halvern {

// The text that labels the tool's failure box: RegSvr32 [/s ]"folder\NAME.DLL".
std::string ToolCommandText(bool silent, const std::string& folder, const std::string& windowsName);

// Runs {"RegSvr32", "/s" when silent, libraryPath}; true when the tool started and ended with 0.
bool RunRegistrationTool(bool silent, const std::string& libraryPath);

}  // namespace halvern
