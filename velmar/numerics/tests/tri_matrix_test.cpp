/*
 * Checks that the triangle stores only the values left of the diagonal, that resizing replaces its
 * rows, and that copies are independent of their source. Rows and columns are counted from 1
 * throughout.
 */
#include "velmar/numerics/tri_matrix.h"

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

class TriMatrixTest : public numtest::NumericTest {};

TEST_F(TriMatrixTest, RowsHoldTheValuesLeftOfTheDiagonal) {
  STriMatrix none, one(1), four(4);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(one.Size(), 0u);
  EXPECT_EQ(four.Size(), 6u);
  // Four bytes for each of the 6 values plus four for each of the 4 rows.
  EXPECT_EQ(four.SizeOf(), 4u * 6 + 4 * 4);
  EXPECT_EQ(four[1], nullptr);
  EXPECT_EQ(four.GetRows(1), 0u);
  EXPECT_EQ(four.GetRows(4), 3u);
  EXPECT_TRUE(four.Set(4, 3, 7.5f));
  EXPECT_EQ(four.Get(4, 3), 7.5f);
  // Row 3 has two elements, so column 3 is refused quietly; only a row outside the triangle
  // declares an error.
  EXPECT_FALSE(four.Set(3, 3, 1.0f)) << "the diagonal is not stored";
  EXPECT_EQ(testkit::TakeError(), 0u);
  EXPECT_EQ(four[5], nullptr);
  EXPECT_EQ(testkit::TakeError(), kBufferErrIndex);
  EXPECT_EQ(four.GetRowCount(), 4u);
}

TEST_F(TriMatrixTest, ResizeReplacesTheRowsAtAnySize) {
  STriMatrix t(3);
  t.Set(3, 2, 1.0f);
  ASSERT_TRUE(t.Resize(6));
  EXPECT_EQ(t.Size(), 15u);
  EXPECT_EQ(t.GetRows(6), 5u);
  EXPECT_EQ(t.Get(3, 2), 0.0f);
  ASSERT_TRUE(t.Resize(2));
  EXPECT_EQ(t.Size(), 1u);
  EXPECT_EQ(t.GetRows(2), 1u);
}

TEST_F(TriMatrixTest, CopiesAreDeepAndKeepLimitedRows) {
  STriMatrix a(4);
  a.Set(4, 1, 2.0f);
  // Cuts row 4 from 3 elements to 2. The copy must keep that limit, while row 3 still has its own
  // 2.
  a[4]->LimitSize(2);
  STriMatrix b(a);
  a.Set(4, 1, 9.0f);
  EXPECT_EQ(b.Get(4, 1), 2.0f);
  EXPECT_EQ(b.GetRows(4), 2u);
  EXPECT_EQ(b.GetRows(3), 2u);

  STriMatrix c(2);
  c = b;
  EXPECT_EQ(c.Size(), 6u);
  EXPECT_EQ(c.Get(4, 1), 2.0f);
  c = STriMatrix();
  EXPECT_FALSE(c.isValid());
  EXPECT_EQ(c.Size(), 0u);
  c.Copy(c);
}

}  // namespace
