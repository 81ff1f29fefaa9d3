/*
 * Fixes the order the vector sorts produce, including where equal values land, in whole vectors
 * and in ranges. Positions are reported from 1, so an index array needs one slot more than there
 * are elements.
 */
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class VectorSortTest : public numtest::NumericTest {};

TEST_F(VectorSortTest, EqualValuesFromTwoRunsComeOutLaterRunFirst) {
  Vector v;
  fill(v, {5, 1, 5});
  ULONG idx[4] = {9, 9, 9, 9};
  // The sort is not stable: of the two 5s, element 3 comes out before element 1. Slot 0 of the
  // index array is overwritten with 0.
  ASSERT_TRUE(v.SortPlusIdx(SortAscending, idx));
  EXPECT_EQ(values(v), (std::vector<float>{1, 5, 5}));
  EXPECT_EQ(idx[0], 0u);
  EXPECT_EQ((std::vector<ULONG>{idx[1], idx[2], idx[3]}), (std::vector<ULONG>{2, 3, 1}));

  fill(v, {7, 7});  // a pair is only swapped when out of order
  ASSERT_TRUE(v.SortPlusIdx(SortDescending, idx));
  EXPECT_EQ((std::vector<ULONG>{idx[1], idx[2]}), (std::vector<ULONG>{1, 2}));
}

TEST_F(VectorSortTest, SortsRangesInEitherOrder) {
  Vector v;
  fill(v, {9, 4, 8, 1, 7, 3, 0});
  // Both ends are included, so the 9 and the 0 outside elements 2 to 6 stay put.
  ASSERT_TRUE(v.Sort(SortAscending, 2, 6));
  EXPECT_EQ(values(v), (std::vector<float>{9, 1, 3, 4, 7, 8, 0}));
  ASSERT_TRUE(v.Sort(SortDescending));
  EXPECT_EQ(values(v), (std::vector<float>{9, 8, 7, 4, 3, 1, 0}));
  ASSERT_TRUE(v.Sort(SortDescending));
  EXPECT_EQ(values(v), (std::vector<float>{9, 8, 7, 4, 3, 1, 0}));
  EXPECT_TRUE(v.Sort(SortAscending, 3, 3));
  EXPECT_FALSE(v.Sort(SortAscending, 4, 3));
  EXPECT_FALSE(v.SortPlusIdx(SortAscending, nullptr));
}

TEST_F(VectorSortTest, SortIdxLeavesTheVectorAsItWas) {
  Vector v;
  fill(v, {3, 1, 2, 5, 4});
  ULONG idx[6];
  // An end of 0 means the last element. Indices count from the start of the range 1, 2, 5, 4, so
  // the 5 is reported as 3, not as 4.
  ASSERT_TRUE(v.SortIdx(SortDescending, idx, 2, 0));
  EXPECT_EQ((std::vector<ULONG>{idx[1], idx[2], idx[3], idx[4]}), (std::vector<ULONG>{3, 4, 2, 1}));
  EXPECT_EQ(values(v), (std::vector<float>{3, 1, 2, 5, 4}));
}

}  // namespace
