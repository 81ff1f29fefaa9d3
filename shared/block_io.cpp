/*
 * Fills a byte vector from a proxy piece by piece, and declares bad blocks.
 */
#include "shared/block_io.h"

#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

bool ReadBlockBytes(StreamProxy* p, ULONG count, std::vector<BYTE>& out) {
  constexpr ULONG kChunk = 1u << 16;
  out.clear();
  for (ULONG left = count; left > 0;) {
    // 150000 bytes arrive as 65536, 65536 and 18928; a short read returns false with the vector
    // partly filled.
    ULONG take = left < kChunk ? left : kChunk;
    size_t at = out.size();
    out.resize(at + take);
    if (!ReadItems(p, out.data() + at, 1, take)) return false;
    left -= take;
  }
  return true;
}

bool RefuseBlock(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgBadRecordBlock, 0);
  return false;
}
