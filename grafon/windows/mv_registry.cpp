/*
 * Stores and reloads blobs under one registry key of the current user, either as binary values or
 * as numbered text chunks. The registry_text functions do the pure conversion between bytes,
 * stored text, chunks and header; MvRegistry does the registry calls around them. The constructor
 * fixes the layout in chunked_ and opens key_, and the SetBuffer and GetBuffer calls that take a
 * section follow that choice. Reads check sizes and form before copying the result to a heap block
 * for the caller. The overloads without a section use the key's unnamed value in either layout.
 */
#include "grafon/windows/mv_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "velmar/memory/heap_manager.h"
#include "velmar/errors/no_memory.h"

namespace registry_text {

namespace {

bool printable(const BYTE* data, ULONG n) {
  // Tabs and line breaks fail this test too, so multi-line text is stored in hexadecimal. With n
  // of 0 the answer is true.
  for (ULONG i = 0; i < n; ++i)
    if (data[i] < 0x20 || data[i] >= 0x80) return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal digits up to the first non-digit; refused when empty or beyond 32 bits.
const char* parseNumber(const char* p, ULONG& value) {
  uint64_t v = 0;
  const char* start = p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Checked at each digit, so v stays within 32 bits before the next multiplication and the
    // 64-bit sum cannot overflow: 4294967295 passes, 4294967296 is refused.
    if (v > 0xFFFFFFFFu) return nullptr;
  }
  if (p == start) return nullptr;
  value = static_cast<ULONG>(v);
  return p;
}

}  // namespace

Stored Encode(const BYTE* data, ULONG size) {
  if (size == 0) return {std::string(), 0};
  // A final zero is not examined but is still stored and counted: the bytes 'A', 'B', 0 give a
  // text of length 3 with flag 0.
  ULONG examined = data[size - 1] == 0 ? size - 1 : size;
  if (printable(data, examined)) return {std::string(reinterpret_cast<const char*>(data), size), 0};
  std::string text;
  text.reserve(3 * static_cast<size_t>(size) + 1);
  char group[4];
  for (ULONG i = 0; i < size; ++i) {
    std::snprintf(group, sizeof group, " %02x", data[i]);
    text += group;
  }
  // The counted zero makes the length 3 * size + 1, which DecodeHex checks: bytes 01 ff become "
  // 01 ff" plus the zero, 7 characters.
  text += '\0';
  return {text, 1};
}

// Length 250 gives 1 chunk and 251 gives 2. Zero is handled apart because length - 1 would wrap
// around.
ULONG ChunkCount(ULONG length) { return length == 0 ? 0 : (length - 1) / kChunkChars + 1; }

std::string Chunk(const std::string& text, ULONG k) {
  // Chunk 2 starts at character 250. k must be at least 1, as 0 would wrap, and substr shortens
  // the last chunk.
  size_t from = static_cast<size_t>(k - 1) * kChunkChars;
  return from < text.size() ? text.substr(from, kChunkChars) : std::string();
}

std::string Header(ULONG length, ULONG hexFlag) {
  char header[32];
  std::snprintf(header, sizeof header, "%u, %u", length, hexFlag);
  return header;
}

bool ParseHeader(const char* header, ULONG& length, ULONG& hexFlag) {
  ULONG n = 0, flag = 0;
  const char* p = parseNumber(header, n);
  if (!p || p[0] != ',' || p[1] != ' ') return false;
  p = parseNumber(p + 2, flag);
  if (!p || *p != '\0' || flag > 1) return false;
  // The outputs are set only after the whole header has passed, so a refused one leaves the
  // caller's values unchanged.
  length = n;
  hexFlag = flag;
  return true;
}

bool DecodeHex(const char* text, ULONG length, std::vector<BYTE>& bytes) {
  // The remainder test also refuses length 0, so text[length - 1] is not reached with an index
  // that wraps.
  if (length % 3 != 1 || text[length - 1] != '\0') return false;
  std::vector<BYTE> out(length / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const char* g = text + 3 * i;
    int high = hexDigit(g[1]), low = hexDigit(g[2]);
    if (g[0] != ' ' || high < 0 || low < 0) return false;
    out[i] = static_cast<BYTE>(high * 16 + low);
  }
  bytes.swap(out);
  return true;
}

}  // namespace registry_text

