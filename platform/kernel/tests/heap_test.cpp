/*
 * Exercises private heaps and the process heap: allocation, resizing, freeing, walking, locking
 * and destruction. Blocks belong to the heap that made them, and the tests repeatedly pass a block
 * to the wrong heap, or pass it after its release, to see it refused without harm to live blocks.
 * Memory is filled with a pattern before being freed, so that a later zeroed allocation cannot
 * pass by luck. Two checks depend on the slab layout and are left out when SOLVARINE_CHECKED_HEAP
 * is defined.
 */
#include "platform/kernel/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/kernel/last_error.h"

namespace {

// Collects the address and size of each block in use. The entry must start zeroed, which begins
// the walk at the first block, and it is passed back unchanged because HeapWalk finds its place
// from it.
std::vector<std::pair<void*, DWORD>> busyEntries(HANDLE heap) {
  std::vector<std::pair<void*, DWORD>> out;
  PROCESS_HEAP_ENTRY e{};
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) out.emplace_back(e.lpData, e.cbData);
  return out;
}

}  // namespace

TEST(Heap, AllocZeroFillsAndReportsSize) {
  HANDLE h = HeapCreate(0, 0x20000, 0);
  ASSERT_NE(h, 0u);
  // Size 0 must still give a real block that reports size 0 and can be freed; the byte loop simply
  // does not run for it.
  for (SIZE_T n : {SIZE_T{0}, SIZE_T{1}, SIZE_T{36}, SIZE_T{1024}, SIZE_T{1025}, SIZE_T{200000}}) {
    auto* p = static_cast<unsigned char*>(HeapAlloc(h, HEAP_ZERO_MEMORY, n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(HeapSize(h, 0, p), n);
    for (SIZE_T i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << n << " at " << i;
    // Dirties the block before it is freed, so later rounds and the reuse check after the loop
    // would see leftovers.
    std::memset(p, 0xAB, n);
    EXPECT_TRUE(HeapFree(h, 0, p));
  }
  // A reused slot is zeroed again when asked.
  auto* q = static_cast<unsigned char*>(HeapAlloc(h, HEAP_ZERO_MEMORY, 36));
  EXPECT_EQ(q[0], 0);
  EXPECT_TRUE(HeapDestroy(h));
}

// Freed large blocks may be handed out again, to any heap: what they held must not show through.
TEST(Heap, LargeBlocksHandedOutAgainAreZeroedAndSizedAnew) {
  HANDLE a = HeapCreate(0, 0, 0), b = HeapCreate(0, 0, 0);
  const SIZE_T big = SIZE_T{2} << 20;
  // Asks for the same size as the freed block, then 4096 bytes less and 4096 more (2097152,
  // 2093056 and 2101248), so a reused block must report the new request and not its former size.
  for (SIZE_T n : {big, big - 4096, big + 4096}) {
    auto* p = static_cast<unsigned char*>(HeapAlloc(a, 0, big));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, big);
    ASSERT_TRUE(HeapFree(a, 0, p));
    auto* q = static_cast<unsigned char*>(HeapAlloc(b, HEAP_ZERO_MEMORY, n));
    ASSERT_NE(q, nullptr) << n;
    EXPECT_EQ(HeapSize(b, 0, q), n);
    EXPECT_EQ(std::count(q, q + n, 0), static_cast<std::ptrdiff_t>(n)) << n;
    EXPECT_FALSE(HeapFree(a, 0, q)) << "the block now belongs to the other heap";
    EXPECT_TRUE(HeapFree(b, 0, q));
    EXPECT_FALSE(HeapFree(b, 0, q)) << "double free";
  }
  HeapDestroy(a);
  HeapDestroy(b);
}

TEST(Heap, ReAllocKeepsContentsAndFailsSafely) {
  HANDLE h = HeapCreate(0, 0, 0);
  char* p = static_cast<char*>(HeapAlloc(h, 0, 10));
  std::memcpy(p, "0123456789", 10);
  // Growth from 10 to 5000 keeps the first 10 bytes, and the zero flag applies to the added ones,
  // of which the last is checked.
  p = static_cast<char*>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
  EXPECT_EQ(p[4999], 0);
  p = static_cast<char*>(HeapReAlloc(h, 0, p, 3));
  EXPECT_EQ(std::memcmp(p, "012", 3), 0);
  EXPECT_EQ(HeapSize(h, 0, p), 3u);
  // The result is not stored in p: growing from 3 to 9000 bytes is refused where moving is not
  // allowed, and p still owns the block.
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, p, 9000), nullptr);
  EXPECT_EQ(std::memcmp(p, "012", 3), 0) << "a refused resize leaves the block";
  HeapDestroy(h);
}

TEST(Heap, FreeRefusesForeignAndFreedBlocks) {
  HANDLE a = HeapCreate(0, 0, 0), b = HeapCreate(0, 0, 0);
  void* p = HeapAlloc(a, 0, 40);
  EXPECT_FALSE(HeapFree(b, 0, p)) << "block of another heap";
  EXPECT_EQ(HeapSize(b, 0, p), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapValidate(a, 0, p));
  EXPECT_TRUE(HeapFree(a, 0, p));
  EXPECT_FALSE(HeapFree(a, 0, p)) << "double free";
  EXPECT_FALSE(HeapValidate(a, 0, p));
  // A null block asks for the heap as a whole to be checked, and it must still pass after the
  // refused frees.
  EXPECT_TRUE(HeapValidate(a, 0, nullptr));
  HeapDestroy(a);
  HeapDestroy(b);
}

