#pragma once
// Process-wide table that turns objects into 32-bit handles. An id carries a generation, so an id
// whose object was released is refused rather than reaching a later object in the same slot.
#include "platform/kernel/types.h"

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
};

// Returns a new id (never 0 or 0xFFFFFFFF) for object, or 0 when the table is full.
HANDLE HandleRegister(HandleKind kind, void* object);
// The object of a live id of that kind, or null for 0, a stale id or another kind.
void* HandleLookup(HANDLE id, HandleKind kind);
// The kind of a live id, or None.
HandleKind HandleKindOf(HANDLE id);
// Releases a live id of that kind; false when it is not one.
bool HandleRelease(HANDLE id, HandleKind kind);

}  // namespace platform
