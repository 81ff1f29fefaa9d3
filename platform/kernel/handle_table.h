#pragma once
// Process-wide table that turns objects into 32-bit handles. An id carries a generation, so an id
// whose object was released is refused rather than reaching a later object in the same slot.
#include <atomic>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace platform {

enum class HandleKind : uint16_t {
  None = 0,
  Heap,
  Object,  // an opaque pointer kept in a 32-bit word
  File,
  Module,
  Gdi,
  Window,
  Menu,
  Cursor,
  Global,
  Registry,
  DataNode,      // a node of the workspace's object tree
  ExclusionSet,  // an exclusion set of the workspace
  DropFiles,     // the names of a file drop
};

namespace detail {
// An id is (generation << 20) | (slot + 1). Slots live in fixed chunks that never move, so a
// lookup reads without a lock while other threads register; heaps look up on every call.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kMaxSlots = kSlotMask - 1;  // keeps 0xFFFFFFFF out of reach
constexpr uint32_t kChunkSize = 1024;
constexpr uint32_t kChunks = (kMaxSlots + kChunkSize - 1) / kChunkSize;

struct HandleEntry {
  std::atomic<uint32_t> generation{1};
  std::atomic<uint16_t> kind{0};
  std::atomic<void*> object{nullptr};
  uint32_t nextFree = 0;  // slot + 1 of the next free slot, 0 for none
};

extern std::atomic<HandleEntry*> handleChunks[kChunks];

inline HandleEntry* liveEntry(HANDLE id) {
  if (id == 0 || id == INVALID_HANDLE_VALUE) return nullptr;
  uint32_t slot = (id & kSlotMask) - 1;
  if (slot >= kMaxSlots) return nullptr;
  HandleEntry* chunk = handleChunks[slot / kChunkSize].load(std::memory_order_acquire);
  if (!chunk) return nullptr;
  HandleEntry* e = &chunk[slot % kChunkSize];
  if (e->kind.load(std::memory_order_acquire) == 0) return nullptr;
  if (e->generation.load(std::memory_order_acquire) != (id >> kSlotBits)) return nullptr;
  return e;
}
}  // namespace detail

// Returns a new id (never 0 or 0xFFFFFFFF) for object, or 0 when the table is full.
HANDLE HandleRegister(HandleKind kind, void* object);

// The object of a live id of that kind, or null for 0, a stale id or another kind.
inline void* HandleLookup(HANDLE id, HandleKind kind) {
  detail::HandleEntry* e = detail::liveEntry(id);
  if (!e || e->kind.load(std::memory_order_relaxed) != static_cast<uint16_t>(kind)) return nullptr;
  return e->object.load(std::memory_order_acquire);
}
// The kind of a live id, or None.
HandleKind HandleKindOf(HANDLE id);
// Releases a live id of that kind; false when it is not one.
bool HandleRelease(HANDLE id, HandleKind kind);

}  // namespace platform

#pragma GCC visibility pop
