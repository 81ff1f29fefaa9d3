#pragma once
// An enhanced-metafile walker for tests, written apart from the drawing layer's reader: the
// header's fields by offset and every record's type and size, with the faults it finds.
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct EmfRecord {
  uint32_t type;
  uint32_t size;
  size_t offset;
};

struct EmfWalk {
  std::string fault;  // empty when the bytes are sound
  std::vector<EmfRecord> records;
  uint32_t headerRecords = 0;
};

inline uint32_t EmfWord(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
                            : 0;
}

inline EmfWalk WalkEmf(const std::vector<uint8_t>& b) {
  EmfWalk w;
  if (b.size() < 88 || EmfWord(b, 0) != 1) return w.fault = "no header", w;
  if (EmfWord(b, 40) != 0x464D4520) return w.fault = "signature", w;
  if (EmfWord(b, 48) != b.size()) return w.fault = "nBytes", w;
  w.headerRecords = EmfWord(b, 52);
  for (size_t at = 0; at < b.size();) {
    uint32_t type = EmfWord(b, at), size = EmfWord(b, at + 4);
    if (size < 8 || size % 4 || size > b.size() - at) return w.fault = "record size at " + std::to_string(at), w;
    if (type < 1 || type > 122) return w.fault = "record type " + std::to_string(type), w;
    w.records.push_back({type, size, at});
    at += size;
  }
  if (w.records.size() != w.headerRecords) return w.fault = "nRecords", w;
  if (w.records.back().type != 14) return w.fault = "EOF not last", w;
  return w;
}

}  // namespace testkit
