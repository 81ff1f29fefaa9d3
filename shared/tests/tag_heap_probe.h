#pragma once
// How many blocks the tagged-record heap holds: a restore that is refused must give back every
// record and text it made, so the count before and after is the same.
#include "platform/kernel/heap.h"
#include "shared/tag_ref.h"
#include "velmar/memory/heap_manager.h"

inline ULONG TagHeapBlocks() {
  TagRef* probe = new TagRef;
  HANDLE heap = i_block_heap(probe);
  probe->ShakeTag();
  PROCESS_HEAP_ENTRY e{};
  ULONG busy = 0;
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
  return busy;
}
