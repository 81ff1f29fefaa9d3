// The export check on any file a scan may meet: it answers without loading the file, and a name
// it finds is one the file really holds.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/export_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.so");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  for (const char* name : {"GetSrvrInfo", "module_probe_answer", "DllGetClassObject"}) {
    if (!platform::LibraryDefines(path.c_str(), name)) continue;
    const auto* end = data + size;
    const size_t length = std::strlen(name) + 1;
    fuzz::Require(std::search(data, end, name, name + length) != end, "a defined name is in the file");
  }
  return 0;
}
