/*
 * Exercises the heap manager through its public calls and checks the results against the shared
 * table and the sizes of the underlying blocks. The tests run in one process and share that table
 * and the active heap, so each one destroys the heaps it makes and puts the active heap back if it
 * changed it. Two further copies of the manager, reached through the heapcopy functions, show
 * which state is common to the process and which belongs to a module.
 */
#include "velmar/memory/heap_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kernel/heap.h"
#include "velmar/memory/mv_object.h"

// Entry points of two modules that each contain their own manager; the prefixes a and b keep their
// otherwise identical exports apart.
extern "C" void* heapcopy_a_alloc(ULONG);
extern "C" void* heapcopy_a_realloc(void*, ULONG);
extern "C" int heapcopy_a_free(void*);
extern "C" HANDLE heapcopy_a_active();
extern "C" ULONG* heapcopy_a_table();
extern "C" void* heapcopy_b_realloc(void*, ULONG);
extern "C" int heapcopy_b_free(void*);
extern "C" HANDLE heapcopy_b_active();
extern "C" ULONG* heapcopy_b_table();

namespace {

ULONG* table() { return i_heap_table(); }

// Bytes of the underlying heap block behind an allocation (reserved size plus header).
SIZE_T underlyingSize(const void* block) {
  // HeapSize needs the address HeapAlloc returned, which lies 8 bytes in front of the caller's
  // block.
  return HeapSize(i_block_heap(block), 0, static_cast<const char*>(block) - kBlockHeaderBytes);
}

}  // namespace

// Nothing is set up here: the heap must already be active from the constructor that runs when the
// module loads.
TEST(HeapManager, StartUpMakesGeneralHeapActive) {
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(table()[0], kHeapTableMarker);
  EXPECT_NE(table()[kHeapGeneral], 0u);
  EXPECT_EQ(i_get_active_heap(), table()[kHeapGeneral]);
}

// The sizes sit on both sides of each limit. A request of 125 reserves 252 and so takes 260 bytes
// underneath, while 253 is past the last class and takes exactly 261 from the active heap.
TEST(HeapManager, RequestSizesLandInTheirClass) {
  struct Case {
    ULONG size;
    ULONG word;  // 0: the active heap
    ULONG reserved;
  } cases[] = {{0, 5, 28},   {28, 5, 28},   {29, 6, 60},   {60, 6, 60},   {61, 7, 124},
               {124, 7, 124}, {125, 8, 252}, {252, 8, 252}, {253, 0, 253}, {5000, 0, 5000}};
  for (const Case& c : cases) {
    void* p = i_malloc(c.size, 0);
    ASSERT_NE(p, nullptr) << c.size;
    HANDLE expected = c.word ? table()[c.word] : i_get_active_heap();
    EXPECT_EQ(i_block_heap(p), expected) << c.size;
    EXPECT_EQ(underlyingSize(p), c.reserved + kBlockHeaderBytes) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_TRUE(i_free(p));
  }
}

TEST(HeapManager, ExplicitHeapAndZeroFill) {
  HANDLE h = i_create_heap(kHeapAnonymous, true);
  auto* p = static_cast<unsigned char*>(i_malloc0(40, h));
  EXPECT_EQ(i_block_heap(p), h);
  // With no heap named, the same 40 bytes would have been rounded up to 60.
  EXPECT_EQ(underlyingSize(p), 40 + kBlockHeaderBytes) << "an explicit heap reserves the exact size";
  for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_TRUE(i_free0(p));
  EXPECT_TRUE(i_destroy_heap(h));
}

