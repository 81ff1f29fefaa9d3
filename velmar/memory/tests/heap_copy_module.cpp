// A module with its own copy of the heap manager, as the second-framework libraries have.
#include "velmar/memory/heap_manager.h"

#define HEAPCOPY_JOIN2(a, b) a##b
#define HEAPCOPY_JOIN(a, b) HEAPCOPY_JOIN2(a, b)
#define HEAPCOPY_EXPORT(name) extern "C" __attribute__((visibility("default"))) auto HEAPCOPY_JOIN(HEAPCOPY_PREFIX, name)

HEAPCOPY_EXPORT(alloc)(ULONG size) -> void* { return i_malloc(size, 0); }
HEAPCOPY_EXPORT(realloc)(void* block, ULONG size) -> void* { return i_realloc(block, size); }
HEAPCOPY_EXPORT(free)(void* block) -> int { return i_free(block); }
HEAPCOPY_EXPORT(active)() -> HANDLE { return i_get_active_heap(); }
HEAPCOPY_EXPORT(table)() -> ULONG* { return i_heap_table(); }
