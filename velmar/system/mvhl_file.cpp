/*
 * Stores typed objects one after another in a binary file and makes them again from it. An
 * object's archive block goes out behind an 8-byte header of type id and size; loading reads the
 * header, creates an empty object of that type and lets it restore itself from the block. Open or
 * Create must succeed first, and raw, object and search calls share one stream position. Between
 * reading and writing the C library needs a Seek.
 */
#include "velmar/system/mvhl_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/user_id.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kRecordHeaderBytes = 8;

void refuse(const char* why) { err_Declare("MvhlFile::Load", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why); }

}  // namespace

MvhlFile::MvhlFile(const char* path, unsigned mode) : path_(new MvName(path ? path : "", 0)), mode_(mode) {
  path_->AddRef();
}

MvhlFile::MvhlFile(MvName* path, unsigned mode) : path_(path ? path : new MvName("", 0)), mode_(mode) {
  path_->AddRef();
}

MvhlFile::~MvhlFile() { path_->Release(); }

const char* MvhlFile::GetName() { return path_->Text(); }

void MvhlFile::SetName(const char* path) { path_->Set(path ? path : ""); }

bool MvhlFile::Reopen(const char* mode) {
  if (stream_) std::fclose(stream_);
  const char* text = path_->Text();
  stream_ = std::fopen(platform::NativePath(text ? text : "").c_str(), mode);
  position_ = 0;
  error_ = stream_ ? 0 : 1;
  return stream_ != nullptr;
}

bool MvhlFile::Open(bool readOnly) { return Reopen(readOnly ? "rb" : "rb+"); }

bool MvhlFile::Create() { return Reopen("wb+"); }

// fclose writes out what is still buffered, so false can mean lost data even when each Save
// succeeded. Without an open stream it succeeds.
bool MvhlFile::Close() {
  bool ok = !stream_ || std::fclose(stream_) == 0;
  stream_ = nullptr;
  position_ = 0;
  error_ = ok ? 0 : 1;
  return ok;
}

bool MvhlFile::Save(const void* bytes, unsigned n) {
  bool ok = stream_ && (n == 0 || std::fwrite(bytes, n, 1, stream_) == 1);
  position_ += n;
  error_ = ok ? 0 : 1;
  return ok;
}

bool MvhlFile::Load(void* bytes, unsigned n) {
  bool ok = stream_ && (n == 0 || std::fread(bytes, n, 1, stream_) == 1);
  position_ += n;
  error_ = ok ? 0 : 1;
  return ok;
}

bool MvhlFile::Seek(ULONG offset) {
  bool ok = stream_ && std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
  if (ok) position_ = offset;
  error_ = ok ? 0 : 1;
  return ok;
}

bool MvhlFile::Save(DataType* object) {
  if (!object || !stream_) return false;
  ULONG size = 0;
  unsigned char* block = object->Archive(size);
  if (!block) return false;
  ULONG header[2] = {object->GetType(), size};
  // The header goes first because Load needs the size before it can read the block; a 20-byte
  // block takes 28 bytes in the file.
  bool ok = Save(header, sizeof header) && Save(block, size);
  object->FreeArchive(block);
  return ok;
}

DataType* MvhlFile::MakeEmpty(ULONG type) {
  switch (type) {
    case DT_Vector:
      return new Vector;
    case DT_Matrix:
      return new Matrix;
    case DT_TextString:
      return new TextString(UINT{0});
    case DT_Names:
    case DT_TSBuffer:
      return new MvNames(0, 1);
    case DT_BitMap:
      return new DataBitmap;
    case DT_XFormOpts:
      return new TransformOptions;
    case DT_MvName:
      return new MvName("", 0);
    case DT_UserID:
      return new UserID;
    default:
      return nullptr;
  }
}

long MvhlFile::BytesLeft() {
  long here = std::ftell(stream_);
  if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(stream_);
  std::fseek(stream_, here, SEEK_SET);
  return end - here;
}

DataType* MvhlFile::Load() {
  ULONG header[2];
  if (!Load(header, sizeof header)) return nullptr;
  DataType* object = MakeEmpty(header[0]);
  if (!object) return nullptr;
  // Taken at once, so that each failure below can drop the object with one Release, and success
  // hands this reference to the caller.
  object->AddRef();
  long left = BytesLeft();
  // Checked before the buffer is allocated, since a damaged size could ask for a huge block: with
  // 92 bytes left, a size of 500 is refused.
  if (left < 0 || header[1] > static_cast<unsigned long>(left)) {
    refuse("The record's block runs past the end of the file.");
    object->Release();
    return nullptr;
  }
  std::vector<unsigned char> block(header[1]);
  if (!Load(block.data(), header[1])) {
    object->Release();
    return nullptr;
  }
  // Restore works on a copy in memory, so the stream already stands behind the record, however
  // much of the block is used.
  BoundedReader in(block.data(), block.size());
  if (!object->Restore(in)) {
    object->Release();
    return nullptr;
  }
  return object;
}

// The stream is left behind the last chunk read, not at the match, so seek to the result before
// loading there.
LONG MvhlFile::Find(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (!stream_ || length == 0) return -1;
  long start = std::ftell(stream_);
  if (start < 0) return -1;
  size_t chunk = std::max<size_t>(10 * length, 4096);
  std::vector<char> buffer(chunk);
  // With a 5-letter text and 4096-byte chunks, the second chunk starts 4092 bytes after the first.
  // A chunk holds at least ten text lengths, so the step is positive.
  for (long at = start;;) {
    size_t got = std::fread(buffer.data(), 1, chunk, stream_);
    if (got < length) return -1;
    auto hit = std::search(buffer.begin(), buffer.begin() + static_cast<long>(got), text, text + length);
    if (hit != buffer.begin() + static_cast<long>(got)) return static_cast<LONG>(at + (hit - buffer.begin()));
    if (got < chunk) return -1;
    // The next chunk starts length - 1 bytes early, so a match across the border is found.
    at += static_cast<long>(got - (length - 1));
    if (std::fseek(stream_, at, SEEK_SET) != 0) return -1;
  }
}
