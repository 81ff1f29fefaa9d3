#include "platform/kernel/heap.h"

#include <pthread.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

// Small blocks come from slabs of equal slots, one free list per size class; larger blocks are
// taken from the C heap one by one and chained, so the walk can list them in order.
//
// No header is read before the block is known to be ours: slabs are aligned to their size and
// marked in a process-wide map, and live large blocks are kept in a process-wide table, so a
// stale or foreign pointer is refused without touching the memory in front of it.
//
// The checked build (SOLVARINE_CHECKED_HEAP) gives every block its own allocation of exactly the
// bytes asked, its bookkeeping kept apart, and hands a freed block back to the C heap at once,
// so an address sanitizer sees overflows and use after free in our objects.
#ifdef SOLVARINE_CHECKED_HEAP
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif
constexpr uint32_t kGranule = 16;
constexpr uint32_t kClasses = 64;  // slot capacities 16 .. 1024
constexpr uint32_t kMaxSmall = kGranule * kClasses;
constexpr uint16_t kLargeClass = 0xFFFF;
constexpr uint16_t kBusy = 0xB5B5;
constexpr uint16_t kFree = 0xF4F4;
constexpr size_t kSlabBytes = 64 * 1024;
constexpr SIZE_T kFailedSize = static_cast<SIZE_T>(-1);

struct Heap;

