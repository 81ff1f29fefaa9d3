/*
 * Checks movable global blocks and reserved address ranges through their whole life, from
 * allocation to a refused second release. Handles and data pointers are mapped both ways, and only
 * the start of a live block leads back to its handle.
 */
#include "platform/kernel/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/virtual_memory.h"

TEST(GlobalMemory, LockUnlockFreeAndHandleFromData) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(h, 0u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalLock(h), p);
  // Two locks are held here. The first unlock leaves one and answers true; the second reaches zero
  // and answers false, the same answer as unlocking a block that is not locked.
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h)) << "not locked";
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalFree(h), h) << "a freed handle is refused";
  EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(GlobalMemory, FreedDataIsNoLongerAHandle) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T{1} << 20);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalHandle(static_cast<char*>(p) + 16), 0u) << "inside a block";
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalHandle(p), 0u);
}

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const SIZE_T page = info.dwPageSize;
  ASSERT_GT(page, 0u);
  auto* range = static_cast<char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(range, nullptr);
  ASSERT_EQ(VirtualAlloc(range + page, page, MEM_COMMIT, PAGE_READWRITE), range + page);
  // Fills the page with a non-zero value so that the zero read after decommit and recommit proves
  // the old contents were dropped.
  std::memset(range + page, 7, page);
  EXPECT_TRUE(VirtualFree(range + page, page, MEM_DECOMMIT));
  ASSERT_NE(VirtualAlloc(range + page, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(range[page], 0) << "decommitted pages come back as zero";
  // The range covers pages 0 to 2, so this address is the first byte past it.
  EXPECT_EQ(VirtualAlloc(range + 3 * page, page, MEM_COMMIT, PAGE_READWRITE), nullptr) << "outside the range";
  EXPECT_FALSE(VirtualFree(range + page, 0, MEM_RELEASE)) << "only the start releases";
  EXPECT_TRUE(VirtualFree(range, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(range, 0, MEM_RELEASE));
}
