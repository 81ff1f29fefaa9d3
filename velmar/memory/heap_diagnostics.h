#pragma once
// Inspection of the heaps: text dumps of one heap, of the heap table and of the process, a
// comparison of two dumps, validity checks and a scan for blocks the heap manager did not make.
// Nothing in the system calls them; they are for a developer at a debugger.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

// Entries dumped; -1 when the heap could not be locked, -2 when it could not be unlocked.
// A null path walks and counts without writing.
VELMAR_API LONG i_heapdump(const char* path, HANDLE heap);
VELMAR_API ULONG i_heapsdump(const char* path);
VELMAR_API ULONG i_processheapsdump(const char* path);
VELMAR_API bool i_compare_dumps(const char* path1, const char* path2, const char* outPath);

VELMAR_API bool i_heapok(HANDLE heap);
VELMAR_API bool i_heapsok();
VELMAR_API bool i_verify_heap(const void* block);
VELMAR_API HANDLE i_heapscan();
