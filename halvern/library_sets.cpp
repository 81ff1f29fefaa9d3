#include "halvern/library_sets.h"

#include <algorithm>
#include <iterator>

namespace halvern {

namespace {

// The maker's support libraries serve no class of their own.
constexpr const char* kSkipList[] = {"PLATFORM.DLL", "VELMAR.DLL", "ONDREL.DLL"};
// The libraries every installation shares with other products; the store among them.
constexpr const char* kExternalList[] = {"STORVANE.DLL", "LANG.DLL", "RANKING.DLL", "GRAFON.DLL"};

bool listed(const char* const* begin, const char* const* end, const std::string& name) {
  return std::any_of(begin, end, [&](const char* entry) { return name == entry; });
}

// The four characters before the extension, when there are four.
bool beforeExtension(const std::string& name, size_t dot, const char* four) {
  return dot >= 4 && name.compare(dot - 4, 4, four) == 0;
}

}  // namespace

LibrarySet ClassifyLibrary(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return LibrarySet::Skipped;
  if (listed(std::begin(kSkipList), std::end(kSkipList), name)) return LibrarySet::Skipped;
  const bool external = listed(std::begin(kExternalList), std::end(kExternalList), name) ||
                        (name.rfind("MVOB", 0) == 0 && beforeExtension(name, dot, "SRVR")) ||
                        (name.rfind("LS", 0) == 0 && name.size() == 10);
  return external ? LibrarySet::External : LibrarySet::Internal;
}

bool NeedsTool(const std::string& name, LibrarySet set) {
  const size_t dot = name.rfind('.');
  return set == LibrarySet::External || (dot != std::string::npos && beforeExtension(name, dot, "MVHL"));
}

}  // namespace halvern
