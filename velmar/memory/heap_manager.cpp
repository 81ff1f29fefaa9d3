/*
 * Hands out blocks that each carry an 8-byte header naming their heap, so a block can be resized
 * or freed without being told where it came from. Requests run through allocate, which picks a
 * heap, rounds small sizes up to a class and has finish write the header; i_realloc and the free
 * calls read it back through i_block_heap. The heaps are listed in a table inside the process
 * heap, which theTable finds or makes, and creating or destroying a heap changes that table under
 * the process heap's lock.
 */
#include "velmar/memory/heap_manager.h"

#include <cstring>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/process.h"

// The general heap this copy of the manager makes active when its module loads: 1 for velmar,
// 2 for the second-framework libraries that carry their own copy.
#ifndef MVHL_GENERAL_HEAP
#define MVHL_GENERAL_HEAP 1
#endif

namespace {

// Per-module state: each module carrying this manager has its own.
HANDLE processHeap = 0;
ULONG* table = nullptr;
// This state starts from constants because startHeaps runs ahead of the module's ordinary static
// constructors; an initializer that ran later would wipe what it had set up.
HANDLE activeHeap = 0;
struct {
  ULONG count = 0;
  const void* block = nullptr;
  ULONG size = 0;
} watch;
// Test hook, off by default: see i_exhaust_after.
struct {
  bool armed = false;
  ULONG left = 0;
} exhaustion;

constexpr ULONG kSizeClassLimits[4] = {28, 60, 124, 252};
constexpr int kLockAttempts = 32;
constexpr DWORD kLockRetryMs = 20;

bool knowProcessHeap() {
  if (!processHeap) {
    processHeap = GetProcessHeap();
    if (!activeHeap) activeHeap = processHeap;
  }
  return processHeap != 0;
}

bool lockTable() { return i_lock_heap(processHeap); }

// Knows the table as a busy block of at least 4088 bytes whose first word is the marker. The size
// is tested first, so a block too small to be the table is not read. The caller holds the process
// heap lock, which keeps the heap still during the walk.
ULONG* findTableInProcessHeap() {
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(processHeap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData >= kHeapTableBytes &&
        *static_cast<ULONG*>(entry.lpData) == kHeapTableMarker)
      return static_cast<ULONG*>(entry.lpData);
  }
  return nullptr;
}

// The first module to get here makes the table; the rest find it under the process heap lock.
ULONG* theTable() {
  if (table) return table;
  if (!knowProcessHeap() || !HeapLock(processHeap)) return nullptr;
  ULONG* found = findTableInProcessHeap();
  if (!found) {
    found = static_cast<ULONG*>(
        HeapAlloc(processHeap, HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS, kHeapTableBytes));
    found[0] = kHeapTableMarker;
  }
  // The pointer is cached only after a successful unlock; otherwise the next call searches again
  // and finds the block made here.
  if (HeapUnlock(processHeap)) table = found;
  return table;
}

// With create false a missing successor answers null, which is what ends the walk in slotOf.
ULONG* nextPage(ULONG* page, bool create) {
  if (!page[kHeapNextPageWord] && create) {
    void* fresh = HeapAlloc(processHeap, HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS, kHeapTableBytes);
    page[kHeapNextPageWord] = platform::HandleRegister(platform::HandleKind::Object, fresh);
  }
  return static_cast<ULONG*>(platform::HandleLookup(page[kHeapNextPageWord], platform::HandleKind::Object));
}

// Finds the slot holding heap: word 1 onward of the first page, every slot of later pages.
ULONG* slotOf(HANDLE heap) {
  ULONG* page = theTable();
  for (ULONG first = 1; page; page = nextPage(page, false), first = 0) {
    for (ULONG w = first; w < kHeapNextPageWord; ++w)
      if (w != kHeapDataStoreWord && page[w] == heap) return &page[w];
  }
  return nullptr;
}

HANDLE createNumbered(ULONG index) {
  if (!table[index]) table[index] = HeapCreate(0, 0x100000, 0);
  return table[index];
}

// Takes the first empty slot, so slots of destroyed heaps are refilled before a page is added. The
// first page offers words 256 to 1020, which is 765 slots; one more heap goes to word 0 of the
// second page. The table lock must be held, or two threads could pick the same slot.
HANDLE createAnonymous(bool serialize) {
  ULONG* page = table;
  ULONG w = kHeapFirstAnonymous;
  while (page[w]) {
    if (++w == kHeapNextPageWord) {
      page = nextPage(page, true);
      w = 0;
    }
  }
  page[w] = HeapCreate(serialize ? 0 : HEAP_NO_SERIALIZE, 0x20000, 0);
  return page[w];
}

