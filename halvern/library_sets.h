#pragma once
// Which set a library belongs to, decided on its upper-cased Windows file name ("LENDROW.DLL").
#include <string>

namespace halvern {

enum class LibrarySet { Skipped, External, Internal };

// Skipped for a name without '.' and for the maker's support libraries.
LibrarySet ClassifyLibrary(const std::string& upperName);

// A library without a description of its own that the registration tool registers instead.
bool NeedsTool(const std::string& upperName, LibrarySet set);

}  // namespace halvern