struct BlockHeader {
  uint32_t size;   // bytes asked for
  uint16_t cls;    // size class, or kLargeClass
  uint16_t state;  // kBusy or kFree
  void* owner;     // the Slab or LargeBlock the block lies in
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay 16-byte aligned");

struct Slab {
  Heap* heap;
  Slab* next;
  uint32_t cls;
  uint32_t slotSize;
  char* begin;
  char* bump;
  char* end;
};
static_assert(sizeof(Slab) % 16 == 0, "slots stay 16-byte aligned");

struct LargeBlock {
  Heap* heap;
  LargeBlock* prev;
  LargeBlock* next;
  SIZE_T capacity;
  char* data;  // just after the record, or its own allocation in the checked build
  SIZE_T allocated;  // bytes the record's own allocation holds after it (at least capacity)
  BlockHeader header;
};
static_assert(sizeof(LargeBlock) % 16 == 0, "large blocks stay 16-byte aligned");

// Re-entrant for its owner: a thread holding a heap's lock may allocate from that heap.
class RecursiveLock {
 public:
  void lock() {
    pthread_t me = pthread_self();
    if (depth_ && pthread_equal(owner_.load(std::memory_order_relaxed), me)) {
      ++depth_;
      return;
    }
    mutex_.lock();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }
  bool unlock() {
    if (!depth_ || !pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self())) return false;
    if (--depth_ == 0) {
      owner_.store(pthread_t{}, std::memory_order_relaxed);
      mutex_.unlock();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::atomic<pthread_t> owner_{};
  uint32_t depth_ = 0;
};

struct Heap {
  HANDLE handle = 0;
  bool serialized = true;
  SIZE_T maximum = 0;  // 0: growable without limit
  SIZE_T committed = 0;  // kept only for a heap with a maximum
  RecursiveLock lock;
  void* freeList[kClasses] = {};
  Slab* firstSlab[kClasses] = {};
  Slab* lastSlab[kClasses] = {};
  LargeBlock* firstLarge = nullptr;
  LargeBlock* lastLarge = nullptr;
};

class Guard {
 public:
  Guard(Heap* h, DWORD flags) : heap_((h->serialized && !(flags & HEAP_NO_SERIALIZE)) ? h : nullptr) {
    if (heap_) heap_->lock.lock();
  }
  ~Guard() {
    if (heap_) heap_->lock.unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  Heap* heap_;
};

std::mutex& registryMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::vector<HANDLE>& heapList() {
  static std::vector<HANDLE>* v = new std::vector<HANDLE>;
  return *v;
}

Heap* heapOf(HANDLE handle) {
  auto* h = static_cast<Heap*>(platform::HandleLookup(handle, platform::HandleKind::Heap));
  if (!h) SetLastError(ERROR_INVALID_HANDLE);
  return h;
}

BlockHeader* headerOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

char* dataOf(BlockHeader* h) {
  if (h->cls == kLargeClass) return static_cast<LargeBlock*>(h->owner)->data;
  return reinterpret_cast<char*>(h) + sizeof(BlockHeader);
}

bool isSmall(SIZE_T bytes) { return !kChecked && bytes <= kMaxSmall; }

// Which 64 KiB chunks of the address space are slabs: two levels of bits, the leaves made on
// demand and kept for the life of the process, read without a lock.
constexpr unsigned kChunkShift = 16;
constexpr unsigned kLeafBits = 16;
constexpr size_t kLeafWords = (size_t{1} << kLeafBits) / 64;
constexpr size_t kTopEntries = size_t{1} << (48 - kChunkShift - kLeafBits);
static_assert(kSlabBytes == size_t{1} << kChunkShift, "a slab is one chunk");

std::atomic<std::atomic<uint64_t>*> slabMap[kTopEntries];

std::atomic<uint64_t>* slabLeaf(uintptr_t chunk, bool create) {
  size_t top = chunk >> kLeafBits;
  if (top >= kTopEntries) return nullptr;
  std::atomic<uint64_t>* leaf = slabMap[top].load(std::memory_order_acquire);
  if (leaf || !create) return leaf;
  auto* fresh = new (std::nothrow) std::atomic<uint64_t>[kLeafWords]();
  if (!fresh) return nullptr;
  if (slabMap[top].compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel)) return fresh;
  delete[] fresh;
  return leaf;
}

bool markSlab(const void* slab, bool on) {
  uintptr_t chunk = reinterpret_cast<uintptr_t>(slab) >> kChunkShift;
  std::atomic<uint64_t>* leaf = slabLeaf(chunk, on);
  if (!leaf) return false;
  uint64_t bit = uint64_t{1} << (chunk % 64);
  auto& word = leaf[(chunk % (size_t{1} << kLeafBits)) / 64];
  if (on)
    word.fetch_or(bit, std::memory_order_release);
  else
    word.fetch_and(~bit, std::memory_order_release);
  return true;
}

Slab* slabAt(uintptr_t address) {
  uintptr_t chunk = address >> kChunkShift;
  std::atomic<uint64_t>* leaf = slabLeaf(chunk, false);
  if (!leaf) return nullptr;
  uint64_t word = leaf[(chunk % (size_t{1} << kLeafBits)) / 64].load(std::memory_order_acquire);
  if (!(word >> (chunk % 64) & 1)) return nullptr;
  return reinterpret_cast<Slab*>(chunk << kChunkShift);
}

// The slot header of a block handed out from a slab, busy or free, or null.
BlockHeader* slabHeader(LPCVOID block) {
  auto address = reinterpret_cast<uintptr_t>(block);
  if (!block || address % kGranule || address < sizeof(BlockHeader)) return nullptr;
  uintptr_t header = address - sizeof(BlockHeader);
  Slab* s = slabAt(header);
  if (!s) return nullptr;
  auto begin = reinterpret_cast<uintptr_t>(s->begin);
  if (header < begin || header >= reinterpret_cast<uintptr_t>(s->bump) || (header - begin) % s->slotSize)
    return nullptr;
  return reinterpret_cast<BlockHeader*>(header);
}

// Live large blocks of every heap by their data address.
std::mutex& largeMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::unordered_map<const void*, LargeBlock*>& largeBlocks() {
  static auto* m = new std::unordered_map<const void*, LargeBlock*>;
  return *m;
}

bool enterLarge(LargeBlock* b) {
  std::lock_guard<std::mutex> lock(largeMutex());
  try {
    largeBlocks().emplace(b->data, b);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void leaveLarge(const void* data) {
  std::lock_guard<std::mutex> lock(largeMutex());
  largeBlocks().erase(data);
}

void moveLarge(const void* from, const void* to) {
  std::lock_guard<std::mutex> lock(largeMutex());
  auto node = largeBlocks().extract(from);
  node.key() = to;
  largeBlocks().insert(std::move(node));
}

LargeBlock* findLarge(LPCVOID block) {
  std::lock_guard<std::mutex> lock(largeMutex());
  auto it = largeBlocks().find(block);
  return it == largeBlocks().end() ? nullptr : it->second;
}

// Free slab slots and the slack behind a block are out of bounds to an address sanitizer; the
// first word of a free slot links the free list.
void poisonSlot(BlockHeader* h, SIZE_T used) {
  char* data = reinterpret_cast<char*>(h) + sizeof(BlockHeader);
  SIZE_T capacity = (h->cls + 1) * kGranule;
  ASAN_UNPOISON_MEMORY_REGION(data, capacity);
  ASAN_POISON_MEMORY_REGION(data + used, capacity - used);
}

uint32_t classOf(SIZE_T bytes) { return bytes == 0 ? 0 : static_cast<uint32_t>((bytes - 1) / kGranule); }

SIZE_T capacityOf(const BlockHeader* h) {
  if (h->cls == kLargeClass) return static_cast<const LargeBlock*>(h->owner)->capacity;
  return (h->cls + 1) * kGranule;
}

Heap* ownerHeap(const BlockHeader* h) {
  if (h->cls == kLargeClass) return static_cast<const LargeBlock*>(h->owner)->heap;
  return static_cast<const Slab*>(h->owner)->heap;
}

// The header of a slab slot or of a live large block, or null; nothing else is read.
BlockHeader* knownHeader(LPCVOID block) {
  if (BlockHeader* h = slabHeader(block)) return h;
  if (!block || reinterpret_cast<uintptr_t>(block) % kGranule) return nullptr;
  LargeBlock* b = findLarge(block);
  return b ? &b->header : nullptr;
}

// A block of this heap that is still allocated.
BlockHeader* busyHeader(Heap* heap, LPCVOID block) {
  BlockHeader* h = knownHeader(block);
  if (!h || h->state != kBusy || ownerHeap(h) != heap) return nullptr;
  return h;
}

bool withinLimit(Heap* heap, SIZE_T more) {
  return heap->maximum == 0 || heap->committed + more <= heap->maximum;
}

Slab* newSlab(Heap* heap, uint32_t cls) {
  uint32_t slotSize = (cls + 1) * kGranule + sizeof(BlockHeader);
  constexpr size_t bytes = kSlabBytes;
  static_assert(sizeof(Slab) + size_t{kMaxSmall + sizeof(BlockHeader)} * 8 <= bytes, "eight slots a slab");
  char* raw = static_cast<char*>(std::aligned_alloc(kSlabBytes, bytes));
  if (!raw) return nullptr;
  if (!markSlab(raw, true)) {
    std::free(raw);
    return nullptr;
  }
  Slab* s = reinterpret_cast<Slab*>(raw);
  *s = Slab{heap, nullptr, cls, slotSize, raw + sizeof(Slab), raw + sizeof(Slab), raw + bytes};
  if (heap->lastSlab[cls])
    heap->lastSlab[cls]->next = s;
  else
    heap->firstSlab[cls] = s;
  heap->lastSlab[cls] = s;
  return s;
}

BlockHeader* takeSmall(Heap* heap, uint32_t cls) {
  if (void* slot = heap->freeList[cls]) {
    std::memcpy(&heap->freeList[cls], slot, sizeof(void*));
    BlockHeader* h = headerOf(slot);
    poisonSlot(h, (cls + 1) * kGranule);
    return h;
  }
  Slab* s = heap->lastSlab[cls];
  if (!s || s->bump + s->slotSize > s->end) s = newSlab(heap, cls);
  if (!s) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(s->bump);
  s->bump += s->slotSize;
  h->owner = s;
  h->cls = static_cast<uint16_t>(cls);
  return h;
}

void linkLarge(Heap* heap, LargeBlock* b) {
  b->prev = heap->lastLarge;
  b->next = nullptr;
  if (heap->lastLarge)
    heap->lastLarge->next = b;
  else
    heap->firstLarge = b;
  heap->lastLarge = b;
}

void unlinkLarge(Heap* heap, LargeBlock* b) {
  (b->prev ? b->prev->next : heap->firstLarge) = b->next;
  (b->next ? b->next->prev : heap->lastLarge) = b->prev;
}

// The data of a checked block is exactly the bytes asked, 16-byte aligned.
char* checkedData(SIZE_T bytes) {
  void* data = nullptr;
  if (posix_memalign(&data, kGranule, bytes ? bytes : 1)) return nullptr;
  ASAN_POISON_MEMORY_REGION(data, bytes ? 0 : 1);
  return static_cast<char*>(data);
}

// A few freed large blocks are kept for the next large allocation of about their size: a fresh
// mapping pays a page fault on the first touch of every page, which on some machines costs more
// than the work done in the block. The checked build never keeps one, so stale pointers still fault.
constexpr SIZE_T kKeptLargeMin = SIZE_T(1) << 20;
constexpr SIZE_T kKeptLargeTotal = SIZE_T(256) << 20;
constexpr size_t kKeptLargeCount = 4;

struct KeptLarge {
  std::mutex mutex;
  std::vector<LargeBlock*> blocks;  // oldest first
  SIZE_T bytes = 0;
};

KeptLarge& keptLarge() {
  static auto* kept = new KeptLarge;
  return *kept;
}

void freeLarge(LargeBlock* b) {
  if (kChecked) std::free(b->data);
  if (kChecked || b->allocated < kKeptLargeMin || b->allocated > kKeptLargeTotal) {
    std::free(b);
    return;
  }
  KeptLarge& kept = keptLarge();
  std::lock_guard<std::mutex> lock(kept.mutex);
  while (!kept.blocks.empty() &&
         (kept.blocks.size() >= kKeptLargeCount || kept.bytes + b->allocated > kKeptLargeTotal)) {
    kept.bytes -= kept.blocks.front()->allocated;
    std::free(kept.blocks.front());
    kept.blocks.erase(kept.blocks.begin());
  }
  kept.blocks.push_back(b);
  kept.bytes += b->allocated;
}

// The smallest kept block that holds the bytes with at most a quarter to spare, or null.
LargeBlock* reuseLarge(SIZE_T bytes) {
  if (kChecked || bytes < kKeptLargeMin) return nullptr;
  KeptLarge& kept = keptLarge();
  std::lock_guard<std::mutex> lock(kept.mutex);
  auto best = kept.blocks.end();
  for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
    SIZE_T have = (*it)->allocated;
    if (have >= bytes && have - bytes <= have / 4 && (best == kept.blocks.end() || have < (*best)->allocated))
      best = it;
  }
  if (best == kept.blocks.end()) return nullptr;
  LargeBlock* b = *best;
  kept.blocks.erase(best);
  kept.bytes -= b->allocated;
  return b;
}

LargeBlock* newLarge(SIZE_T bytes) {
  if (LargeBlock* b = reuseLarge(bytes)) return b;
  auto* b = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + (kChecked ? 0 : bytes)));
  if (b) b->allocated = kChecked ? 0 : bytes;
  return b;
}

BlockHeader* takeLarge(Heap* heap, SIZE_T bytes) {
  LargeBlock* b = newLarge(bytes);
  if (!b) return nullptr;
  b->data = kChecked ? checkedData(bytes) : reinterpret_cast<char*>(b + 1);
  if (!b->data || !enterLarge(b)) {
    if (kChecked) std::free(b->data);
    std::free(b);
    return nullptr;
  }
  b->heap = heap;
  b->capacity = bytes;
  linkLarge(heap, b);
  b->header.owner = b;
  b->header.cls = kLargeClass;
  return &b->header;
}

BlockHeader* allocateHeader(Heap* heap, DWORD flags, SIZE_T bytes) {
  if (bytes > 0x7FFF0000u) return nullptr;
  SIZE_T capacity = isSmall(bytes) ? (classOf(bytes) + 1) * kGranule : bytes;
  if (!withinLimit(heap, capacity)) return nullptr;
  BlockHeader* h = isSmall(bytes) ? takeSmall(heap, classOf(bytes)) : takeLarge(heap, bytes);
  if (!h) return nullptr;
  h->size = static_cast<uint32_t>(bytes);
  h->state = kBusy;
  if (h->cls != kLargeClass) poisonSlot(h, bytes);
  if (heap->maximum) heap->committed += capacity;
  if (flags & HEAP_ZERO_MEMORY) std::memset(dataOf(h), 0, bytes);
  return h;
}

LPVOID allocate(Heap* heap, DWORD flags, SIZE_T bytes) {
  BlockHeader* h = allocateHeader(heap, flags, bytes);
  return h ? dataOf(h) : nullptr;
}

void pushFree(Heap* heap, BlockHeader* h) {
  h->state = kFree;
  void* slot = dataOf(h);
  poisonSlot(h, sizeof(void*));
  std::memcpy(slot, &heap->freeList[h->cls], sizeof(void*));
  heap->freeList[h->cls] = slot;
}

void release(Heap* heap, BlockHeader* h) {
  if (heap->maximum) heap->committed -= capacityOf(h);
  h->state = kFree;
  if (h->cls == kLargeClass) {
    auto* b = static_cast<LargeBlock*>(h->owner);
    leaveLarge(b->data);
    unlinkLarge(heap, b);
    freeLarge(b);
    return;
  }
  pushFree(heap, h);
}

LPVOID failed(DWORD flags, DWORD error = ERROR_NOT_ENOUGH_MEMORY) {
  SetLastError(error);
  if (flags & HEAP_GENERATE_EXCEPTIONS) throw platform::HeapException();
  return nullptr;
}

BlockHeader* resizeLarge(Heap* heap, BlockHeader* h, SIZE_T bytes) {
  auto* b = static_cast<LargeBlock*>(h->owner);
  SIZE_T old = b->capacity;
  if (kChecked || (bytes > old && !withinLimit(heap, bytes - old))) return nullptr;
  const void* oldData = b->data;
  unlinkLarge(heap, b);
  auto* moved = static_cast<LargeBlock*>(std::realloc(b, sizeof(LargeBlock) + bytes));
  if (!moved) {
    linkLarge(heap, b);
    return nullptr;
  }
  moved->data = reinterpret_cast<char*>(moved + 1);
  moved->allocated = bytes;
  moveLarge(oldData, moved->data);
  linkLarge(heap, moved);
  moved->capacity = bytes;
  moved->header.owner = moved;
  if (heap->maximum) heap->committed = heap->committed - old + bytes;
  return &moved->header;
}

// A checked block is never resized in place, so a stale pointer to its old bytes is caught.
bool fitsInPlace(const BlockHeader* h, SIZE_T bytes) {
  if (kChecked) return bytes == h->size;
  return bytes <= capacityOf(h) && (h->cls == kLargeClass || isSmall(bytes));
}

LPVOID resize(Heap* heap, BlockHeader* h, DWORD flags, SIZE_T bytes) {
  SIZE_T oldSize = h->size;
  if (fitsInPlace(h, bytes)) {
    h->size = static_cast<uint32_t>(bytes);
    if (h->cls != kLargeClass) poisonSlot(h, bytes);
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) std::memset(dataOf(h) + oldSize, 0, bytes - oldSize);
    return dataOf(h);
  }
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return nullptr;
  BlockHeader* nh = (h->cls == kLargeClass && !isSmall(bytes)) ? resizeLarge(heap, h, bytes) : nullptr;
  if (!nh) {
    nh = allocateHeader(heap, flags & ~HEAP_ZERO_MEMORY, bytes);
    if (!nh) return nullptr;
    std::memcpy(dataOf(nh), dataOf(h), std::min<SIZE_T>(oldSize, bytes));
    release(heap, h);
  }
  nh->size = static_cast<uint32_t>(bytes);
  char* result = dataOf(nh);
  if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) std::memset(result + oldSize, 0, bytes - oldSize);
  return result;
}

