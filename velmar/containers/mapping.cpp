/*
 * Holds a table of index entries addressed from a base index, and searches, splits and reorders
 * it. The entries and the division sizes are separate blocks from allocWords, both freed by the
 * destructor. Shift subtracts the base from the indices it is given, and FindNewIndex adds it to
 * the position it finds.
 */
#include "velmar/containers/mapping.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Null when n words do not fit one block.
ULONG* allocWords(uint64_t n) {
  // The product is formed in 64 bits: 0x40000000 words give 0x100000000 bytes and are refused,
  // where 32 bits would wrap to 0.
  if (n * 4 > 0xFFFFFFFFu - 64) return nullptr;
  return static_cast<ULONG*>(i_malloc(static_cast<ULONG>(n * 4), 0));
}

}  // namespace

// A table that cannot be allocated leaves an empty mapping rather than a count without entries.
Mapping::Mapping(UINT count, const UINT* entries, UINT base)
    : InfoPacket(INFO_MAPPING),
      base_(static_cast<LONG>(base)),
      count_(count),
      entries_(count ? allocWords(count) : nullptr),
      divisionCount_(0),
      divisions_(nullptr) {
  if (!entries_) count_ = 0;
  for (ULONG k = 0; k < count_; ++k) entries_[k] = entries ? entries[k] : base + k;
}

Mapping::~Mapping() {
  if (entries_) i_free(entries_);
  if (divisions_) i_free(divisions_);
}

// Searches for the position that holds value, the first match winning. With base 10 and entries
// 12, 10, 11, value 10 gives 11.
ULONG Mapping::FindNewIndex(ULONG value) const {
  for (ULONG k = 0; k < count_; ++k)
    if (entries_[k] == value) return static_cast<ULONG>(base_ + static_cast<LONG>(k));
  return kMappingDropped;
}

ULONG Mapping::GetNumValids() const {
  ULONG valid = count_;
  for (ULONG k = 0; k < count_; ++k)
    if (entries_[k] == kMappingDropped) --valid;
  return valid;
}

ULONG Mapping::MaxMap() const {
  // Here kMappingDropped also means "nothing found yet". As the largest entry value it would never
  // lose a plain comparison, hence the separate test for it below.
  ULONG max = kMappingDropped;
  for (ULONG k = 0; k < count_; ++k)
    if (entries_[k] != kMappingDropped && (max == kMappingDropped || entries_[k] > max)) max = entries_[k];
  return max;
}

bool Mapping::SetDivisions(ULONG n, ...) {
  // Zero divisions still ask for one word, so a null pointer can only mean failure.
  ULONG* sizes = allocWords(n ? n : 1);
  if (!sizes) {
    err_Declare("Mapping::SetDivisions", ERR_ERROR, kMappingErrNoMemory, 0);
    return false;
  }
  va_list args;
  va_start(args, n);
  uint64_t sum = 0;
  for (ULONG k = 0; k < n; ++k) sum += sizes[k] = va_arg(args, ULONG);
  va_end(args);
  if (sum != count_) {
    i_free(sizes);
    err_Declare("Mapping::SetDivisions", ERR_ERROR, kMappingErrDivisions, 0);
    return false;
  }
  // The old sizes are freed only once the new ones have passed, so a failed call leaves them in
  // force.
  if (divisions_) i_free(divisions_);
  divisions_ = sizes;
  divisionCount_ = n;
  return true;
}

bool Mapping::Shift(ULONG first, ULONG last, int distance) {
  if (distance == 0) return true;
  int64_t f = int64_t(first) - base_;
  int64_t l = int64_t(last) - base_;
  if (f < 0 || l < 0 || f >= count_ || l >= count_) return false;
  if (l < f) std::swap(f, l);
  if (distance > 0 && l + distance >= count_) return false;
  if (distance < 0 && f + distance < 0) return false;
  uint64_t length = l - f + 1;
  // The moved run is saved because the slide overwrites it. With base 0 and entries a, b, c, d, e,
  // Shift(1, 2, 2) saves b, c, slides d, e to position 1 and writes b, c at 3, giving a, d, e, b,
  // c.
  ULONG* block = allocWords(length);
  if (!block) return false;
  std::memcpy(block, entries_ + f, length * 4);
  if (distance > 0)
    std::memmove(entries_ + f, entries_ + l + 1, size_t(distance) * 4);
  else
    std::memmove(entries_ + l + distance + 1, entries_ + f + distance, size_t(-distance) * 4);
  std::memcpy(entries_ + f + distance, block, length * 4);
  i_free(block);
  return true;
}
