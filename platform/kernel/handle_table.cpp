#include "platform/kernel/handle_table.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// An id is (generation << 20) | (slot + 1). Slots live in fixed chunks that never move, so a
// lookup reads without a lock while other threads register.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kMaxSlots = kSlotMask - 1;  // keeps 0xFFFFFFFF out of reach
constexpr uint32_t kGenerationMask = 0xFFFu;
constexpr uint32_t kChunkSize = 1024;
constexpr uint32_t kChunks = (kMaxSlots + kChunkSize - 1) / kChunkSize;

struct Entry {
  std::atomic<uint32_t> generation{1};
  std::atomic<uint16_t> kind{0};
  std::atomic<void*> object{nullptr};
  uint32_t nextFree = 0;  // slot + 1 of the next free slot, 0 for none
};

struct Table {
  std::mutex mutex;
  std::atomic<Entry*> chunks[kChunks] = {};
  uint32_t used = 0;
  uint32_t freeHead = 0;  // slot + 1, 0 for none
};

// Constant-initialised and never destroyed: handles are used before and after static objects.
Table theTable;

inline Table& table() { return theTable; }

inline Entry* entryAt(uint32_t slot) {
  Entry* chunk = table().chunks[slot / kChunkSize].load(std::memory_order_acquire);
  return chunk ? &chunk[slot % kChunkSize] : nullptr;
}

inline Entry* liveEntry(HANDLE id) {
  if (id == 0 || id == INVALID_HANDLE_VALUE) return nullptr;
  uint32_t slot = (id & kSlotMask) - 1;
  if (slot >= kMaxSlots) return nullptr;
  Entry* e = entryAt(slot);
  if (!e || e->kind.load(std::memory_order_acquire) == 0) return nullptr;
  if (e->generation.load(std::memory_order_acquire) != (id >> kSlotBits)) return nullptr;
  return e;
}

}  // namespace

HANDLE HandleRegister(HandleKind kind, void* object) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  uint32_t slot;
  if (t.freeHead) {
    slot = t.freeHead - 1;
    t.freeHead = entryAt(slot)->nextFree;
  } else {
    if (t.used >= kMaxSlots) return 0;
    slot = t.used++;
    auto& chunk = t.chunks[slot / kChunkSize];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new Entry[kChunkSize], std::memory_order_release);
  }
  Entry* e = entryAt(slot);
  e->object.store(object, std::memory_order_relaxed);
  e->kind.store(static_cast<uint16_t>(kind), std::memory_order_release);
  return (e->generation.load(std::memory_order_relaxed) << kSlotBits) | (slot + 1);
}

void* HandleLookup(HANDLE id, HandleKind kind) {
  Entry* e = liveEntry(id);
  if (!e || e->kind.load(std::memory_order_relaxed) != static_cast<uint16_t>(kind)) return nullptr;
  return e->object.load(std::memory_order_acquire);
}

HandleKind HandleKindOf(HANDLE id) {
  Entry* e = liveEntry(id);
  return e ? static_cast<HandleKind>(e->kind.load(std::memory_order_relaxed)) : HandleKind::None;
}

bool HandleRelease(HANDLE id, HandleKind kind) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Entry* e = liveEntry(id);
  if (!e || e->kind.load(std::memory_order_relaxed) != static_cast<uint16_t>(kind)) return false;
  e->kind.store(0, std::memory_order_release);
  e->object.store(nullptr, std::memory_order_relaxed);
  uint32_t next = (e->generation.load(std::memory_order_relaxed) + 1) & kGenerationMask;
  e->generation.store(next ? next : 1, std::memory_order_release);
  e->nextFree = t.freeHead;
  t.freeHead = id & kSlotMask;
  return true;
}

}  // namespace platform