// A freed block is refused by every call that takes one, without its memory being read: under an
// address sanitizer a read of the freed header would be reported.
TEST(Heap, FreedBlocksOfEverySizeAreRefused) {
  HANDLE h = HeapCreate(0, 0, 0);
  // The sizes run from 40 bytes to 1 MiB so that small and large blocks are held to the same
  // refusals.
  for (SIZE_T n : {SIZE_T{40}, SIZE_T{1025}, SIZE_T{200000}, SIZE_T{1} << 20}) {
    void* p = HeapAlloc(h, 0, n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(platform::HeapOfBlock(p), h) << n;
    ASSERT_TRUE(HeapFree(h, 0, p)) << n;
    EXPECT_FALSE(HeapFree(h, 0, p)) << n << ": double free";
    EXPECT_EQ(HeapSize(h, 0, p), static_cast<SIZE_T>(-1)) << n;
    EXPECT_FALSE(HeapValidate(h, 0, p)) << n;
    EXPECT_EQ(HeapReAlloc(h, 0, p, 10), nullptr) << n;
    EXPECT_EQ(platform::HeapOfBlock(p), 0u) << n;
  }
  void* live = HeapAlloc(h, 0, 5000);
  // Only the address HeapAlloc returned is accepted; 16 bytes further keeps the alignment but is
  // not the start of a block.
  EXPECT_FALSE(HeapFree(h, 0, static_cast<char*>(live) + 16)) << "inside a live block";
  EXPECT_EQ(HeapSize(h, 0, live), 5000u) << "the live block stays";
  EXPECT_TRUE(HeapValidate(h, 0, nullptr));
  HeapDestroy(h);
}

TEST(Heap, DestroyedHeapHandleIsRefused) {
  HANDLE h = HeapCreate(0, 0, 0);
  ASSERT_TRUE(HeapDestroy(h));
  EXPECT_FALSE(HeapDestroy(h));
  EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(GetProcessHeap())) << "the process heap stays";
}

TEST(Heap, MaximumSizeRefusesAndRaisesOnRequest) {
  // The third argument caps the heap at 4096 bytes: the first 3000 fit, but a second 3000 would
  // need 6000. The same request then returns null or throws, depending on the flag.
  HANDLE h = HeapCreate(0, 0, 4096);
  void* p = HeapAlloc(h, 0, 3000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapAlloc(h, 0, 3000), nullptr);
  EXPECT_THROW(HeapAlloc(h, HEAP_GENERATE_EXCEPTIONS, 3000), platform::HeapException);
  HeapDestroy(h);
}

TEST(Heap, WalkListsBusyBlocksInStableOrder) {
#ifdef SOLVARINE_CHECKED_HEAP
  GTEST_SKIP() << "the order follows the slab layout, which the checked heap does not have";
#endif
  HANDLE h = HeapCreate(0, 0, 0);
  std::vector<void*> blocks;
  for (SIZE_T n : {SIZE_T{8}, SIZE_T{8}, SIZE_T{100}, SIZE_T{5000}, SIZE_T{8}, SIZE_T{9000}})
    blocks.push_back(HeapAlloc(h, 0, n));
  // Freed after all six allocations, so no later block can take its slot. Five remain: the two of
  // 8 bytes, then 100, 5000 and 9000.
  HeapFree(h, 0, blocks[1]);
  auto first = busyEntries(h);
  EXPECT_EQ(first, busyEntries(h)) << "the same order every time";
  ASSERT_EQ(first.size(), 5u);
  std::vector<std::pair<void*, DWORD>> expected = {
      {blocks[0], 8}, {blocks[4], 8}, {blocks[2], 100}, {blocks[3], 5000}, {blocks[5], 9000}};
  EXPECT_EQ(first, expected) << "small blocks by size class and address, then large ones as made";
  HeapDestroy(h);
}

TEST(Heap, LockIsReentrantForItsOwnerAndExcludesOthers) {
  HANDLE h = HeapCreate(0, 0, 0);
  ASSERT_TRUE(HeapLock(h));
  // Locks nest by count, so two unlocks are needed before the other thread gets in.
  ASSERT_TRUE(HeapLock(h));
  void* p = HeapAlloc(h, 0, 16);  // the owner may allocate while holding the lock
  EXPECT_NE(p, nullptr);
  bool otherGotIn = false;
  std::thread other([&] {
    HeapFree(h, 0, HeapAlloc(h, 0, 16));
    otherGotIn = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The plain bool is read only while the lock keeps the other thread out, or after join; reading
  // it between the last unlock and join would be a data race.
  EXPECT_FALSE(otherGotIn);
  EXPECT_TRUE(HeapUnlock(h));
  EXPECT_FALSE(otherGotIn) << "still held once";
  EXPECT_TRUE(HeapUnlock(h));
  other.join();
  EXPECT_TRUE(otherGotIn);
  EXPECT_FALSE(HeapUnlock(h)) << "not locked";
  HeapDestroy(h);
}

TEST(Heap, ProcessHeapsListsEveryHeap) {
  HANDLE h = HeapCreate(0, 0, 0);
  HANDLE all[256];
  DWORD n = GetProcessHeaps(256, all);
  // The answer is a count of heaps, and the searches below use it as the end of the array, so it
  // must not exceed the 256 entries.
  ASSERT_LE(n, 256u);
  EXPECT_NE(std::find(all, all + n, GetProcessHeap()), all + n);
  EXPECT_NE(std::find(all, all + n, h), all + n);
  HeapDestroy(h);
  EXPECT_EQ(GetProcessHeaps(256, all), n - 1);
  EXPECT_EQ(HeapCompact(h, 0), 0u) << "a destroyed heap holds nothing";
#ifndef SOLVARINE_CHECKED_HEAP
  // The checked heap hands every freed block straight back, so it never holds free space.
  HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 1000));
  EXPECT_GE(HeapCompact(GetProcessHeap(), 0), 1000u) << "the block just freed is free space";
#endif
}