// The walk visits slabs class by class in creation order, each slot by address, then the large
// blocks in the order they were made; it continues from the block a caller was last given.
BlockHeader* firstSlotFrom(Heap* heap, uint32_t cls, Slab* s) {
  while (cls < kClasses) {
    for (; s; s = s->next)
      if (s->bump > s->begin) return reinterpret_cast<BlockHeader*>(s->begin);
    if (++cls < kClasses) s = heap->firstSlab[cls];
  }
  return heap->firstLarge ? &heap->firstLarge->header : nullptr;
}

BlockHeader* walkFirst(Heap* heap) { return firstSlotFrom(heap, 0, heap->firstSlab[0]); }

BlockHeader* walkNext(Heap* heap, BlockHeader* h) {
  if (h->cls == kLargeClass) {
    LargeBlock* next = static_cast<LargeBlock*>(h->owner)->next;
    return next ? &next->header : nullptr;
  }
  auto* s = static_cast<Slab*>(h->owner);
  char* after = reinterpret_cast<char*>(h) + s->slotSize;
  if (after < s->bump) return reinterpret_cast<BlockHeader*>(after);
  return firstSlotFrom(heap, s->cls, s->next);
}

void destroyContents(Heap* heap) {
  for (uint32_t c = 0; c < kClasses; ++c) {
    for (Slab* s = heap->firstSlab[c]; s;) {
      Slab* next = s->next;
      markSlab(s, false);
      ASAN_UNPOISON_MEMORY_REGION(s, kSlabBytes);
      std::free(s);
      s = next;
    }
  }
  for (LargeBlock* b = heap->firstLarge; b;) {
    LargeBlock* next = b->next;
    leaveLarge(b->data);
    freeLarge(b);
    b = next;
  }
}

