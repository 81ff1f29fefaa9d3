// The registration utility's INI installations: the "Morvenhale Locations" section of
// "Morvenhale.ini" read whole, each key that names the product looked up as a folder. While it
// reads, the current folder is the scratch folder, where "home" holds a library and "empty" none,
// so a relative folder of the input reaches both kinds. The table keeps within its slots and holds
// only terminated names that name the product (unless cut to the table's width), and the file
// read is left as it was: a folder without libraries is marked in the system profile, never in it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "halvern/installations.h"

namespace {

constexpr const char* kProduct = "Solvarine";

void makeFolders() {
  static const bool made = [] {
    const std::string& scratch = fuzz::ScratchFolder();
    std::filesystem::create_directories(scratch + "/home");
    std::filesystem::create_directories(scratch + "/empty/sub");
    const uint8_t library[] = "library";
    fuzz::Require(fuzz::WriteFile(scratch + "/home/libtolvex.so", library, sizeof library), "a library is placed");
    return true;
  }();
  (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  makeFolders();
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath(halvern::kLocationsFile);
  std::remove(fuzz::ScratchPath("win.ini").c_str());
  if (!fuzz::WriteFile(path, data, size)) return 0;
  auto tables = std::make_unique<halvern::InstallationTables>();
  // Current only while the section is read: the fuzzing engine names its files from its own folder.
  const std::filesystem::path engineFolder = std::filesystem::current_path();
  std::filesystem::current_path(fuzz::ScratchFolder());
  const size_t found = halvern::CountIniInstallations(tables.get(), kProduct);
  std::filesystem::current_path(engineFolder);
  fuzz::Require(found == tables->iniCount && found <= halvern::kTableSlots,
                "the count is the table's, within its slots");
  for (size_t i = 0; i < found; ++i) {
    const char* name = tables->iniNames[i];
    fuzz::Require(std::memchr(name, 0, halvern::kNameLength) != nullptr, "a counted name is terminated");
    fuzz::Require(std::strlen(name) == halvern::kNameLength - 1 || std::strstr(name, kProduct) != nullptr,
                  "a counted name names the product unless cut to the table's width");
  }
  fuzz::Require(fuzz::ReadFile(path) == Bytes(data, data + size), "the file read is left as it was");
  return 0;
}
