/*
 * Hands out malloc'ed memory blocks behind handles. Each block starts with a GlobalBlock header,
 * and callers get the address just after it. The handle table leads from a handle to its header,
 * while a mutex-guarded map leads from a data address back to the handle; GlobalAlloc enters a
 * block in both and GlobalFree removes it from both.
 */
#include "platform/kernel/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

// The alignment makes the header's size a multiple of 16, so the data behind it keeps the 16-byte
// alignment of the block.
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

// Live blocks by data address, so a pointer is turned into its handle without reading the memory
// in front of it, which for a freed block is no longer ours.
std::mutex& liveMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::unordered_map<const void*, HGLOBAL>& liveBlocks() {
  static auto* m = new std::unordered_map<const void*, HGLOBAL>;
  return *m;
}

bool enterLive(GlobalBlock* b) {
  std::lock_guard<std::mutex> lock(liveMutex());
  try {
    liveBlocks().emplace(dataOf(b), b->handle);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto* b = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock) + bytes));
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  *b = GlobalBlock{platform::HandleRegister(platform::HandleKind::Global, b), 0, bytes};
  if (!b->handle || !enterLive(b)) {
    if (b->handle) platform::HandleRelease(b->handle, platform::HandleKind::Global);
    std::free(b);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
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
  // With two locks held this gives TRUE, with one it gives FALSE; that FALSE leaves the last error
  // alone, unlike the failure above.
  return --b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  if (!b) return h;
  {
    // Erased before the free: afterwards another GlobalAlloc may get the same address, and emplace
    // would keep the old handle for it.
    std::lock_guard<std::mutex> lock(liveMutex());
    liveBlocks().erase(dataOf(b));
  }
  platform::HandleRelease(h, platform::HandleKind::Global);
  std::free(b);
  return 0;
}

HGLOBAL GlobalHandle(LPCVOID data) {
  if (!data) return 0;
  std::lock_guard<std::mutex> lock(liveMutex());
  auto it = liveBlocks().find(data);
  return it == liveBlocks().end() ? 0 : it->second;
}

SIZE_T GlobalSize(HGLOBAL h) {
  GlobalBlock* b = blockOf(h);
  return b ? b->size : 0;
}

SIZE_T GlobalCompact(DWORD minFree) { return minFree; }
