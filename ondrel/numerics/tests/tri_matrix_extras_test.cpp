/*
 * Fills a triangular table with row-to-row distances and checks each entry against a direct sum of
 * squares, both through Get and through the raw row pointers.
 */
#include "velmar/numerics/tri_matrix.h"

#include <cmath>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

TEST(TriMatrix, FastDistanceAndRowAddressesGiveThePlainDistances) {
  Matrix x;
  numtest::fill(x, {{1, 4, 2, 8, 5, 7}, {3, 1, 4, 1, 5, 9}, {2, 7, 1, 8, 2, 8}});
  TriMatrix tri;
  ASSERT_TRUE(tri.FastDistance(x));
  float** table = nullptr;
  ULONG last = 0;
  ASSERT_TRUE(tri.GetDataAddress(&table, &last));
  EXPECT_EQ(last, 5u);
  // Row 1 has no earlier row to be measured against, hence no elements to point to.
  EXPECT_EQ(table[0], nullptr);
  for (ULONG i = 2; i <= 6; ++i)
    for (ULONG j = 1; j < i; ++j) {
      double ss = 0;
      for (ULONG c = 1; c <= 3; ++c) ss += (x.Get(c, i) - x.Get(c, j)) * (x.Get(c, i) - x.Get(c, j));
      // For rows 2 and 1 the differences are 3, -2 and 5, giving the square root of 38, about
      // 6.16.
      EXPECT_NEAR(tri.Get(i, j), std::sqrt(ss), 1e-5) << i << "," << j;
      EXPECT_EQ(table[i - 1][j - 1], tri.Get(i, j));
    }
  TriMatrix::KillDataAddress(table);
  EXPECT_FALSE(tri.GetDataAddress(nullptr, &last));
}

}  // namespace
}  // namespace ondrel