namespace {

// No host here keeps a text-only registry.
ULONG hostKeepsTextOnly() { return 0; }

// Closes the sub-key however the caller leaves.
struct SubKey {
  HKEY key = 0;
  // RegCreateKeyEx opens the key if it exists and makes it otherwise, so even a lookup of a
  // missing section leaves an empty sub-key behind.
  bool create(HKEY parent, const char* name) {
    return RegCreateKeyEx(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS;
  }
  ~SubKey() {
    if (key) RegCloseKey(key);
  }
};

bool setText(HKEY key, const char* name, const std::string& text) {
  // The size comes from the string, not from a search for a zero, so a zero inside the stored text
  // is written as well.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Values the key holds, so a header can be checked against the chunks present.
ULONG valueCount(HKEY key) {
  ULONG count = 0;
  char name[16];
  for (;; ++count) {
    DWORD nameSize = sizeof name;
    LONG status = RegEnumValue(key, count, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    // ERROR_MORE_DATA only means the name did not fit the small buffer; the value still exists and
    // is counted.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return count;
  }
}

// Reads a value of exactly size bytes into data; any other size is refused.
bool readExactly(HKEY key, const char* name, BYTE* data, DWORD size) {
  DWORD got = size;
  // A larger value fails the query with ERROR_MORE_DATA, and a smaller one is caught by comparing
  // got with size.
  return RegQueryValueEx(key, name, nullptr, nullptr, data, &got) == ERROR_SUCCESS && got == size;
}

void* copyToHeap(const BYTE* data, ULONG size) {
  void* block = i_malloc0(size, 0);
  if (block && size) std::memcpy(block, data, size);
  return block;
}

}  // namespace

MvRegistry::MvRegistry(const char* keyPath) : MvRegistry(keyPath, hostKeepsTextOnly()) {}

MvRegistry::MvRegistry(const char* keyPath, ULONG chunkedText)
    : chunked_(chunkedText ? 1 : 0), key_(0), path_(new TextString(keyPath ? keyPath : "")) {
  open();
}

// The copy opens its own handle and holds its own path, so each object's destructor releases only
// what it owns.
MvRegistry::MvRegistry(MvRegistry& other)
    : chunked_(other.chunked_), key_(0), path_(new TextString(other.path_->Text())) {
  open();
}

MvRegistry::~MvRegistry() {
  delete path_;
  if (key_) RegCloseKey(key_);
}

void MvRegistry::open() {
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path_->Text(), 0, KEY_ALL_ACCESS, &key_) == ERROR_SUCCESS) return;
  // If creation fails as well, key_ stays 0; the constructor reports nothing, and the destructor
  // then skips the close.
  key_ = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path_->Text(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key_, nullptr) != ERROR_SUCCESS)
    key_ = 0;
}

std::string MvRegistry::chunkKey(const char* section, const char* entry) {
  return std::string(section ? section : "") + "\\" + (entry ? entry : "");
}

bool MvRegistry::SetBuffer(const char* section, const char* entry, const void* data, ULONG size) {
  if (!data && size) return false;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (chunked_) return setChunked(section, entry, bytes, size);
  SubKey sub;
  return sub.create(key_, section) && RegSetValueEx(sub.key, entry, 0, REG_BINARY, bytes, size) == ERROR_SUCCESS;
}

bool MvRegistry::setChunked(const char* section, const char* entry, const BYTE* data, ULONG size) {
  registry_text::Stored stored = registry_text::Encode(data, size);
  ULONG length = static_cast<ULONG>(stored.text.size());
  SubKey sub;
  if (!sub.create(key_, chunkKey(section, entry).c_str()) ||
      !setText(sub.key, "0", registry_text::Header(length, stored.hexFlag)))
    return false;
  // Chunks left by a longer earlier blob are not deleted. They do no harm to reading, which stops
  // at the count derived from the header. An empty blob writes only "0, 0" and reads back as
  // missing.
  for (ULONG k = 1; k <= registry_text::ChunkCount(length); ++k)
    if (!setText(sub.key, std::to_string(k).c_str(), registry_text::Chunk(stored.text, k))) return false;
  return true;
}

void* MvRegistry::GetBuffer(const char* section, const char* entry, const void* defaultData, ULONG size) {
  void* found = chunked_ ? getChunked(section, entry) : getBinary(section, entry);
  if (found || !defaultData || !size) return found;
  SetBuffer(section, entry, defaultData, size);
  // The default is read back from the registry, so the caller gets it in the same form as later
  // reads. Passing no default ends the recursion after this one call.
  return GetBuffer(section, entry, nullptr, 0);
}

