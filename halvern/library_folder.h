#pragma once
// The component libraries of a folder: its regular files named lib<name>.so, in name order,
// dot names left out and links to folders not followed.
#include <string>
#include <vector>

namespace halvern {

// The folder may be written with '\' or '/'; an empty answer when it cannot be read.
std::vector<std::string> ComponentLibraries(const std::string& folder);

// A folder as an installation wrote it: a closing double quote goes with its opening one, then a
// trailing backslash.
std::string FolderText(std::string written);

}  // namespace halvern