// Each thread keeps a few free small blocks per heap and size class, so most allocations and
// frees of a serialized heap take no lock; blocks move between a thread and its heap in batches.
// A cached block counts as free in the walk. A heap with a maximum size is never cached, so its
// accounting stays exact.
constexpr uint32_t kCacheSlots = 8;
constexpr uint16_t kCacheLimit = 128;
constexpr uint16_t kCacheBatch = 32;

struct CacheSlot {
  HANDLE heap;
  uint16_t count[kClasses];
  void* list[kClasses];
};

struct ThreadCache {
  CacheSlot slots[kCacheSlots];
  bool reaperArmed;
};

__attribute__((tls_model("initial-exec"))) thread_local ThreadCache threadCache;

bool cacheable(const Heap* heap, DWORD flags, SIZE_T bytes) {
  return heap->serialized && heap->maximum == 0 && !(flags & HEAP_NO_SERIALIZE) && isSmall(bytes);
}

void pushCached(CacheSlot& slot, BlockHeader* h) {
  void* data = dataOf(h);
  poisonSlot(h, sizeof(void*));
  std::memcpy(data, &slot.list[h->cls], sizeof(void*));
  slot.list[h->cls] = data;
  ++slot.count[h->cls];
}

BlockHeader* popCached(CacheSlot& slot, uint32_t cls) {
  void* data = slot.list[cls];
  if (!data) return nullptr;
  std::memcpy(&slot.list[cls], data, sizeof(void*));
  --slot.count[cls];
  BlockHeader* h = headerOf(data);
  poisonSlot(h, (cls + 1) * kGranule);
  return h;
}

