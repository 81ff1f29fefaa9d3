/*
 * Holds a file's bytes in memory and moves them to and from disk whole: a read yields the complete
 * file or an empty buffer, and a write goes to a temporary file that then takes the target's name.
 * Allocate and Release share mapped_, which is nonzero just for buffers from mmap.
 */
#include "components/storvane/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace {

bool writeAll(int fd, const BYTE* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0;
}

// The mode the replaced file had, so saving over a file keeps who may read it.
mode_t modeFor(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

constexpr size_t kLargePage = size_t(2) << 20;
// Smaller buffers come from the heap: a mapping of their own would cost more than it saves.
constexpr size_t kMappedFrom = 4 * kLargePage;

}  // namespace

bool FileBytes::Allocate(size_t size) {
  Release();
  if (size < kMappedFrom) {
    // One byte stands in for size 0, so that an empty file is not mistaken for a failed
    // allocation.
    data_ = new (std::nothrow) BYTE[size ? size : 1];
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }
  // Rounds up to a multiple of 2 MiB that lies above size: 8 MiB maps 10 MiB.
  size_t length = (size + kLargePage) & ~(kLargePage - 1);
  void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  ::madvise(block, length, MADV_HUGEPAGE);  // a hint; small pages serve as well
  data_ = static_cast<BYTE*>(block);
  size_ = size;
  mapped_ = length;
  return true;
}

void FileBytes::Release() {
  if (data_ && mapped_) ::munmap(data_, mapped_);
  else delete[] data_;
  data_ = nullptr;
  size_ = mapped_ = 0;
}

bool ReadWholeFile(const std::string& nativePath, unsigned long long limit, FileBytes& bytes, bool& opened) {
  bytes.Release();
  FILE* f = std::fopen(nativePath.c_str(), "rb");
  opened = f != nullptr;
  if (!f) return false;
  struct stat st;
  bool ok = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= limit;
  if (ok) {
    size_t size = static_cast<size_t>(st.st_size);
    // The extra read at the end catches a file that has grown since fstat.
    ok = bytes.Allocate(size) && std::fread(bytes.Data(), 1, size, f) == size && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  if (!ok) bytes.Release();
  return ok;
}

bool ReplaceWholeFile(const std::string& nativePath, const BYTE* data, size_t size) {
  // The temporary file lies beside the target because rename works only within one file system.
  std::string temporary = nativePath + ".svtmp.XXXXXX";
  int fd = ::mkstemp(&temporary[0]);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, modeFor(nativePath)) == 0 && writeAll(fd, data, size);
  // close comes first in the test so that it runs even after a failed write.
  written = ::close(fd) == 0 && written;
  if (written && std::rename(temporary.c_str(), nativePath.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
