#pragma once
// Reads an archive block from outside input without ever passing its end: every read says
// whether the bytes were there, and a failed read leaves the position where it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

class BoundedReader {
 public:
  BoundedReader(const void* data, size_t size)
      : pos(static_cast<const uint8_t*>(data)), end(pos ? pos + size : pos) {}

  size_t Left() const { return static_cast<size_t>(end - pos); }

  bool Read(void* dst, size_t n) {
    if (n > Left()) return false;
    if (n) std::memcpy(dst, pos, n);
    pos += n;
    return true;
  }

  // Archive words are little-endian whatever the host.
  bool ReadU32(uint32_t& value) {
    if (Left() < 4) return false;
    value = uint32_t(pos[0]) | uint32_t(pos[1]) << 8 | uint32_t(pos[2]) << 16 |
            uint32_t(pos[3]) << 24;
    pos += 4;
    return true;
  }

  const uint8_t* pos;
  const uint8_t* end;
};