// Gives n blocks of one class back to the heap; the heap's lock is held by the caller.
void returnCached(Heap* heap, CacheSlot& slot, uint32_t cls, uint32_t n) {
  while (n-- && slot.list[cls]) {
    pushFree(heap, popCached(slot, cls));
  }
}

// Empties a slot: a live heap gets its blocks back; a destroyed heap's blocks died with it.
void flushSlot(CacheSlot& slot) {
  if (Heap* heap = static_cast<Heap*>(platform::HandleLookup(slot.heap, platform::HandleKind::Heap))) {
    Guard guard(heap, 0);
    for (uint32_t c = 0; c < kClasses; ++c) returnCached(heap, slot, c, kCacheLimit * 2);
  }
  slot = CacheSlot{};
}

struct CacheReaper {
  ~CacheReaper() {
    for (CacheSlot& slot : threadCache.slots)
      if (slot.heap) flushSlot(slot);
  }
};

__attribute__((noinline)) void claimSlot(CacheSlot& slot, HANDLE handle) {
  if (!threadCache.reaperArmed) {
    static thread_local CacheReaper reaper;
    (void)reaper;
    threadCache.reaperArmed = true;
  }
  if (slot.heap) flushSlot(slot);
  slot.heap = handle;
}

inline CacheSlot& cacheSlotFor(HANDLE handle) {
  CacheSlot& slot = threadCache.slots[handle % kCacheSlots];
  if (__builtin_expect(slot.heap != handle, 0)) claimSlot(slot, handle);
  return slot;
}

