/*
 * Checks a two-dimensional bit array addressed by column and row, whose column blocks are taken
 * when a bit is first set and go to a free list when the last bit is cleared. walk turns repeated
 * Next calls into a list of cells, so order and resize results compare as plain vectors. All
 * stands for a whole dimension in a range, and for the position outside the array where a walk
 * starts and ends.
 */
#include "velmar/containers/bit_array2.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr ULONG All = kBitArrayAll;

// Calls Next once more than there are set bits, so the extra call must land back on {All, All} and
// still return true. The fixed count also ends the loop if Next never comes round.
std::vector<std::pair<ULONG, ULONG>> walk(BitArray2& a) {
  std::vector<std::pair<ULONG, ULONG>> cells;
  ULONG c = All, r = All;
  for (ULONG n = a.Test(All, All, All, All) + 1; n > 0; --n) {
    EXPECT_TRUE(a.Next(c, r));
    cells.emplace_back(c, r);
  }
  return cells;
}

TEST(BitArray2, NextWalksColumnMajorAndEndsBeforeTheStart) {
  BitArray2 a(3, 40);
  EXPECT_TRUE(a.Set(2, 0, All, All));
  EXPECT_TRUE(a.Set(0, 33, All, All));
  EXPECT_EQ(walk(a), (std::vector<std::pair<ULONG, ULONG>>{{0, 33}, {2, 0}, {All, All}}));
  // Valid columns are 0 to 2 and valid rows 0 to 39, so both starts lie just outside.
  ULONG c = 3, r = 0;
  EXPECT_FALSE(a.Next(c, r));
  EXPECT_EQ(c, 3u);
  c = 0, r = 40;
  EXPECT_FALSE(a.Next(c, r));
}

TEST(BitArray2, RangesNameAllOrOneAndAreRefusedOutside) {
  struct Case {
    ULONG c1, r1, c2, r2;
    bool ok;
    ULONG total;  // set bits after Set of the range
  } cases[] = {
      {1, 5, All, All, true, 1},      {All, 0, All, All, true, 3},  {0, All, All, All, true, 40},
      {2, 39, 0, 0, true, 120},       {0, 0, 5, 0, false, 0},       {0, 40, All, All, false, 0},
      {3, 0, All, All, false, 0},     {All, All, All, All, true, 120},
  };
  // Test over the range equals the whole-array total because a starts empty. {2, 39, 0, 0} names
  // its corners in reverse and still covers 3 * 40 = 120 bits.
  for (const Case& c : cases) {
    BitArray2 a(3, 40);
    EXPECT_EQ(a.Set(c.c1, c.r1, c.c2, c.r2), c.ok) << c.c1 << "," << c.r1 << "," << c.c2 << "," << c.r2;
    EXPECT_EQ(a.Test(All, All, All, All), c.total) << c.c1 << "," << c.r1 << "," << c.c2 << "," << c.r2;
    EXPECT_EQ(a.Test(c.c1, c.r1, c.c2, c.r2), c.total);
  }
}

TEST(BitArray2, ClearedColumnsGiveTheirBlocksToTheFreeList) {
  BitArray2 a(3, 40);
  a.Set(1, 5, All, All);
  EXPECT_EQ(a.Test(1, 5, All, All), 1u);
  EXPECT_EQ(a.Test(1, 0, All, All), 0u);
  const ULONG* block = a.ColumnBlock(1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(a.ColumnBlock(0), nullptr);
  EXPECT_TRUE(a.Clear(1, 5, All, All));
  EXPECT_EQ(a.ColumnBlock(1), nullptr);
  EXPECT_EQ(a.FreeList(), block);
  a.Set(2, 3, 2, 38);  // takes the freed block back, zeroed
  EXPECT_EQ(a.ColumnBlock(2), block);
  EXPECT_EQ(a.FreeList(), nullptr);
  EXPECT_EQ(a.Test(All, All, All, All), 36u);
  EXPECT_TRUE(a.Clear(2, 4, 2, 37));  // bits remain: the block stays
  EXPECT_EQ(a.Test(2, All, All, All), 2u);
  EXPECT_TRUE(a.Clear(All, 0, All, 39));
  EXPECT_EQ(a.ColumnBlock(2), nullptr);
  EXPECT_FALSE(a.Clear(0, 0, 0, 40));
}

TEST(BitArray2, RunsCrossWordBoundaries) {
  BitArray2 a(1, 100);
  // Rows 30 to 70 are 41 bits spread over three 32-bit words. Clearing 31 to 64 takes 34 of them
  // and leaves row 30 and rows 65 to 70, 7 in all.
  a.Set(0, 30, 0, 70);
  EXPECT_EQ(a.Test(0, 0, 0, 99), 41u);
  EXPECT_EQ(a.Test(0, 31, 0, 32), 2u);
  a.Clear(0, 31, 0, 64);
  EXPECT_EQ(a.Test(0, 0, 0, 99), 7u);
  EXPECT_EQ(a.Test(0, 30, All, All), 1u);
  EXPECT_EQ(a.Test(0, 65, 0, 70), 6u);
}

TEST(BitArray2, ResizeKeepsWhatFitsAndShowsNewCellsClear) {
  BitArray2 a(3, 40);
  a.Set(0, 33, All, All);
  a.Set(1, 2, All, All);
  a.Set(2, 0, All, All);
  EXPECT_TRUE(a.Resize(2, 70, true));  // column 2 goes; the blocks grow to three words
  EXPECT_EQ(walk(a), (std::vector<std::pair<ULONG, ULONG>>{{0, 33}, {1, 2}, {All, All}}));
  EXPECT_TRUE(a.Resize(2, 20, true));  // row 33 no longer fits: column 0 becomes clear
  EXPECT_EQ(a.ColumnBlock(0), nullptr);
  EXPECT_TRUE(a.Resize(2, 30, true));  // same word count: the block moves, rows 20-29 stay clear
  EXPECT_EQ(a.Test(All, All, All, All), 1u);
  EXPECT_EQ(a.Test(1, 2, All, All), 1u);
  EXPECT_TRUE(a.Resize(4, 30, false));
  EXPECT_EQ(a.Test(All, All, All, All), 0u);
  EXPECT_EQ(a.Columns(), 4u);
  EXPECT_TRUE(a.Resize(0, 0, false));
  EXPECT_EQ(a.Test(All, All, All, All), 0u);
  // With no cells left, even a range of All is refused.
  EXPECT_FALSE(a.Set(All, All, All, All));
}

TEST(BitArray2, WordHelpersActOnInclusiveRuns) {
  ULONG w = 0;
  BitArray2::SetBits(w, 4, 7);
  EXPECT_EQ(w, 0xF0u);
  BitArray2::SetBits(w, 0, 31);
  BitArray2::ClearBits(w, 1, 30);
  EXPECT_EQ(w, 0x80000001u);
  EXPECT_EQ(BitArray2::TestBits(w, 0, 31), 2u);
  EXPECT_EQ(BitArray2::TestBits(w, 1, 30), 0u);
}

}  // namespace
