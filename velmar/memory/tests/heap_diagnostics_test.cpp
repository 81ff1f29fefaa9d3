/*
 * Checks the text dumps, the comparison of two dumps, the validity checks and the scan for foreign
 * blocks against heaps whose contents the tests control. Each test makes an anonymous heap, puts
 * known blocks in it and destroys it at the end, and the dump files go to a scratch folder.
 * Expected addresses and sizes are those of the underlying blocks, 8 bytes lower and larger than
 * what i_malloc was asked for.
 */
#include "velmar/memory/heap_diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/heap.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/memory/heap_manager.h"

namespace {

class HeapDiagnostics : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_ + "/" + name; }
  testkit::ScratchFolder scratch_{"heapdiag"};
  // Has to follow scratch_, since members are initialized in declaration order and this one reads
  // the folder's path.
  const std::string dir_ = scratch_.Path().string();
};

TEST_F(HeapDiagnostics, DumpOfAKnownHeap) {
#ifdef SOLVARINE_CHECKED_HEAP
  GTEST_SKIP() << "the dump lists free slab slots, which the checked heap does not keep";
#endif
  HANDLE h = i_create_heap(kHeapAnonymous, true);
  void* a = i_malloc(100, h);
  void* b = i_malloc(40, h);
  i_free(b);
  LONG entries = i_heapdump(nullptr, h);
  EXPECT_GE(entries, 2) << "a null path counts without writing";
  ASSERT_EQ(i_heapdump(path("one.txt").c_str(), h), entries);

  std::string dump = testkit::ReadWhole(path("one.txt"));
  char head[96], busy[96], summary[96];
  std::snprintf(head, sizeof head, "Heap: %08X\r\n Begin dump:\r\n   Block\tStatus\tAddress\t\tSize\r\n", h);
  std::snprintf(busy, sizeof busy, "\tA\t%08llX\t108\r\n",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a) - kBlockHeaderBytes));
  std::snprintf(summary, sizeof summary, " End dump.\r\n Allocated Blocks = 1   Free Blocks = %d\r\n", entries - 1);
  EXPECT_EQ(dump.rfind(head, 0), 0u) << dump;
  EXPECT_NE(dump.find(busy), std::string::npos) << "the one busy block, with its header bytes";
  EXPECT_EQ(dump.substr(dump.size() - std::strlen(summary)), summary);
  // The five extra lines are the three of the head and the two of the summary.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), entries + 5) << "one line per entry";
  i_free(a);
  i_destroy_heap(h);
}

TEST_F(HeapDiagnostics, CompareListsOnlyTheBlocksThatChanged) {
  HANDLE h = i_create_heap(kHeapAnonymous, true);
  void* keep = i_malloc(500, h);
  i_heapsdump(path("before.txt").c_str());
  i_heapsdump(path("same.txt").c_str());
  ASSERT_TRUE(i_compare_dumps(path("before.txt").c_str(), path("same.txt").c_str(), path("none.txt").c_str()));
  std::string none = testkit::ReadWhole(path("none.txt"));
  // The first "<-" in the output must be the one that opens "<- ->"; a block line marked "<-"
  // ahead of it would make the two positions differ.
  EXPECT_EQ(none.find("<-"), none.find("<- ->")) << "no block line in an unchanged comparison";
  EXPECT_EQ(none.find("\t->\r\n"), std::string::npos);

  void* added = i_malloc(3000, h);
  i_heapsdump(path("after.txt").c_str());
  ASSERT_TRUE(i_compare_dumps(path("before.txt").c_str(), path("after.txt").c_str(), path("diff.txt").c_str()));
  std::string diff = testkit::ReadWhole(path("diff.txt"));
  char addr[32];
  std::snprintf(addr, sizeof addr, "%8llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(added) - kBlockHeaderBytes));
  // 3000 requested bytes show as 3008, and the arrow at the end of the line marks a block found
  // only in the second dump.
  EXPECT_NE(diff.find(std::string(addr) + "\t3008\t\t\t\t->\r\n"), std::string::npos) << diff;
  EXPECT_EQ(diff.rfind("Differences between \"", 0), 0u);
  EXPECT_FALSE(i_compare_dumps(path("missing.txt").c_str(), path("after.txt").c_str(), path("x.txt").c_str()));
  i_free(keep);
  i_free(added);
  i_destroy_heap(h);
}

TEST_F(HeapDiagnostics, ChecksAndScan) {
  void* p = i_malloc(20, 0);
  EXPECT_TRUE(i_verify_heap(p));
  EXPECT_FALSE(i_verify_heap(nullptr));
  EXPECT_TRUE(i_heapsok());
  EXPECT_TRUE(i_heapok(0));
  EXPECT_EQ(i_heapscan(), 0u) << "only blocks of the heap manager";

  HANDLE h = i_create_heap(kHeapAnonymous, true);
  // Left allocated on purpose: it shows that a block with a proper header is passed over, and it
  // goes with the heap.
  i_malloc(50, h);
  // Zero fill makes the first word 0, so leftover bytes cannot pass for the heap's handle. The
  // block is given back with HeapFree because i_free would step 8 bytes in front of it.
  void* raw = HeapAlloc(h, HEAP_ZERO_MEMORY, 64);  // no heap word in front
  EXPECT_EQ(i_heapscan(), h);
  HeapFree(h, 0, raw);
  i_free(p);
  i_destroy_heap(h);
}

}  // namespace