void forgetCache(HANDLE handle) {
  CacheSlot& slot = threadCache.slots[handle % kCacheSlots];
  if (slot.heap == handle) slot = CacheSlot{};
}

LPVOID allocateCached(Heap* heap, DWORD flags, SIZE_T bytes) {
  uint32_t cls = classOf(bytes);
  CacheSlot& slot = cacheSlotFor(heap->handle);
  BlockHeader* h = popCached(slot, cls);
  if (!h) {
    Guard guard(heap, 0);
    // Pushed in reverse, so the thread hands the batch out in address order.
    BlockHeader* batch[kCacheBatch];
    uint16_t n = 0;
    while (n < kCacheBatch && (batch[n] = takeSmall(heap, cls))) batch[n++]->state = kFree;
    while (n) pushCached(slot, batch[--n]);
    h = popCached(slot, cls);
    if (!h) return nullptr;
  }
  h->size = static_cast<uint32_t>(bytes);
  h->state = kBusy;
  poisonSlot(h, bytes);
  if (flags & HEAP_ZERO_MEMORY) std::memset(dataOf(h), 0, bytes);
  return dataOf(h);
}

void freeCached(Heap* heap, BlockHeader* h) {
  CacheSlot& slot = cacheSlotFor(heap->handle);
  h->state = kFree;
  pushCached(slot, h);
  if (slot.count[h->cls] > kCacheLimit) {
    Guard guard(heap, 0);
    returnCached(heap, slot, h->cls, kCacheBatch);
  }
}

