#pragma once
// Private heaps with the behaviour the system relies on: zero fill, in-place or moving resize,
// a lock that its owning thread may take again, and a walk that lists every block in a stable
// order (the walk is how modules find process-wide tables kept in the process heap).
#include <new>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GROWABLE = 0x00000002;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

constexpr WORD PROCESS_HEAP_ENTRY_BUSY = 0x0004;
constexpr WORD PROCESS_HEAP_ENTRY_MOVEABLE = 0x0010;

struct PROCESS_HEAP_ENTRY {
  LPVOID lpData;  // null starts a walk
  DWORD cbData;
  BYTE cbOverhead;
  BYTE iRegionIndex;
  WORD wFlags;
};

namespace platform {
// Raised by an allocation made with HEAP_GENERATE_EXCEPTIONS that cannot be served.
struct HeapException : std::bad_alloc {
  const char* what() const noexcept override { return "heap allocation failed"; }
};

// The heap a live block was allocated from, or 0 for a freed, foreign or null pointer; the
// memory in front of the pointer is read only once it is known to be a block of ours.
HANDLE HeapOfBlock(LPCVOID block);
}  // namespace platform

HANDLE GetProcessHeap();
DWORD GetProcessHeaps(DWORD count, HANDLE* heaps);
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The size asked for, or (SIZE_T)-1 when the block is not a live block of that heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
BOOL HeapLock(HANDLE heap);
BOOL HeapUnlock(HANDLE heap);
BOOL HeapWalk(HANDLE heap, PROCESS_HEAP_ENTRY* entry);
// The size of the largest free block the heap holds.
SIZE_T HeapCompact(HANDLE heap, DWORD flags);
BOOL HeapValidate(HANDLE heap, DWORD flags, LPCVOID block);

#pragma GCC visibility pop
