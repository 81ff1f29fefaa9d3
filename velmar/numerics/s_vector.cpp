/*
 * Keeps a float row whose visible count can be set below its full size without giving up storage.
 * fullSize_ remembers the size that count_ was limited from. The archive block carries both
 * numbers, and Restore puts the limit back after the base class has read the buffer.
 */
#include "velmar/numerics/s_vector.h"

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
  if (n > fullSize_) return false;
  count_ = n;
  return true;
}

void SVector::Copy(SVector& other) {
  Buffer<float>::Copy(other);
  fullSize_ = count_;
}

ULONG SVector::GetArchiveSize() {
  // Added up in 64 bits so that a large row cannot wrap; a size past 32 bits becomes 0, which
  // Archive treats as failure.
  uint64_t size = 4 + kBufferArchiveHeaderBytes + 4ull * fullSize_;
  return size > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(size);
}

unsigned char* SVector::Archive(ULONG& size) {
  size = GetArchiveSize();
  auto* block = size ? static_cast<unsigned char*>(i_malloc(size, 0)) : nullptr;
  if (!block) {
    size = 0;
    return nullptr;
  }
  // The limited count, then the buffer's own block for its full size.
  const ULONG words[4] = {count_, fullSize_, static_cast<ULONG>(baseIndex_), growthStep_};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) block[w * 4 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
  if (items_)
    std::memcpy(block + 16, items_, 4ull * fullSize_);
  else
    std::memset(block + 16, 0, 4ull * fullSize_);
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
  // The limit can be judged only now that the full size is known: a block claiming 9 of 5 elements
  // is refused and the reader goes back to start.
  fullSize_ = count_;
  if (LimitSize(limited)) return true;
  in.pos = start;
  err_Declare(kRestoreSource, ERR_ERROR, kMsgBadRecordBlock, 0);
  return false;
}