TEST(HeapManager, ReallocFollowsTheSizeClass) {
  auto* p = static_cast<unsigned char*>(i_malloc(20, 0));
  // Writing 28 bytes into a 20-byte request stays in bounds because the smallest class reserves
  // 28.
  for (int i = 0; i < 28; ++i) p[i] = static_cast<unsigned char>(i + 1);
  auto* q = static_cast<unsigned char*>(i_realloc(p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(i_block_heap(q), table()[7]);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(q[i], i + 1) << "the old reserved 28 bytes are kept";
  for (int i = 28; i < 100; ++i) EXPECT_EQ(q[i], 0) << "the rest is zero";
  i_free(q);

  auto* r = static_cast<unsigned char*>(i_malloc(200, 0));
  for (int i = 0; i < 200; ++i) r[i] = static_cast<unsigned char>(i);
  // Shrinking moves the block as well: 200 bytes sat in the 252 class, 10 belong in the 28 class,
  // and only the 10 that fit are copied.
  auto* s = static_cast<unsigned char*>(i_realloc(r, 10));
  EXPECT_EQ(i_block_heap(s), table()[5]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s[i], i);
  i_free(s);

  auto* big = static_cast<unsigned char*>(i_malloc(1000, 0));
  std::memset(big, 7, 1000);
  // Neither size belongs to a class, so the block is resized within the active heap and keeps its
  // contents.
  auto* bigger = static_cast<unsigned char*>(i_realloc(big, 100000));
  EXPECT_EQ(i_block_heap(bigger), i_get_active_heap());
  EXPECT_EQ(bigger[999], 7);
  i_free(bigger);
}

TEST(HeapManager, NullBlocksAreIgnored) {
  EXPECT_EQ(i_free(nullptr), 0);
  EXPECT_EQ(i_free0(nullptr), 0);
  EXPECT_EQ(_MvhlFree(nullptr), 0);
}

// The manager's header in front of a freed block is not read: it went with the block.
TEST(HeapManager, FreedBlocksAreRefused) {
  for (ULONG n : {ULONG{20}, ULONG{5000}, ULONG{200000}, ULONG{1} << 20}) {
    void* p = i_malloc(n, 0);
    ASSERT_NE(p, nullptr) << n;
    ASSERT_TRUE(i_free(p)) << n;
    // Only the address is used from here on. Each call asks the heap about the block first and
    // gives up before touching the header.
    EXPECT_EQ(i_block_heap(p), 0u) << n;
    EXPECT_FALSE(i_free(p)) << n;
    EXPECT_FALSE(i_free0(p)) << n;
    EXPECT_EQ(i_realloc(p, 10), nullptr) << n;
  }
}

// The first page has 1021 - 256 = 765 anonymous slots, so the 766th heap forces a second page. The
// exact positions hold only if no anonymous heap is left over from another test.
TEST(HeapManager, AnonymousHeapsChainTablePages) {
  std::vector<HANDLE> heaps;
  for (int i = 0; i < 766; ++i) heaps.push_back(i_create_heap(kHeapAnonymous, true));
  ULONG* first = table();
  for (ULONG w = kHeapFirstAnonymous; w < kHeapNextPageWord; ++w) ASSERT_NE(first[w], 0u);
  ASSERT_NE(first[kHeapNextPageWord], 0u);
  // The chain word holds an id; the page it names has the 766th heap in word 0.
  PROCESS_HEAP_ENTRY e{};
  bool found = false;
  // Looks for the second page by its size and by word 0, where the first page has the marker
  // instead of a heap.
  while (HeapWalk(GetProcessHeap(), &e))
    if ((e.wFlags & PROCESS_HEAP_ENTRY_BUSY) && e.cbData == kHeapTableBytes &&
        static_cast<ULONG*>(e.lpData)[0] == heaps.back())
      found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(heaps[764], first[kHeapNextPageWord - 1]);
  for (HANDLE h : heaps) ASSERT_TRUE(i_destroy_heap(h));
  EXPECT_EQ(first[kHeapFirstAnonymous], 0u);
  // A freed slot of the first page is used again first.
  HANDLE again = i_create_heap(kHeapAnonymous, true);
  EXPECT_EQ(first[kHeapFirstAnonymous], again);
  i_destroy_heap(again);
}

TEST(HeapManager, DestroyingTheActiveHeapRestoresTheProcessHeap) {
  HANDLE general = i_get_active_heap();
  HANDLE h = i_create_heap(kHeapAnonymous, true);
  ASSERT_TRUE(i_set_active(h));
  // At 300 bytes the request is beyond the size classes and follows the active heap. The block is
  // not freed because destroying the heap takes it along.
  EXPECT_EQ(i_block_heap(i_malloc(300, 0)), h);
  ASSERT_TRUE(i_destroy_heap(h));
  EXPECT_EQ(i_get_active_heap(), GetProcessHeap());
  EXPECT_FALSE(i_destroy_heap(GetProcessHeap()));
  EXPECT_FALSE(i_destroy_heap(h)) << "no longer in the table";
  EXPECT_FALSE(i_set_active(h));
  // Puts the general heap back for the tests that follow, as the destroy fell back to the process
  // heap.
  EXPECT_TRUE(i_set_active(general));
}

TEST(HeapManager, NumberedHeapsAndTheDataStoreWord) {
  HANDLE h9 = i_create_heap(9, true);
  EXPECT_EQ(table()[9], h9);
  EXPECT_EQ(i_create_heap(9, true), h9) << "created once";
  int store = 0;
  i_SvInterfaceSet(&store);
  ULONG word = table()[kHeapDataStoreWord];
  // Neither 255 nor 300 is a valid heap number, so no heap is made and no table word is written.
  EXPECT_EQ(i_create_heap(255, true), GetProcessHeap());
  EXPECT_EQ(i_create_heap(300, true), GetProcessHeap());
  EXPECT_EQ(i_create_heap(0, true), GetProcessHeap());
  EXPECT_EQ(table()[kHeapDataStoreWord], word) << "word 255 is left alone";
  EXPECT_EQ(i_SvInterface(), &store);
  // Clears the word before store goes out of scope, or the table would go on naming a dead local.
  i_SvInterfaceSet(nullptr);
  EXPECT_EQ(i_SvInterface(), nullptr);
  ASSERT_TRUE(i_destroy_heap(h9));
  HANDLE again = i_create_heap(9, true);
  EXPECT_NE(again, h9) << "a destroyed numbered heap is made afresh";
  i_destroy_heap(again);
}

TEST(HeapManager, BlocksCrossModules) {
  // Each copy of the manager finds the one table and keeps its own active heap (heap 2).
  ASSERT_EQ(heapcopy_a_table(), table());
  ASSERT_EQ(heapcopy_b_table(), table());
  EXPECT_EQ(heapcopy_a_active(), table()[kHeapGeneralSecond]);
  EXPECT_EQ(heapcopy_b_active(), table()[kHeapGeneralSecond]);
  EXPECT_EQ(i_get_active_heap(), table()[kHeapGeneral]);

  void* mine = i_malloc(500, 0);
  std::memset(mine, 3, 500);
  // The copy reads the heap from the block's header, so its own active heap plays no part in the
  // resize.
  void* grown = heapcopy_a_realloc(mine, 4000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(i_block_heap(grown), table()[kHeapGeneral]) << "resized in the heap it came from";
  EXPECT_EQ(static_cast<unsigned char*>(grown)[499], 3);
  EXPECT_TRUE(heapcopy_b_free(grown));

  void* theirs = heapcopy_a_alloc(700);
  EXPECT_EQ(i_block_heap(theirs), table()[kHeapGeneralSecond]);
  // 20 bytes would fit a size class, but only blocks already in a class heap change heaps when
  // resized.
  void* small = heapcopy_b_realloc(theirs, 20);
  EXPECT_EQ(i_block_heap(small), table()[kHeapGeneralSecond]) << "a general-heap block stays put";
  EXPECT_TRUE(i_free(small));
  void* tiny = heapcopy_a_alloc(10);
  EXPECT_EQ(i_block_heap(tiny), table()[5]) << "size classes are shared too";
  EXPECT_TRUE(i_free(tiny));
}

TEST(HeapManager, AllocationWatchCountsDown) {
  void* p = i_malloc(300, 0);
  i_free(p);
  // The watched size counts the header, so 300 bytes match as 308 while 301 bytes give 309 and
  // leave the count at 2.
  i_stoponblock(3, nullptr, 300 + kBlockHeaderBytes);
  EXPECT_EQ(i_watch_count(), 3u);
  i_free(i_malloc(300, 0));
  i_free(i_malloc(301, 0));
  EXPECT_EQ(i_watch_count(), 2u);
#ifdef SOLVARINE_CHECKED_HEAP
  GTEST_SKIP() << "the rest relies on a freed slab slot being handed out again";
#endif
  // Watching a block counts the allocations that hand that very block out again.
  void* watched = i_malloc(300, 0);
  i_free(watched);
  // A watched block makes the size argument irrelevant; three allocations at this address take the
  // count from 3 to 0.
  i_stoponblock(3, watched, 0);
  for (int i = 0; i < 3; ++i) i_free(i_malloc(300, 0));
  EXPECT_EQ(i_watch_count(), 0u) << "a freed block comes back first from its class";
  // Both outputs start out nonzero so that the checks prove they were overwritten.
  void* storedBlock = &p;
  ULONG storedSize = 1;
  i_stoponblock(0, p, 5, &storedBlock, &storedSize);
  EXPECT_EQ(storedBlock, nullptr);
  EXPECT_EQ(storedSize, 0u);
}

namespace {
struct Probe : MvObject {
  double values[3];
};
}  // namespace

// Without it a new-expression would run the constructor on the null of a failed allocation.
static_assert(noexcept(Probe::operator new(1)) && noexcept(Probe::operator new[](1)), "a failed allocation yields null");

TEST(HeapManager, MvObjectMemoryComesFromTheManager) {
  Probe* p = new Probe;
  EXPECT_EQ(i_block_heap(p), table()[5]) << "24 bytes: the first size class";
  delete p;
  // 20 x 24 = 480 bytes, past the 252 limit, so the array comes from the active heap.
  Probe* arr = new Probe[20];
  EXPECT_EQ(i_block_heap(arr), i_get_active_heap());
  delete[] arr;
}
