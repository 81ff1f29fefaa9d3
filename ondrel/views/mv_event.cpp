/*
 * Packs an event into a 16-byte heap block and reads it back by shifting bytes, so the layout does
 * not depend on the host's byte order.
 */
#include "ondrel/views/mv_event.h"

#include "velmar/memory/heap_manager.h"

namespace ondrel {

unsigned char* MvEvent::Archive(ULONG& size) const {
  auto* block = static_cast<unsigned char*>(i_malloc(kArchiveBytes, 0));
  // A failed allocation reports size 0 along with the null block.
  size = block ? kArchiveBytes : 0;
  if (!block) return nullptr;
  // Negative coordinates survive: -2 travels as 0xFFFFFFFE and the int32_t cast in Restore gives
  // -2 again.
  const uint32_t words[4] = {static_cast<uint32_t>(point_.x), static_cast<uint32_t>(point_.y), keyState_, message_};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  return block;
}

unsigned char* MvEvent::Archive() const {
  ULONG size;
  return Archive(size);
}

const unsigned char* MvEvent::Restore(const unsigned char* at) {
  uint32_t words[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(at[4 * i + b]) << (8 * b);
  point_ = MvPoint(static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]));
  keyState_ = words[2];
  message_ = words[3];
  return at + kArchiveBytes;
}

void MvEvent::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

}  // namespace ondrel
