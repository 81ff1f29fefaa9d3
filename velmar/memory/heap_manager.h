#pragma once
// Object memory: a process-wide table of heaps kept in the process heap and found by every module
// that carries this manager, size-class heaps for small blocks, numbered and anonymous heaps, and
// a header in front of every block naming its heap, so any module can free any block.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

// Words of the first table page.
constexpr ULONG kHeapTableWords = 1022;
constexpr ULONG kHeapTableBytes = kHeapTableWords * 4;
constexpr ULONG kHeapTableMarker = 0xF94D656D;
constexpr ULONG kHeapGeneral = 1;          // velmar and the modules linked to it
constexpr ULONG kHeapGeneralSecond = 2;    // the second-framework libraries
constexpr ULONG kHeapTagRef = 3;
constexpr ULONG kHeapErrorReport = 4;
constexpr ULONG kHeapFirstSizeClass = 5;   // 5..8 serve blocks of at most 28, 60, 124, 252 bytes
constexpr ULONG kHeapDataStoreWord = 255;
constexpr ULONG kHeapFirstAnonymous = 256;
constexpr ULONG kHeapNextPageWord = 1021;
constexpr ULONG kHeapAnonymous = 0xFFFFFFFF;
// Every block is preceded by a pointer-sized word whose first 32 bits hold its heap.
constexpr ULONG kBlockHeaderBytes = 8;

VELMAR_API void* _MvhlAlloc(ULONG size);
VELMAR_API int _MvhlFree(void* block);

VELMAR_API void* i_malloc(ULONG size, HANDLE heap);
VELMAR_API void* i_malloc0(ULONG size, HANDLE heap);
VELMAR_API void* i_realloc(void* block, ULONG size);
VELMAR_API BOOL i_free(void* block);
VELMAR_API BOOL i_free0(void* block);
VELMAR_API SIZE_T i_compressheap(HANDLE heap);

VELMAR_API HANDLE i_create_heap(ULONG index, bool serialize);
VELMAR_API bool i_destroy_heap(HANDLE heap);
VELMAR_API bool i_set_active(HANDLE heap);
VELMAR_API HANDLE i_get_active_heap();

// The data-store word holds a 32-bit id of the pointer, since a table word cannot hold a pointer.
VELMAR_API void* i_SvInterface();
VELMAR_API void i_SvInterfaceSet(void* p);

// The heap a block of this manager was taken from (0 for null).
VELMAR_API HANDLE i_block_heap(const void* block);
// The first table page, found or made on first use; null when the table cannot be had.
VELMAR_API ULONG* i_heap_table();
// Arms the allocation watch (count 0 disarms it); returns the block and size it stored.
VELMAR_API void i_stoponblock(ULONG count, void* block, ULONG size, void** storedBlock = nullptr,
                              ULONG* storedSize = nullptr);
// Allocations left before the watch reaches zero.
VELMAR_API ULONG i_watch_count();
// Test hook, off by default: once armed, this module's allocations and growths succeed `allowed`
// more times and then answer null until i_exhaust_off, so tests can drive the out-of-memory
// paths. The error-report heap is spared, so the failure can still be declared.
VELMAR_API void i_exhaust_after(ULONG allowed);
VELMAR_API void i_exhaust_off();

// Takes and gives back the table lock: the process heap's lock, 32 attempts 20 ms apart.
VELMAR_API bool i_lock_heap(HANDLE heap);
VELMAR_API bool i_unlock_heap(HANDLE heap);
