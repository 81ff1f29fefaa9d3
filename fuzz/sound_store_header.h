#pragma once
// Store files carry their payload size and checksum in the header; a fuzz input gets both made
// right, so the mutations reach the tree reader instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>

#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

inline Bytes WithSoundStoreHeader(const uint8_t* data, size_t size) {
  constexpr size_t kPayloadSizeAt = 16;
  constexpr size_t kChecksumAt = 20;
  Bytes bytes(data, data + size);
  if (size < kSvFileHeaderSize) return bytes;
  PutWord(bytes, kPayloadSizeAt, static_cast<uint32_t>(size - kSvFileHeaderSize));
  PutWord(bytes, kChecksumAt, SvCrc32(bytes.data() + kSvFileHeaderSize, size - kSvFileHeaderSize));
  return bytes;
}

}  // namespace fuzz
