// The registry's chunked text layout, the first byte choosing what the rest is: a blob that is
// stored chunked and read back whole; the header and chunk values of a stored blob (the rest
// split at each line feed), read as a blob; or a hexadecimal form alone.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "grafon/windows/mv_registry.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char* const kKey = "Software\\Fuzz";
const char* const kSection = "section";
const char* const kEntry = "entry";
constexpr size_t kMaxChunkValues = 32;

void emptyRegistry() {
  std::remove(platform::RegistryFilePath().c_str());
  platform::RegistryReload();
}

void blobComesBackWhole(const uint8_t* data, size_t size) {
  MvRegistry registry(kKey, 1);
  if (!registry.SetBuffer(kSection, kEntry, data, static_cast<ULONG>(size))) return;
  auto* back = static_cast<const uint8_t*>(registry.GetBuffer(kSection, kEntry, nullptr, 0));
  // An empty blob keeps no chunk, so it reads as missing.
  fuzz::Require(size == 0 || back != nullptr, "a stored blob reads back");
  fuzz::Require(size == 0 || std::memcmp(back, data, size) == 0, "a stored blob reads back as stored");
  i_free(const_cast<uint8_t*>(back));
}

void chunkValuesRead(const uint8_t* data, size_t size) {
  HKEY sub = 0;
  std::string path = std::string(kKey) + "\\" + kSection + "\\" + kEntry;
  if (RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &sub) != ERROR_SUCCESS) return;
  size_t at = 0;
  for (size_t k = 0; k < kMaxChunkValues && at <= size; ++k) {
    const void* cut = std::memchr(data + at, '\n', size - at);
    size_t length = cut ? static_cast<size_t>(static_cast<const uint8_t*>(cut) - (data + at)) : size - at;
    RegSetValueEx(sub, std::to_string(k).c_str(), 0, REG_SZ, data + at, static_cast<DWORD>(length));
    at += length + 1;
  }
  RegCloseKey(sub);
  MvRegistry registry(kKey, 1);
  i_free(registry.GetBuffer(kSection, kEntry, nullptr, 0));
}

void hexFormRead(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes;
  if (size == 0) return;
  if (!registry_text::DecodeHex(reinterpret_cast<const char*>(data), static_cast<ULONG>(size), bytes)) return;
  fuzz::Require(bytes.size() == size / 3, "a hexadecimal form gives one byte per group");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ErrorScope errors;
  emptyRegistry();
  switch (data[0] % 3) {
    case 0: blobComesBackWhole(data + 1, size - 1); break;
    case 1: chunkValuesRead(data + 1, size - 1); break;
    default: hexFormRead(data + 1, size - 1); break;
  }
  return 0;
}