// The size compared includes class rounding and header: a 20-byte request that names no heap
// counts as 28 + 8 = 36.
void countWatch(const void* result, ULONG underlyingSize) {
  if (watch.count == 0) return;
  if (watch.block ? result == watch.block : underlyingSize == watch.size) --watch.count;
}

// For 125 bytes the limits 28, 60 and 124 are too small, so table word 8 serves it with 252
// reserved. A class heap is made on first use; above 252 the exact size goes to the active heap.
HANDLE sizeClassHeap(ULONG size, ULONG* reserved) {
  for (ULONG c = 0; c < 4; ++c) {
    if (size <= kSizeClassLimits[c]) {
      *reserved = kSizeClassLimits[c];
      ULONG* t = theTable();
      HANDLE h = t ? t[kHeapFirstSizeClass + c] : 0;
      return h ? h : i_create_heap(kHeapFirstSizeClass + c, true);
    }
  }
  *reserved = size;
  knowProcessHeap();
  return activeHeap;
}

bool isSizeClassHeap(HANDLE heap) {
  ULONG* t = theTable();
  // An unused class slot also holds 0, so a null heap has to be turned away before the comparison.
  if (!t || !heap) return false;
  for (ULONG c = 0; c < 4; ++c)
    if (t[kHeapFirstSizeClass + c] == heap) return true;
  return false;
}

void* headerOf(void* block) { return static_cast<char*>(block) - kBlockHeaderBytes; }

void* finish(void* raw, HANDLE heap, ULONG underlyingSize) {
  if (!raw) return nullptr;
  std::memset(raw, 0, kBlockHeaderBytes);
  std::memcpy(raw, &heap, sizeof heap);
  void* result = static_cast<char*>(raw) + kBlockHeaderBytes;
  countWatch(result, underlyingSize);
  return result;
}

// Error reports keep their heap under injected exhaustion, so the failure can still be declared.
bool exhausted(HANDLE heap) {
  if (!exhaustion.armed) return false;
  ULONG* t = theTable();
  if (heap && t && t[kHeapErrorReport] == heap) return false;
  if (exhaustion.left == 0) return true;
  --exhaustion.left;
  return false;
}

void* allocate(ULONG size, HANDLE heap, DWORD flags) {
  if (exhausted(heap)) return nullptr;
  ULONG reserved = size;
  if (!heap) heap = sizeClassHeap(size, &reserved);
  // Above 0xFFFFFFF7 the sum below would wrap around 32 bits and ask for a tiny block.
  if (!heap || reserved > 0xFFFFFFFFu - kBlockHeaderBytes) return nullptr;
  ULONG underlying = reserved + kBlockHeaderBytes;
  return finish(HeapAlloc(heap, flags, underlying), heap, underlying);
}

// Heap 1 (velmar) or 2 (the second-framework copies) serves this module from load on, before any
// static object of the module allocates.
__attribute__((constructor(101))) void startHeaps() {
  // If the general heap cannot be made, i_set_active refuses the result and the process heap stays
  // active.
  i_set_active(i_create_heap(MVHL_GENERAL_HEAP, true));
}

}  // namespace

void* _MvhlAlloc(ULONG size) { return i_malloc(size, 0); }

int _MvhlFree(void* block) { return block ? i_free(block) : 0; }

void* i_malloc(ULONG size, HANDLE heap) { return allocate(size, heap, 0); }

void* i_malloc0(ULONG size, HANDLE heap) { return allocate(size, heap, HEAP_ZERO_MEMORY); }

// The header in front of a block is read only once the heap knows the block as live.
HANDLE i_block_heap(const void* block) {
  if (!block || !platform::HeapOfBlock(static_cast<const char*>(block) - kBlockHeaderBytes)) return 0;
  HANDLE heap;
  std::memcpy(&heap, static_cast<const char*>(block) - kBlockHeaderBytes, sizeof heap);
  return heap;
}

void* i_realloc(void* block, ULONG size) {
  if (!block) return i_malloc(size, 0);
  HANDLE heap = i_block_heap(block);
  if (!heap) return nullptr;
  // Blocks of a size class move to wherever the new size belongs. Growing 20 bytes to 100,
  // HeapSize gives 36, so the 28 reserved bytes are copied into a zeroed block reserving 124. The
  // requested size is not recorded, hence the whole reservation is kept. When no new block can be
  // had, the old one stays valid.
  if (isSizeClassHeap(heap)) {
    SIZE_T underlying = HeapSize(heap, 0, headerOf(block));
    if (underlying == static_cast<SIZE_T>(-1)) return nullptr;
    void* moved = i_malloc0(size, 0);
    if (!moved) return nullptr;
    SIZE_T oldReserved = underlying - kBlockHeaderBytes;
    std::memcpy(moved, block, size < oldReserved ? size : oldReserved);
    i_free(block);
    return moved;
  }
  if (size > 0xFFFFFFFFu - kBlockHeaderBytes || exhausted(heap)) return nullptr;
  ULONG underlying = size + kBlockHeaderBytes;
  // Other blocks stay in their own heap whatever the new size, even one small enough for a size
  // class.
  return finish(HeapReAlloc(heap, 0, headerOf(block), underlying), heap, underlying);
}

