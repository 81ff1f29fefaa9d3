/*
 * Sets up the process a fuzz target runs in and compares the values its readers return. The
 * scratch folder hangs on one function static, and whichever call needs it first also points two
 * environment variables at it, so that call has to come before code that reads them. Values are
 * compared by archive bytes, except identities and certificates, which are compared by the texts
 * their getters give.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shared/data_cert.h"
#include "shared/type_id_registry.h"
#include "velmar/data/data_type.h"
#include "velmar/data/user_id.h"
#include "velmar/errors/error_manager.h"

namespace fuzz {

namespace {

struct Scratch {
  std::string folder;
  Scratch() {
    // mkdtemp replaces the six X's in place, so after it succeeds the pattern itself is the
    // folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzzXXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : std::string();
    Require(!folder.empty(), "a scratch folder can be made");
    setenv("MORVENHALE_CONFIG", folder.c_str(), 1);
    setenv("MORVENHALE_REGISTRY", (folder + "/registry.dat").c_str(), 1);
  }
  // The error_code form keeps a failed removal from throwing out of a destructor.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

const std::string& ScratchFolder() {
  static Scratch scratch;
  return scratch.folder;
}

std::string ScratchPath(const char* name) { return ScratchFolder() + "/" + name; }

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty input skips fwrite, where data may be null, and still leaves an empty file. The close
  // counts too, since buffered bytes may fail to reach the disk only then.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The comma runs ScratchFolder first, so the environment is set before error handling starts.
ErrorScope::ErrorScope() : handle_((ScratchFolder(), err_StartErrorHandling())) {}

ErrorScope::~ErrorScope() { err_HaltErrorHandling(handle_); }

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", property);
  std::abort();
}

Bytes ArchiveOf(DataType* value) {
  ULONG size = 0;
  unsigned char* block = value->Archive(size);
  Bytes bytes = block ? Bytes(block, block + size) : Bytes();
  if (block) value->FreeArchive(block);
  return bytes;
}

namespace {

std::string identityTexts(UserID* id) {
  char source[512] = "", who[512] = "", login[512] = "";
  id->AuthenticationSource(source, sizeof source);
  id->AuthenticationID(who, sizeof who);
  id->LoginID(login, sizeof login);
  return std::string(source) + '\n' + who + '\n' + login;
}

}  // namespace

bool ArchiveAlike(DataType* a, DataType* b) {
  if (a->GetType() != b->GetType()) return false;
  if (a->IsType(DT_UserID))
    return identityTexts(static_cast<UserID*>(a)) == identityTexts(static_cast<UserID*>(b));
  return ArchiveOf(a) == ArchiveOf(b);
}

uint32_t WordAt(const uint8_t* data, size_t size, size_t at) {
  uint32_t word = 0;
  // Bytes past the end stay zero: with 34 12 (hex) as the last two bytes, reading there gives
  // 0x1234.
  for (size_t i = 0; i < 4 && at + i < size; ++i) word |= uint32_t(data[at + i]) << (8 * i);
  return word;
}

void PutWord(Bytes& bytes, size_t at, uint32_t word) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

bool HoldsCertificate(TagRef* record) { return record && record->GetType() == kTypeDataCert; }

bool CertificatesAlike(TagRef* a, TagRef* b) {
  if (!HoldsCertificate(a) || !HoldsCertificate(b)) return false;
  auto* x = static_cast<DataCert*>(a);
  auto* y = static_cast<DataCert*>(b);
  using Getter = bool (DataCert::*)(char*, ULONG) const;
  for (Getter get : {&DataCert::GetAuthenticationSource, &DataCert::GetAuthenticationID, &DataCert::GetLoginID,
                     &DataCert::GetDateTime}) {
    char first[512] = {}, second[512] = {};
    // Both getters must succeed or fail alike; the zeroed buffers make texts that were not written
    // compare as empty.
    if ((x->*get)(first, sizeof first) != (y->*get)(second, sizeof second)) return false;
    if (std::strcmp(first, second) != 0) return false;
  }
  return true;
}

}  // namespace fuzz
