/*
 * Registers and releases the slots behind 32-bit handles. Writers share one mutex, while lookups
 * read the atomic entries without it, so the order of the stores matters. Released slots go on a
 * free list and are reused, last released first, before a new slot is taken.
 */
#include "platform/kernel/handle_table.h"

#include <mutex>

namespace platform {
namespace detail {
std::atomic<HandleEntry*> handleChunks[kChunks] = {};
}  // namespace detail

namespace {

using detail::HandleEntry;
using detail::kChunkSize;
using detail::kMaxSlots;
using detail::kSlotBits;
using detail::kSlotMask;
using detail::liveEntry;

constexpr uint32_t kGenerationMask = 0xFFFu;

// Constant-initialised and never destroyed: handles are used before and after static objects.
struct Registry {
  std::mutex mutex;
  uint32_t used = 0;
  uint32_t freeHead = 0;  // slot + 1, 0 for none
} registry;

HandleEntry* entryAt(uint32_t slot) {
  HandleEntry* chunk = detail::handleChunks[slot / kChunkSize].load(std::memory_order_acquire);
  return chunk ? &chunk[slot % kChunkSize] : nullptr;
}

}  // namespace

HANDLE HandleRegister(HandleKind kind, void* object) {
  std::lock_guard<std::mutex> lock(registry.mutex);
  uint32_t slot;
  if (registry.freeHead) {
    slot = registry.freeHead - 1;
    registry.freeHead = entryAt(slot)->nextFree;
  } else {
    if (registry.used >= kMaxSlots) return 0;
    slot = registry.used++;
    auto& chunk = detail::handleChunks[slot / kChunkSize];
    // The chunk is published with release order after its entries are constructed, so a lock-free
    // reader never sees them uninitialised.
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new HandleEntry[kChunkSize], std::memory_order_release);
  }
  HandleEntry* e = entryAt(slot);
  e->object.store(object, std::memory_order_relaxed);
  e->kind.store(static_cast<uint16_t>(kind), std::memory_order_release);
  // Slot 0 in generation 1 gives 0x00100001; after one release the same slot gives 0x00200001.
  return (e->generation.load(std::memory_order_relaxed) << kSlotBits) | (slot + 1);
}

HandleKind HandleKindOf(HANDLE id) {
  HandleEntry* e = liveEntry(id);
  return e ? static_cast<HandleKind>(e->kind.load(std::memory_order_relaxed)) : HandleKind::None;
}

bool HandleRelease(HANDLE id, HandleKind kind) {
  std::lock_guard<std::mutex> lock(registry.mutex);
  HandleEntry* e = liveEntry(id);
  if (!e || e->kind.load(std::memory_order_relaxed) != static_cast<uint16_t>(kind)) return false;
  // Kind 0 marks the entry as dead, so it is cleared before the object and the generation change.
  e->kind.store(0, std::memory_order_release);
  e->object.store(nullptr, std::memory_order_relaxed);
  // Generations run from 1 to 4095 and wrap back to 1, to fit the 12 bits above the slot number.
  uint32_t next = (e->generation.load(std::memory_order_relaxed) + 1) & kGenerationMask;
  e->generation.store(next ? next : 1, std::memory_order_release);
  e->nextFree = registry.freeHead;
  registry.freeHead = id & kSlotMask;
  return true;
}

}  // namespace platform