HANDLE registerHeap(Heap* heap) {
  HANDLE handle = platform::HandleRegister(platform::HandleKind::Heap, heap);
  if (!handle) return 0;
  heap->handle = handle;
  std::lock_guard<std::mutex> lock(registryMutex());
  heapList().push_back(handle);
  return handle;
}

}  // namespace

HANDLE GetProcessHeap() {
  static HANDLE processHeap = registerHeap(new Heap);
  return processHeap;
}

DWORD GetProcessHeaps(DWORD count, HANDLE* heaps) {
  GetProcessHeap();
  std::lock_guard<std::mutex> lock(registryMutex());
  const auto& all = heapList();
  for (DWORD i = 0; i < count && i < all.size(); ++i) heaps[i] = all[i];
  return static_cast<DWORD>(all.size());
}

HANDLE HeapCreate(DWORD options, SIZE_T /*initialSize*/, SIZE_T maximumSize) {
  auto* heap = new (std::nothrow) Heap;
  if (!heap) return 0;
  heap->serialized = !(options & HEAP_NO_SERIALIZE);
  heap->maximum = maximumSize;
  HANDLE handle = registerHeap(heap);
  if (!handle) delete heap;
  return handle;
}

BOOL HeapDestroy(HANDLE handle) {
  Heap* heap = heapOf(handle);
  if (!heap || handle == GetProcessHeap()) return FALSE;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& all = heapList();
    all.erase(std::remove(all.begin(), all.end(), handle), all.end());
  }
  platform::HandleRelease(handle, platform::HandleKind::Heap);
  forgetCache(handle);
  destroyContents(heap);
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  Heap* heap = heapOf(handle);
  if (!heap) return failed(flags, ERROR_INVALID_HANDLE);
  LPVOID block;
  if (cacheable(heap, flags, bytes)) {
    block = allocateCached(heap, flags, bytes);
  } else {
    Guard guard(heap, flags);
    block = allocate(heap, flags, bytes);
  }
  return block ? block : failed(flags);
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID block, SIZE_T bytes) {
  Heap* heap = heapOf(handle);
  if (!heap) return failed(flags, ERROR_INVALID_HANDLE);
  LPVOID result = nullptr;
  {
    Guard guard(heap, flags);
    if (BlockHeader* h = busyHeader(heap, block)) result = resize(heap, h, flags, bytes);
  }
  return result ? result : failed(flags);
}

