#pragma once
// Whole files in and out for the store's readers and writers: a read that takes at most a limit
// of bytes from a regular file, and a write that replaces the target only with a complete file.
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

// A file's bytes, not cleared before they are read over.
struct FileBytes {
  std::unique_ptr<BYTE[]> data;
  size_t size = 0;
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
