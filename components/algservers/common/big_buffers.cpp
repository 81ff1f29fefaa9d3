#include "components/algservers/common/big_buffers.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseHugePages(void* data, size_t bytes) {
  if (!data || bytes < kBigBufferBytes) return;
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  // Only whole huge pages inside the buffer: the advice must not reach memory of others.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