BOOL HeapFree(HANDLE handle, DWORD flags, LPVOID block) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  if (!block) return TRUE;
  if (cacheable(heap, flags, 0)) {
    BlockHeader* h = slabHeader(block);
    if (h && h->state == kBusy && ownerHeap(h) == heap) {
      freeCached(heap, h);
      return TRUE;
    }
  }
  Guard guard(heap, flags);
  BlockHeader* h = busyHeader(heap, block);
  if (!h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  release(heap, h);
  return TRUE;
}

SIZE_T HeapSize(HANDLE handle, DWORD flags, LPCVOID block) {
  Heap* heap = heapOf(handle);
  if (!heap) return kFailedSize;
  Guard guard(heap, flags);
  BlockHeader* h = busyHeader(heap, block);
  return h ? h->size : kFailedSize;
}

BOOL HeapLock(HANDLE handle) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  heap->lock.lock();
  return TRUE;
}

BOOL HeapUnlock(HANDLE handle) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  if (heap->lock.unlock()) return TRUE;
  SetLastError(ERROR_NOT_LOCKED);
  return FALSE;
}

BOOL HeapWalk(HANDLE handle, PROCESS_HEAP_ENTRY* entry) {
  Heap* heap = heapOf(handle);
  if (!heap || !entry) return FALSE;
  Guard guard(heap, 0);
  BlockHeader* h = nullptr;
  if (!entry->lpData) {
    h = walkFirst(heap);
  } else if (BlockHeader* last = knownHeader(entry->lpData); last && ownerHeap(last) == heap) {
    h = walkNext(heap, last);
  }
  if (!h) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  bool busy = h->state == kBusy;
  entry->lpData = dataOf(h);
  entry->cbData = static_cast<DWORD>(busy ? h->size : capacityOf(h));
  entry->cbOverhead = sizeof(BlockHeader);
  entry->iRegionIndex = 0;
  entry->wFlags = busy ? PROCESS_HEAP_ENTRY_BUSY : 0;
  return TRUE;
}

SIZE_T HeapCompact(HANDLE handle, DWORD flags) {
  Heap* heap = heapOf(handle);
  if (!heap) return 0;
  Guard guard(heap, flags);
  SIZE_T largest = 0;
  for (uint32_t c = 0; c < kClasses; ++c) {
    if (heap->freeList[c]) largest = std::max<SIZE_T>(largest, (c + 1) * kGranule);
    if (Slab* s = heap->lastSlab[c]; s && s->bump + s->slotSize <= s->end)
      largest = std::max<SIZE_T>(largest, s->end - s->bump - sizeof(BlockHeader));
  }
  return largest;
}

BOOL HeapValidate(HANDLE handle, DWORD flags, LPCVOID block) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  Guard guard(heap, flags);
  if (block) return busyHeader(heap, block) ? TRUE : FALSE;
  for (BlockHeader* h = walkFirst(heap); h; h = walkNext(heap, h)) {
    if ((h->state != kBusy && h->state != kFree) || ownerHeap(h) != heap) return FALSE;
    if (h->state == kBusy && h->size > capacityOf(h)) return FALSE;
  }
  return TRUE;
}

HANDLE platform::HeapOfBlock(LPCVOID block) {
  if (BlockHeader* h = slabHeader(block)) return h->state == kBusy ? ownerHeap(h)->handle : 0;
  if (!block) return 0;
  std::lock_guard<std::mutex> lock(largeMutex());
  auto it = largeBlocks().find(block);
  return it == largeBlocks().end() ? 0 : it->second->heap->handle;
}
