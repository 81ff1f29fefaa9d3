// The paged object file: chains of pages are read as objects and as a matrix, then an object
// written into the same file (through whatever free list it holds) reads back as written.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/page_file.h"

namespace {

// Pages whose chains are read from one input, and the bytes read from each.
constexpr ULONG kMaxChains = 32;
constexpr ULONG kObjectBytes = 3 * PageFile::kDataBytes + 17;

void readChains(const std::string& path) {
  PageFile file;
  if (!file.Open(path.c_str(), true)) return;
  char object[kObjectBytes];
  for (ULONG p = 0; p < file.PageCount() && p < kMaxChains; ++p) {
    LONG page = static_cast<LONG>(p);
    file.NextObject();
    file.GetObjectA(page, object, sizeof object);
  }
  Matrix m(3, 5);
  LONG page = 0;
  file.NextObject();
  file.LoadMatrix(&m, page);
  file.Close();
}

std::string probeObject() {
  std::string bytes(kObjectBytes, '\0');
  for (ULONG i = 0; i < kObjectBytes; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  return bytes;
}

void requireWrittenObjectReadsBack(const std::string& path) {
  const std::string written = probeObject();
  LONG first = -1;
  {
    PageFile file;
    if (!file.Open(path.c_str(), false)) return;
    first = file.NextPgInx();
    LONG page = -1;
    bool ok = file.PutObject(page, written.data(), kObjectBytes) && file.FlushObject(page);
    file.UpdateHdr();
    file.Close();
    if (!ok) return;
  }
  PageFile file;
  fuzz::Require(file.Open(path.c_str(), true), "a file written to opens again");
  std::string back(kObjectBytes, '\0');
  fuzz::Require(file.GetObjectA(first, back.data(), kObjectBytes), "a written object reads back");
  fuzz::Require(back == written, "a written object reads back as written");
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.pg");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  readChains(path);
  requireWrittenObjectReadsBack(path);
  return 0;
}
