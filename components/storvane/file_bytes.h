#pragma once
// Whole files in and out for the store's readers and writers: a read that takes at most a limit
// of bytes from a regular file, and a write that replaces the target only with a complete file.
#include <utility>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

// A file's bytes in memory of their own (mapped in large pages where the system has them, as a
// large read into fresh small pages costs more than the read), not cleared before they are read
// over.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes() { Release(); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Room for size bytes; false when there is no memory.
  bool Allocate(size_t size);
  void Release();
  void Swap(FileBytes& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
  }
  BYTE* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

// The regular file's bytes when it holds at most limit of them. opened tells a file that could
// not be opened from one that was refused.
bool ReadWholeFile(const std::string& nativePath, unsigned long long limit, FileBytes& bytes, bool& opened);
// Writes the bytes to a temporary file in the target's folder, flushes it and renames it over the
// target, which keeps its mode; on any failure the temporary file is removed and the target is
// as it was.
bool ReplaceWholeFile(const std::string& nativePath, const BYTE* data, size_t size);
inline bool ReplaceWholeFile(const std::string& nativePath, const std::vector<BYTE>& bytes) {
  return ReplaceWholeFile(nativePath, bytes.data(), bytes.size());
}