BOOL i_free(void* block) {
  HANDLE heap = i_block_heap(block);
  if (!heap) return 0;
  return HeapFree(heap, 0, headerOf(block));
}

BOOL i_free0(void* block) {
  HANDLE heap = i_block_heap(block);
  if (!heap) return 0;
  void* raw = headerOf(block);
  SIZE_T underlying = HeapSize(heap, 0, raw);
  if (underlying == static_cast<SIZE_T>(-1)) return 0;
  // Wipes header and class padding too, and has to come before HeapFree, after which the memory is
  // no longer ours.
  std::memset(raw, 0, underlying);
  return HeapFree(heap, 0, raw);
}

SIZE_T i_compressheap(HANDLE heap) { return HeapCompact(heap ? heap : i_get_active_heap(), 0); }

// Indexes 1 to 254 name shared heaps that are made once, kHeapAnonymous asks for a new heap, and
// others such as 0, 255 or 300 answer the process heap. Only anonymous heaps heed serialize.
HANDLE i_create_heap(ULONG index, bool serialize) {
  if (!knowProcessHeap()) return 0;
  if (index == 0 || !theTable()) return processHeap;
  if (!lockTable()) return 0;
  HANDLE result = processHeap;
  if (index >= 1 && index < kHeapDataStoreWord)
    result = createNumbered(index);
  else if (index == kHeapAnonymous)
    result = createAnonymous(serialize);
  if (!HeapUnlock(processHeap)) return 0;
  return result;
}

bool i_destroy_heap(HANDLE heap) {
  if (!heap || !knowProcessHeap() || heap == processHeap || !theTable()) return false;
  if (!lockTable()) return false;
  ULONG* slot = slotOf(heap);
  // The slot is emptied before the heap goes, so a lookup in the table cannot return a destroyed
  // heap.
  if (slot) *slot = 0;
  if (!HeapUnlock(processHeap) || !slot) return false;
  if (activeHeap == heap) activeHeap = processHeap;
  return HeapDestroy(heap) != 0;
}

bool i_set_active(HANDLE heap) {
  if (!heap || !slotOf(heap)) return false;
  activeHeap = heap;
  return true;
}

HANDLE i_get_active_heap() {
  knowProcessHeap();
  return activeHeap;
}

void* i_SvInterface() {
  ULONG* t = theTable();
  return t ? platform::HandleLookup(t[kHeapDataStoreWord], platform::HandleKind::Object) : nullptr;
}

void i_SvInterfaceSet(void* p) {
  ULONG* t = theTable();
  if (!t) return;
  if (t[kHeapDataStoreWord]) platform::HandleRelease(t[kHeapDataStoreWord], platform::HandleKind::Object);
  t[kHeapDataStoreWord] = p ? platform::HandleRegister(platform::HandleKind::Object, p) : 0;
}

ULONG* i_heap_table() { return theTable(); }

// A block takes precedence over a size, and count 0 clears both.
void i_stoponblock(ULONG count, void* block, ULONG size, void** storedBlock, ULONG* storedSize) {
  watch.count = count;
  watch.block = count ? block : nullptr;
  watch.size = (count && !block) ? size : 0;
  if (storedBlock) *storedBlock = const_cast<void*>(watch.block);
  if (storedSize) *storedSize = watch.size;
}

ULONG i_watch_count() { return watch.count; }

void i_exhaust_after(ULONG allowed) {
  exhaustion.armed = true;
  exhaustion.left = allowed;
}

void i_exhaust_off() { exhaustion.armed = false; }

bool i_lock_heap(HANDLE heap) {
  if (!knowProcessHeap()) return false;
  HANDLE h = heap ? heap : processHeap;
  // Each failed attempt is followed by a sleep, so giving up takes about 32 x 20 = 640 ms.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (HeapLock(h)) return true;
    Sleep(kLockRetryMs);
  }
  return false;
}

bool i_unlock_heap(HANDLE heap) {
  if (!knowProcessHeap()) return false;
  return HeapUnlock(heap ? heap : processHeap) != 0;
}
