/*
 * Checks the scaling of matrix columns by mean, standard deviation, range and length, and the
 * inverse steps that restore the data. The forward calls can write the values they used into
 * vectors, which the inverse calls then read. Columns without spread get special attention, since
 * their divisor is zero.
 */
#include <cmath>
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;
using numtest::values;

namespace {

class MatrixScalingTest : public numtest::NumericTest {};

bool anyNaN(Matrix& m) {
  for (ULONG c = 1; c <= m.GetCols(); ++c)
    for (ULONG r = 1; r <= m.GetRows(); ++r)
      if (std::isnan(m.Get(c, r))) return true;
  return false;
}

// Centring turns a constant column into exact zeros with a deviation of 0. Dividing would then
// give 0/0, a NaN, so such a column has to stay as it is.
TEST_F(MatrixScalingTest, AutoscalingAConstantColumnLeavesNoNaN) {
  Matrix m(3, 100);
  m.FillCol(1, 0.1f);
  m.FillCol(3, 123.456f);
  for (ULONG r = 1; r <= 100; ++r) m.Set(2, r, static_cast<float>(r % 7));
  Vector means, sd;
  ASSERT_TRUE(m.ColMeanCenter(&means));
  ASSERT_TRUE(m.ColVarNorm(&sd));
  EXPECT_EQ(sd.Get(1), 0.0f);
  EXPECT_EQ(sd.Get(3), 0.0f);
  EXPECT_FALSE(anyNaN(m));
  EXPECT_EQ(column(m, 1), std::vector<float>(100, 0.0f));
  EXPECT_NEAR(Vector(&m, 2).Mean(), 0.0, 1e-6);
  EXPECT_NEAR(Vector(&m, 2).Variance(), 1.0, 1e-5);

  // The inverse steps run in the opposite order: multiply by the deviation first, then add the
  // mean. The constant columns get their exact value back from the mean alone.
  ASSERT_TRUE(m.InvColVarNorm(&sd));
  ASSERT_TRUE(m.InvColMeanCenter(&means));
  EXPECT_EQ(m.Get(1, 5), 0.1f);
  EXPECT_EQ(m.Get(3, 5), 123.456f);
  EXPECT_NEAR(m.Get(2, 5), 5.0f, 1e-5);
}

TEST_F(MatrixScalingTest, MeanCentringTakesOrComputesTheMeans) {
  Matrix m;
  fill(m, {{1, 3}, {10, 20}});
  Vector means;
  fill(means, {9});
  ASSERT_TRUE(m.ColMeanCenter(&means));  // the wrong size: computed and written back
  EXPECT_EQ(values(means), (std::vector<float>{2, 15}));
  EXPECT_EQ(column(m, 2), (std::vector<float>{-5, 5}));
  fill(means, {1, 1});
  ASSERT_TRUE(m.ColMeanCenter(&means));  // the right size: subtracted as given
  EXPECT_EQ(column(m, 1), (std::vector<float>{-2, 0}));
  Matrix src;
  fill(src, {{4, 6}});
  // The mean subtracted is that of m's own column, -1, turning (-2, 0) into (-1, 1). The mean of
  // src, 5, plays no part with one column against two.
  ASSERT_TRUE(m.ColMeanCenter(nullptr, &src));
  EXPECT_EQ(column(m, 1), (std::vector<float>{-1, 1}));
}

TEST_F(MatrixScalingTest, RangeScalingStopsAtAConstantColumnAfterScalingTheOnesBefore) {
  Matrix m;
  fill(m, {{2, 4, 6}, {5, 5, 5}, {0, 1, 2}});
  Vector offset, factor;
  std::string source;
  // Column 1 becomes (x - 2) / 4. Column 2 has range 0 and ends the work, so column 3 is not
  // scaled, yet offset and factor are filled for all three. A caller that gets false therefore
  // holds a partly scaled matrix.
  EXPECT_FALSE(m.ColRngScale(&offset, &factor));
  EXPECT_EQ(testkit::TakeError(&source), 10179u);
  EXPECT_EQ(source, "Matrix::ColRngScale (Vector * pOffset, Vector * pFactor)");
  EXPECT_EQ(column(m, 1), (std::vector<float>{0, 0.5f, 1}));
  EXPECT_EQ(column(m, 2), (std::vector<float>{5, 5, 5}));
  EXPECT_EQ(column(m, 3), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(values(offset), (std::vector<float>{2, 5, 0}));
  EXPECT_EQ(values(factor), (std::vector<float>{4, 0, 2}));

  fill(m, {{2, 4, 6}, {0, 1, 2}});
  ASSERT_TRUE(m.ColRngScale(nullptr, nullptr));
  EXPECT_EQ(column(m, 2), (std::vector<float>{0, 0.5f, 1}));
  fill(offset, {2, 0});
  fill(factor, {4, 2});
  ASSERT_TRUE(m.InvColRngScale(&offset, &factor));
  EXPECT_EQ(column(m, 1), (std::vector<float>{2, 4, 6}));
  // A zero factor is refused in the inverse too, as is a missing one.
  fill(factor, {4, 0});
  EXPECT_FALSE(m.InvColRngScale(&offset, &factor));
  EXPECT_EQ(testkit::TakeError(), 10179u);
  EXPECT_FALSE(m.InvColRngScale(&offset, nullptr));
  Matrix empty;
  EXPECT_FALSE(empty.ColRngScale(nullptr, nullptr));
}

TEST_F(MatrixScalingTest, ColumnAddsAndWholeStoreScalings) {
  Matrix m;
  fill(m, {{1, 2}, {3, 4}});
  std::string source;
  EXPECT_FALSE(m.ColAdd(1.0f, 3));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColAdd (float, unsigned long, unsigned long, unsigned long)");
  // The third argument is the first row to change, so row 1 keeps its 3.
  EXPECT_TRUE(m.ColAdd(1.0f, 2, 2));
  EXPECT_EQ(column(m, 2), (std::vector<float>{3, 5}));
  Vector add;
  fill(add, {1});
  EXPECT_FALSE(m.ColAdd(&add));  // shorter than the columns: refused unchanged
  EXPECT_EQ(column(m, 1), (std::vector<float>{1, 2}));
  EXPECT_EQ(testkit::TakeError(), 10182u);
  fill(add, {1, 1, 1});
  EXPECT_FALSE(m.ColAdd(&add));  // longer: the columns that exist are changed
  EXPECT_EQ(column(m, 2), (std::vector<float>{4, 6}));
  EXPECT_EQ(testkit::TakeError(), 10182u);

  m.Set(1, 1, 1e38f);
  // The empty cell is left alone and does not count for the range, which runs from 3 to 6: the 4
  // becomes (4 - 3) / 3.
  ASSERT_TRUE(m.TotalRangeScale());
  EXPECT_EQ(column(m, 1), (std::vector<float>{1e38f, 0}));
  EXPECT_EQ(column(m, 2), (std::vector<float>{1.0f / 3, 1}));
  fill(m, {{3, 4}, {0, 2}});
  // Columns are divided by their length: (3, 4) by 5 and (0, 2) by 2.
  ASSERT_TRUE(m.ColNorm2());
  EXPECT_EQ(column(m, 1), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(column(m, 2), (std::vector<float>{0, 1}));
}

}  // namespace
