// Finished enhanced metafiles: their handles, their bytes in and out, and the bounded reading
// of bytes that come from outside.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/gdi/enh_metafile.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// Keeps finished metafiles of both kinds in one mutex-guarded map keyed by handle, each entry
// carrying a flag that tells plain from enhanced. Bytes given by a caller or read from a file go
// through SetEnhMetaFileBits, which runs headerSound and then recordsSound; that order matters,
// since recordsSound reads header fields at offsets only headerSound has shown to be present.
// StoreEnhMetaFile does no checking of its own and takes the bytes over. The lookups return
// pointers to objects the store still owns, good until DeleteStored removes the entry.
struct Store {
  std::mutex lock;
  std::map<HENHMETAFILE, std::unique_ptr<EnhMetaFile>> files;
};

Store& store() {
  static Store s;
  return s;
}

// Reaches past the last fixed fields the player reads, the two longs at 80 and 84.
constexpr size_t kHeaderFixed = 88;

UINT refuse() {
  SetLastError(ERROR_INVALID_DATA);
  return 0;
}

// The header: its type, size, signature and the description it names lie within it.
bool headerSound(const uint8_t* p, size_t size) {
  if (size < kHeaderFixed || Get32(p) != EMR_HEADER) return false;
  uint32_t headerSize = Get32(p + 4);
  if (headerSize < kHeaderFixed || headerSize % 4 || headerSize > size) return false;
  if (Get32(p + 40) != ENHMETA_SIGNATURE || Get32(p + 48) != size) return false;
  // Held in 64 bits so that doubling a large n cannot wrap. With a 108-byte header and off 88, ten
  // characters end exactly at 108 and pass, while eleven end at 110 and fail.
  uint64_t n = Get32(p + 60), off = Get32(p + 64);
  return n == 0 || (off >= kHeaderFixed && off + n * 2 <= headerSize);
}

// Every record: at least 8 bytes, a multiple of 4, within the bytes, of a known type and sound
// in its own parts; as many as the header counts, the end-of-file record last.
bool recordsSound(const uint8_t* p, size_t size) {
  uint32_t expected = Get32(p + 52);
  size_t at = 0;
  uint32_t count = 0;
  DWORD last = 0;
  while (at < size) {
    if (size - at < 8 || last == EMR_EOF) return false;
    DWORD type = Get32(p + at);
    uint32_t length = Get32(p + at + 4);
    // A length below 8 could leave the loop standing still on a zero, so it is refused before at
    // moves on.
    if (length < 8 || length % 4 || length > size - at) return false;
    // The two comparisons must agree: a header record is required at offset 0 and refused anywhere
    // else. It is counted below like the others, but its body was headerSound's to check.
    if (type == 0 || type > EMR_LAST_KNOWN || (type == EMR_HEADER) != (at == 0)) return false;
    if (at > 0 && !RecordBodySound(type, p + at, length)) return false;
    if (++count > expected) return false;
    last = type;
    at += length;
  }
  return count == expected && last == EMR_EOF;
}

}  // namespace

HENHMETAFILE gdi::StoreEnhMetaFile(std::vector<uint8_t> bytes, bool plain) {
  auto file = std::make_unique<EnhMetaFile>();
  file->bytes = std::move(bytes);
  file->plain = plain;
  HENHMETAFILE h = platform::HandleRegister(platform::HandleKind::Object, file.get());
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard<std::mutex> g(store().lock);
  // Moving the unique_ptr leaves the object where it is, so the address registered with the handle
  // table above stays right.
  store().files[h] = std::move(file);
  return h;
}

namespace {

EnhMetaFile* lookup(DWORD h, bool plain) {
  std::lock_guard<std::mutex> g(store().lock);
  auto it = store().files.find(h);
  return it == store().files.end() || it->second->plain != plain ? nullptr : it->second.get();
}

}  // namespace

EnhMetaFile* gdi::LookupEnhMetaFile(HENHMETAFILE h) { return lookup(h, false); }

EnhMetaFile* gdi::LookupMetaFile(HMETAFILE h) { return lookup(h, true); }

BOOL gdi::DeleteStored(DWORD h, bool plain) {
  // Declared outside the locked block so that the bytes are freed on return, after the lock is
  // dropped and the handle released.
  std::unique_ptr<EnhMetaFile> gone;
  {
    std::lock_guard<std::mutex> g(store().lock);
    auto it = store().files.find(h);
    if (it == store().files.end() || it->second->plain != plain) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    gone = std::move(it->second);
    store().files.erase(it);
  }
  platform::HandleRelease(h, platform::HandleKind::Object);
  return TRUE;
}

std::string gdi::AbsolutePath(const char* file) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(file, error);
  return error ? std::string(file) : whole.string();
}

bool gdi::WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The process id keeps two processes writing the same path off each other's temporary file.
  std::string temp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can fail by itself, so its result counts too; it comes
  // first in the test so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE source, LPCSTR file) {
  EnhMetaFile* m = LookupEnhMetaFile(source);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::vector<uint8_t> bytes = m->bytes;
  // The file is written before anything is stored, so a failed write leaves no new handle behind.
  // With no file name the copy lives in memory only.
  if (file && !WriteFileReplacing(file, bytes)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return StoreEnhMetaFile(std::move(bytes));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE h) { return DeleteStored(h, false); }

UINT gdi::CopyStoredBits(EnhMetaFile* m, UINT size, void* buffer) {
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT n = static_cast<UINT>(m->bytes.size());
  if (!buffer) return n;
  if (size < n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, m->bytes.data(), n);
  return n;
}

UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* buffer) {
  return CopyStoredBits(LookupEnhMetaFile(h), size, buffer);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, ENHMETAHEADER* header) {
  EnhMetaFile* m = LookupEnhMetaFile(h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!header) return sizeof(ENHMETAHEADER);
  // A header written without the later fields reads them as 0.
  ENHMETAHEADER out{};
  // The header's own length limits the copy: 88 bytes fill only the first 88 of out, and a longer
  // header with a description is cut at the structure's size.
  std::memcpy(&out, m->bytes.data(), std::min<size_t>(sizeof out, Get32(m->bytes.data() + 4)));
  UINT n = std::min<UINT>(size, sizeof out);
  std::memcpy(header, &out, n);
  return n;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits) {
  if (!bits || !headerSound(bits, size) || !recordsSound(bits, size)) return refuse();
  return StoreEnhMetaFile(std::vector<uint8_t>(bits, bits + size));
}

bool gdi::ReadWholeFile(LPCSTR file, std::vector<uint8_t>& bytes) {
  FILE* f = file ? std::fopen(file, "rb") : nullptr;
  if (!f) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= 0x7FFFFFFF) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  // The loop stops once the limit is passed, so the size is tested again here to tell that from
  // the end of the file. The limit also lets callers cast the size to UINT without loss.
  if (bytes.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR file) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return 0;
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}