void* MvRegistry::getBinary(const char* section, const char* entry) {
  SubKey sub;
  DWORD size = 0;
  if (!sub.create(key_, section) || RegQueryValueEx(sub.key, entry, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0)
    return nullptr;
  // The value is read into a vector first, so a failed read leaves no heap block to free.
  std::vector<BYTE> data(size);
  return readExactly(sub.key, entry, data.data(), size) ? copyToHeap(data.data(), size) : nullptr;
}

void* MvRegistry::getChunked(const char* section, const char* entry) {
  SubKey sub;
  if (!sub.create(key_, chunkKey(section, entry).c_str())) return nullptr;
  ULONG values = valueCount(sub.key);
  // A usable blob needs the header and at least one chunk.
  if (values < 2) return nullptr;
  char header[registry_text::kHeaderBytes] = "";
  DWORD headerSize = sizeof header;
  ULONG length = 0, hexFlag = 0;
  if (RegQueryValueEx(sub.key, "0", nullptr, nullptr, reinterpret_cast<BYTE*>(header), &headerSize) != ERROR_SUCCESS ||
      std::memchr(header, '\0', headerSize) == nullptr || !registry_text::ParseHeader(header, length, hexFlag))
    return nullptr;
  // A header claiming more chunks than the key holds is refused before anything is sized from it.
  ULONG chunks = registry_text::ChunkCount(length);
  // One value is the header, hence values - 1: a length of 600 needs 3 chunks and so at least 4
  // values.
  if (chunks == 0 || chunks > values - 1) return nullptr;
  return readChunks(sub.key, length, hexFlag);
}

void* MvRegistry::readChunks(HKEY sub, ULONG length, ULONG hexFlag) {
  // Each chunk goes to its place with its terminator, which the next chunk overwrites; the last
  // one's lands on the final byte.
  std::vector<BYTE> text(static_cast<size_t>(length) + 1);
  for (ULONG k = 1; k <= registry_text::ChunkCount(length); ++k) {
    ULONG offset = (k - 1) * registry_text::kChunkChars;
    // For length 600 the offsets are 0, 250 and 500, and the chunks hold 250, 250 and 100
    // characters in a buffer of 601 bytes.
    DWORD chars = std::min(registry_text::kChunkChars, length - offset);
    if (!readExactly(sub, std::to_string(k).c_str(), text.data() + offset, chars + 1) || text[offset + chars] != 0)
      return nullptr;
  }
  // Plain text is returned with its terminator, one byte more than the stored length; the
  // hexadecimal form gives back exactly the original bytes.
  if (!hexFlag) return copyToHeap(text.data(), length + 1);
  std::vector<BYTE> bytes;
  if (!registry_text::DecodeHex(reinterpret_cast<const char*>(text.data()), length, bytes)) return nullptr;
  return copyToHeap(bytes.data(), static_cast<ULONG>(bytes.size()));
}

bool MvRegistry::SetBuffer(const void* data, ULONG size) {
  if (!data && size) return false;
  // The size is passed on as given, so for a string it should count the terminator.
  return RegSetValueEx(key_, nullptr, 0, REG_SZ, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void* MvRegistry::GetBuffer(const void* defaultData, ULONG size) {
  DWORD stored = 0;
  if (RegQueryValueEx(key_, nullptr, nullptr, nullptr, nullptr, &stored) == ERROR_SUCCESS && stored > 1) {
    // The vector starts zeroed, so the extra byte is a terminator: "abc" stored in 4 bytes comes
    // back as 5.
    std::vector<BYTE> data(static_cast<size_t>(stored) + 1);
    if (readExactly(key_, nullptr, data.data(), stored)) return copyToHeap(data.data(), stored + 1);
  }
  if (!defaultData || !size) return nullptr;
  SetBuffer(defaultData, size);
  return GetBuffer(nullptr, 0);
}

MvNames* MvRegistry::EnumerateKeys(ULONG maxNameLength) {
  MvNames* names = new MvNames();
  if (NoMemoryFor(names, "MvRegistry::EnumerateKeys")) return nullptr;
  std::vector<char> name(maxNameLength ? maxNameLength : 1);
  for (DWORD i = 0;; ++i) {
    // Reset on each pass, because the call overwrites it with the length of the name found.
    DWORD nameSize = maxNameLength;
    LONG status = RegEnumKeyEx(key_, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) names->Add(name.data());
    else if (status != ERROR_MORE_DATA) break;
  }
  return names;
}
