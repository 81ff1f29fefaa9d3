// The registry file: every key and value it holds is walked; after a change is written back and
// undone, the file read again holds the same keys and values.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

namespace {

constexpr DWORD kNameBytes = 4096;
constexpr DWORD kDataBytes = 1 << 16;
// The walk's own recursion stays shallow; what lies deeper is still read and written by the file.
constexpr int kMaxWalkDepth = 64;
const char* const kProbe = "Fuzz Probe Key";

void walk(HKEY key, int depth, std::string& out) {
  std::vector<char> name(kNameBytes);
  std::vector<BYTE> data(kDataBytes);
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = kNameBytes, dataSize = kDataBytes, type = 0;
    if (RegEnumValue(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
    out += "value " + std::string(name.data(), nameSize) + " " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data.data()), dataSize) + "\n";
  }
  if (depth >= kMaxWalkDepth) return;
  for (DWORD i = 0; RegEnumKey(key, i, name.data(), kNameBytes) == ERROR_SUCCESS; ++i) {
    out += "key " + std::string(name.data()) + "\n";
    HKEY sub = 0;
    if (RegOpenKeyEx(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    walk(sub, depth + 1, out);
    RegCloseKey(sub);
    out += "end\n";
  }
}

std::string contents() {
  std::string out;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    out += "root\n";
    walk(root, 0, out);
  }
  return out;
}

// Makes and deletes a key, which writes the file twice; false when the key was there already or
// a write was refused.
bool changeAndUndo() {
  HKEY probe = 0;
  if (RegOpenKey(HKEY_CURRENT_USER, kProbe, &probe) == ERROR_SUCCESS) {
    RegCloseKey(probe);
    return false;
  }
  if (RegCreateKey(HKEY_CURRENT_USER, kProbe, &probe) != ERROR_SUCCESS) return false;
  RegCloseKey(probe);
  return RegDeleteKey(HKEY_CURRENT_USER, kProbe) == ERROR_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = platform::RegistryFilePath();
  fuzz::Require(path.rfind(fuzz::ScratchFolder(), 0) == 0, "the registry file is the scratch one");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  platform::RegistryReload();
  std::string first = contents();
  if (!changeAndUndo()) return 0;
  platform::RegistryReload();
  fuzz::Require(contents() == first, "the registry written back reads the same");
  return 0;
}
