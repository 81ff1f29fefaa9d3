/*
 * Adds a full length to Buffer<float>, so that LimitSize can lower count_ while fullSize_ still
 * records the whole. Resize and Archive set count_ to the full length before calling the base
 * class, and Archive puts the limit back afterwards. The archive is the limit in four bytes, low
 * byte first, followed by the buffer's own block.
 */
#include "velmar/s_vector.h"

#include "shared/record_messages.h"

namespace {

const char kRestoreSource[] = "SVector::Restore (BoundedReader &)";

}  // namespace

bool SVector::Resize(ULONG n) {
  count_ = fullSize_;
  if (!Buffer<float>::Resize(n)) return false;
  fullSize_ = n;
  return true;
}

bool SVector::LimitSize(ULONG n) {
  // The limit can also be raised again: with ten cells, 4 and then 7 are both accepted.
  if (n > fullSize_) return false;
  count_ = n;
  return true;
}

void SVector::Copy(SVector& other) {
  Buffer<float>::Copy(other);
  fullSize_ = count_;
}

ULONG SVector::GetArchiveSize() {
  uint64_t size = 4 + kBufferArchiveHeaderBytes + 4ull * fullSize_;
  return size > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(size);
}

unsigned char* SVector::Archive(ULONG& size) {
  ULONG limited = count_, inner = 0;
  count_ = fullSize_;
  unsigned char* buffer = Buffer<float>::Archive(inner);
  count_ = limited;
  size = 0;
  if (!buffer) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(inner + 4, 0));
  if (block) {
    for (int b = 0; b < 4; ++b) block[b] = static_cast<unsigned char>(limited >> (8 * b));
    std::memcpy(block + 4, buffer, inner);
    size = inner + 4;
  }
  i_free(buffer);
  return block;
}

bool SVector::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG limited = 0;
  if (!in.ReadU32(limited)) {
    err_Declare(kRestoreSource, ERR_ERROR, kBufferErrBlock, 2, ERR_PARAM_UNSIGNED, 1u, ERR_PARAM_UNSIGNED,
                static_cast<unsigned>(in.Left()));
    return false;
  }
  if (!Buffer<float>::Restore(in)) {
    in.pos = start;
    return false;
  }
  // The full length must be set first, because LimitSize tests the limit against it.
  fullSize_ = count_;
  if (LimitSize(limited)) return true;
  in.pos = start;
  err_Declare(kRestoreSource, ERR_ERROR, kMsgBadRecordBlock, 0);
  return false;
}
