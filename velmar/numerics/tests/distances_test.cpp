/*
 * Checks the triangular distance table: filling it from the rows of a matrix or from a square
 * matrix, and searching it for the smallest entry. Pairs are addressed from 1 with the larger
 * index first.
 */
#include "velmar/numerics/distances.h"

#include <cmath>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;

namespace {

class DistancesTest : public numtest::NumericTest {};

TEST_F(DistancesTest, DistanceTableHoldsEveryPairOfRows) {
  Matrix m;
  fill(m, {{0, 3, 0}, {0, 4, 1}});  // rows (0,0), (3,4), (0,1)
  TriMatrix t;
  ASSERT_TRUE(t.Distance(m));
  EXPECT_EQ(t.Size(), 3u);
  EXPECT_FLOAT_EQ(t.Get(2, 1), 5.0f);
  EXPECT_FLOAT_EQ(t.Get(3, 1), 1.0f);
  // Rows (0,1) and (3,4) differ by 3 in both columns: 9 + 9 = 18.
  EXPECT_FLOAT_EQ(t.Get(3, 2), std::sqrt(18.0f));
  EXPECT_DOUBLE_EQ(RowDistance(m, 1, 2), 5.0);
}

TEST_F(DistancesTest, TriangleFromASquareTakesColumnIRowJ) {
  Matrix m;
  fill(m, {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}});  // m(c, r) = 10c + r
  TriMatrix t;
  ASSERT_TRUE(t.MakeTriFromSquare(m));
  EXPECT_EQ(t.Get(2, 1), 21.0f);
  EXPECT_EQ(t.Get(3, 1), 31.0f);
  EXPECT_EQ(t.Get(3, 2), 32.0f);
}

TEST_F(DistancesTest, MinDistanceReportsTheLastOfEqualSmallestAndNeverANegative) {
  TriMatrix t;
  ASSERT_TRUE(t.Resize(3));
  t.Set(2, 1, 2.0f);
  t.Set(3, 1, 1.0f);
  t.Set(3, 2, 1.0f);
  ULONG i = 0, j = 0;
  EXPECT_EQ(t.MinDistance(i, j), 1.0f);
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(j, 2u);

  // Now -4 is the smallest entry but is passed over, leaving 2 at (2, 1) ahead of 3.
  t.Set(3, 1, -4.0f);
  t.Set(3, 2, 3.0f);
  EXPECT_EQ(t.MinDistance(i, j), 2.0f);
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(j, 1u);

  for (auto [r, c] : {std::pair<ULONG, ULONG>{2, 1}, {3, 1}, {3, 2}}) t.Set(r, c, -1.0f);
  // The 7s show that a search without a candidate leaves both indices untouched.
  i = j = 7;
  EXPECT_EQ(t.MinDistance(i, j), 1e38f);
  EXPECT_EQ(i, 7u);
  EXPECT_EQ(j, 7u);
}

}  // namespace
