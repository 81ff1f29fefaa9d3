#pragma once
// What every fuzz target shares: a scratch folder of its own process for the files a reader
// opens, one error store per input, and the check of a property a reader must keep.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

class DataType;

class TagRef;

namespace fuzz {

// A fresh folder under $TMPDIR, removed when the process ends. It is also the configuration
// folder and holds the registry file, so no installed setting reaches a reader and nothing is
// logged: made on first use, before any reader runs.
const std::string& ScratchFolder();
std::string ScratchPath(const char* name);

bool WriteFile(const std::string& path, const uint8_t* data, size_t size);
inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}
Bytes ReadFile(const std::string& path);

// The error store for one input; what the reader declared goes with it.
class ErrorScope {
 public:
  ErrorScope();
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  unsigned long handle_;
};

// Ends the process with the property's text when it does not hold, so the fuzzer keeps the input
// and the replay fails.
void Require(bool holds, const char* property);

// The value's archive block; empty when it has none.
Bytes ArchiveOf(DataType* value);
// Whether two values archive alike. An identity block is packed with a fresh seed each time, so
// identities compare by the texts they hold.
bool ArchiveAlike(DataType* a, DataType* b);

// Words of outside input, little-endian; 0 past the end.
uint32_t WordAt(const uint8_t* data, size_t size, size_t at);
void PutWord(Bytes& bytes, size_t at, uint32_t word);

// Certificates pack their texts with a fresh seed at every write, so two writes of one certificate
// differ in their bytes: such records are compared by the texts they hold instead.
bool HoldsCertificate(TagRef* record);
bool CertificatesAlike(TagRef* a, TagRef* b);

}  // namespace fuzz
