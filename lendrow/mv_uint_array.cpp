/*
 * Packs a counted word array into a byte block on the private heap and reads such a block back.
 * Element 0 decides how much is sized and packed, so it must be present first.
 */
#include "lendrow/mv_uint_array.h"

#include "velmar/memory/heap_manager.h"

namespace lendrow {
namespace {

void put(unsigned char* at, ULONG v) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

ULONG get(const unsigned char* at) {
  return ULONG(at[0]) | ULONG(at[1]) << 8 | ULONG(at[2]) << 16 | ULONG(at[3]) << 24;
}

}  // namespace

MvUIntArray::MvUIntArray(const MvUIntArray& other) : CUIntArray() { Copy(other); }

ULONG MvUIntArray::GetArchiveSize() const { return 4 * (GetAt(0) + 1); }

unsigned char* MvUIntArray::Archive(ULONG& size) const {
  uint64_t bytes = 4 * (uint64_t(GetAt(0)) + 1);
  // A count of 0x3FFFFFFE needs 0xFFFFFFFC bytes and fits; one more needs 2^32 and gives null,
  // with size left as it was.
  if (bytes > 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (!block) return nullptr;
  size = static_cast<ULONG>(bytes);
  for (ULONG k = 0; k <= GetAt(0); ++k) put(block + 4 * k, GetAt(static_cast<int>(k)));
  return block;
}

unsigned char* MvUIntArray::Archive() const {
  ULONG size = 0;
  return Archive(size);
}

void MvUIntArray::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

// The count lands in element 0 only when the array starts empty.
const unsigned char* MvUIntArray::Restore(const unsigned char* position) {
  ULONG n = get(position);
  Add(n);
  for (ULONG k = 1; k <= n; ++k) Add(get(position + 4 * k));
  return position + 4 * (uint64_t(n) + 1);
}

}  // namespace lendrow
