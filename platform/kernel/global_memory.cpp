#include "platform/kernel/global_memory.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

struct alignas(16) GlobalBlock {
  HGLOBAL handle;
  UINT locks;
  SIZE_T size;
};

GlobalBlock* blockOf(HGLOBAL h) {
  auto* b = static_cast<GlobalBlock*>(platform::HandleLookup(h, platform::HandleKind::Global));
  if (!b) SetLastError(ERROR_INVALID_HANDLE);
  return b;
}

void* dataOf(GlobalBlock* b) { return reinterpret_cast<char*>(b) + sizeof(GlobalBlock); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto* b = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock) + bytes));
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  *b = GlobalBlock{platform::HandleRegister(platform::HandleKind::Global, b), 0, bytes};
  if (!b->handle) {
    std::free(b);
    return 0;
  }
  if (flags & GMEM_ZEROINIT) std::memset(dataOf(b), 0, bytes);
  return b->handle;
}

LPVOID GlobalLock(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  if (!b) return nullptr;
  ++b->locks;
  return dataOf(b);
}

BOOL GlobalUnlock(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  if (!b || b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  return --b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  if (!b) return h;
  platform::HandleRelease(h, platform::HandleKind::Global);
  std::free(b);
  return 0;
}

HGLOBAL GlobalHandle(LPCVOID data) {
  if (!data) return 0;
  const auto* b = reinterpret_cast<const GlobalBlock*>(static_cast<const char*>(data) - sizeof(GlobalBlock));
  return blockOf(b->handle) == b ? b->handle : 0;
}

SIZE_T GlobalSize(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  return b ? b->size : 0;
}

SIZE_T GlobalCompact(DWORD minFree) { return minFree; }
