#pragma once
// Settings blobs kept under one key of the current user's hive, each addressed by a section (a
// sub-key) and an entry (a value name). Ordinarily a blob is a binary value. In the chunked text
// layout (for hosts whose registry keeps text only) the sub-key "section\entry" holds value "0",
// the header "length, hexFlag", and values "1", "2", ... with 250 characters of the stored text
// each, every one written with its terminator. The stored text is the blob itself when it is
// printable, else " %02x" per byte with a counted terminator.
#include "grafon/grafon_api.h"
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/registry/registry.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"

namespace registry_text {

constexpr ULONG kChunkChars = 250;
// The header value is read into this many bytes, terminator included.
constexpr ULONG kHeaderBytes = 16;

struct Stored {
  std::string text;  // the characters kept, a counted terminator included in hex form
  ULONG hexFlag;
};

// Printable (every examined byte in 0x20..0x7F, a final zero left out of the examination) stays
// as it is; anything else becomes its hexadecimal form.
GRAFON_API Stored Encode(const BYTE* data, ULONG size);
// An empty text has no chunk.
GRAFON_API ULONG ChunkCount(ULONG length);
// Chunk k (from 1) of a text of the given length.
GRAFON_API std::string Chunk(const std::string& text, ULONG k);
GRAFON_API std::string Header(ULONG length, ULONG hexFlag);
// Exactly "digits, digits" with a hex flag of 0 or 1; anything else is refused.
GRAFON_API bool ParseHeader(const char* header, ULONG& length, ULONG& hexFlag);
// The hexadecimal form of length characters (3 per byte and a zero); refused unless well formed.
GRAFON_API bool DecodeHex(const char* text, ULONG length, std::vector<BYTE>& bytes);

}  // namespace registry_text

class GRAFON_API MvRegistry {
 public:
  // Opens HKEY_CURRENT_USER\keyPath, made when missing. The chunked layout is chosen only where
  // the host's registry keeps text only, which is never the case here.
  explicit MvRegistry(const char* keyPath);
  // Picks the layout explicitly (nonzero: chunked text), to reach blobs written in either one.
  MvRegistry(const char* keyPath, ULONG chunkedText);
  MvRegistry(MvRegistry& other);
  ~MvRegistry();
  MvRegistry& operator=(const MvRegistry&) = delete;

  // False when the blob could not be written; what was written then is not to be relied on.
  bool SetBuffer(const char* section, const char* entry, const void* data, ULONG size);
  // A new copy from i_malloc that the caller frees with i_free, or null. A missing blob is made
  // from a given default (size nonzero) first. A chunked blob that does not hold together (header,
  // chunk count, chunk sizes, hex form) counts as missing.
  void* GetBuffer(const char* section, const char* entry, const void* defaultData, ULONG size);

  // The key's unnamed value, REG_SZ of size bytes.
  bool SetBuffer(const void* data, ULONG size);
  // A zero-filled copy with one byte more than the value, so it is always terminated; a value of
  // only a terminator counts as missing.
  void* GetBuffer(const void* defaultData, ULONG size);

  // One entry per sub-key, in enumeration order; names of maxNameLength characters or more are
  // left out. The caller releases the list.
  MvNames* EnumerateKeys(ULONG maxNameLength);

  ULONG ChunkedText() const { return chunked_; }

 private:
  void open();
  bool setChunked(const char* section, const char* entry, const BYTE* data, ULONG size);
  void* getBinary(const char* section, const char* entry);
  void* getChunked(const char* section, const char* entry);
  static void* readChunks(HKEY sub, ULONG length, ULONG hexFlag);
  static std::string chunkKey(const char* section, const char* entry);

  ULONG chunked_;
  HKEY key_;
  TextString* path_;
};
