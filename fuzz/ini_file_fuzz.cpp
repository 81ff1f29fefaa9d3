// INI files: every section, key and value a file lists, written into a fresh file, lists the
// same sections, keys and values.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/ini_file.h"

namespace {

constexpr DWORD kListBytes = 1 << 16;

typedef std::map<std::string, std::map<std::string, std::string>> Listing;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The names of a zero-separated list that ends with an empty name.
std::vector<std::string> namesOf(const std::vector<char>& list, DWORD copied) {
  std::vector<std::string> names;
  for (DWORD at = 0; at < copied && list[at];) {
    names.emplace_back(&list[at]);
    at += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

std::vector<std::string> listOf(const char* section, const std::string& path) {
  std::vector<char> list(kListBytes, '\0');
  DWORD copied = GetPrivateProfileString(section, nullptr, "", list.data(), kListBytes, path.c_str());
  fuzz::Require(copied < kListBytes, "a list stays inside its buffer");
  return namesOf(list, copied);
}

// Names compare without regard to case, so the first spelling of each stands for all of them.
// Values are texts, which end at their first zero; a section without keys writes nothing.
Listing listing(const std::string& path) {
  Listing out;
  std::vector<char> value(kListBytes, '\0');
  for (const std::string& section : listOf(nullptr, path)) {
    auto& keys = out.emplace(lower(section), std::map<std::string, std::string>()).first->second;
    for (const std::string& key : listOf(section.c_str(), path)) {
      DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), "", value.data(), kListBytes, path.c_str());
      fuzz::Require(n < kListBytes, "a value stays inside its buffer");
      keys.emplace(lower(key), std::string(value.data()));
    }
    if (keys.empty()) out.erase(lower(section));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.ini");
  const std::string copy = fuzz::ScratchPath("copy.ini");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  Listing first = listing(path);
  std::remove(copy.c_str());
  for (const auto& [section, keys] : first) {
    for (const auto& [key, value] : keys)
      fuzz::Require(WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), copy.c_str()),
                    "a listed value writes");
  }
  fuzz::Require(listing(copy) == first, "a file written from a listing lists the same");
  return 0;
}
