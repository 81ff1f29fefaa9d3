/*
 * Checks the sums, means, deviations, covariances and scans of a matrix, by column, by row and
 * over the whole store. Reductions either return one number or fill a vector with a value for each
 * column or row. Failures differ between them: a single number answers with 1e38 or 1e308, a
 * vector call with false, and not every failure declares an error.
 */
#include <cmath>
#include <string>

#include "velmar/containers/bit_array2.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class MatrixStatisticsTest : public numtest::NumericTest {};

TEST_F(MatrixStatisticsTest, AConstantColumnHasAStandardDeviationOfExactlyZero) {
  // Most of these constants have no exact float form, so a mean rounded from their sum could
  // differ slightly from the cells. The deviation must still be exactly 0, for short and long
  // columns alike.
  for (float constant : {0.1f, 123.456f, -7.3f, 1e-3f, 33333.3f}) {
    for (ULONG rows : {3u, 50u, 100u, 1001u}) {
      Matrix m(2, rows);
      m.FillCol(1, constant);
      for (ULONG r = 1; r <= rows; ++r) m.Set(2, r, static_cast<float>(r));
      Vector sd, var;
      ASSERT_TRUE(m.ColStdDev(&sd));
      ASSERT_TRUE(m.ColVariance(&var));
      EXPECT_EQ(sd.Get(1), 0.0f) << constant << " x " << rows;
      EXPECT_EQ(var.Get(1), 0.0f);
      // The variance of 1 to n with divisor n - 1 is n(n + 1)/12, for example 1 for three rows.
      EXPECT_FLOAT_EQ(var.Get(2), rows * (rows + 1) / 12.0f);
    }
  }
}

TEST_F(MatrixStatisticsTest, ColumnReductions) {
  Matrix m;
  fill(m, {{1, 2, 3}, {-4, 0, 4}});
  EXPECT_DOUBLE_EQ(m.ColSum(1), 6);
  // The last two arguments are the first and last row: 0 + 4. Without a last row the range runs to
  // the end, so ColMean(1, 2) is (2 + 3) / 2.
  EXPECT_DOUBLE_EQ(m.ColSum(2, 2, 3), 4);
  EXPECT_DOUBLE_EQ(m.ColSumOfSquares(2), 32);
  EXPECT_DOUBLE_EQ(m.ColMean(1, 2), 2.5);
  Vector v;
  ASSERT_TRUE(m.ColMean(&v));
  EXPECT_EQ(values(v), (std::vector<float>{2, 0}));
  ASSERT_TRUE(m.ColSums(&v));
  EXPECT_EQ(values(v), (std::vector<float>{6, 0}));
  ASSERT_TRUE(m.ColSumSquares(&v));
  EXPECT_EQ(values(v), (std::vector<float>{14, 32}));
  ASSERT_TRUE(m.ColMins(&v));
  EXPECT_EQ(values(v), (std::vector<float>{1, -4}));
  ASSERT_TRUE(m.ColRanges(&v));
  EXPECT_EQ(values(v), (std::vector<float>{2, 8}));
  // This is the root of the deviation itself: (-4, 0, 4) has variance 32/2 = 16, deviation 4 and
  // root 2.
  ASSERT_TRUE(m.ColStdDevRoot(&v));
  EXPECT_FLOAT_EQ(v.Get(2), std::sqrt(4.0f));
  ASSERT_TRUE(m.RowSums(&v));
  EXPECT_EQ(values(v), (std::vector<float>{-3, 2, 7}));
  ASSERT_TRUE(m.RowSumSquares(&v));
  EXPECT_EQ(values(v), (std::vector<float>{17, 4, 25}));
  EXPECT_DOUBLE_EQ(m.SumOfSquaresD(), 46);
  EXPECT_FLOAT_EQ(m.Mean(), 1);
  // Column 2 holds the largest cell, 4, although column 1 has the larger sum.
  EXPECT_EQ(m.MaxColIndex(), 2u);
  EXPECT_FALSE(m.ColMean(static_cast<Vector*>(nullptr)));
}

TEST_F(MatrixStatisticsTest, BadIndicesAndOverflowsAreReported) {
  Matrix m;
  fill(m, {{1, 2}, {3e37f, 9e37f}, {9e37f, 9e37f}});
  std::string source;
  EXPECT_EQ(m.ColSum(4), 1e308);
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColSum (unsigned long, unsigned long, unsigned long): uColIdx");
  EXPECT_EQ(m.ColSumOfSquares(1, 3), 1e308);
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColSumOfSquares (unsigned long, unsigned long, unsigned long): row index");
  EXPECT_EQ(m.ColMean(0u), double(1e38f));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColMean (unsigned long, unsigned long, unsigned long): ColIdx");
  Vector v;
  // Sums above 1e38 are held there: 3e37 + 9e37 = 1.2e38. ColSums fails without declaring an
  // error, while RowSums below declares one.
  EXPECT_FALSE(m.ColSums(&v));
  EXPECT_EQ(values(v), (std::vector<float>{3, 1e38f, 1e38f}));
  EXPECT_EQ(testkit::TakeError(), 0u);
  EXPECT_FALSE(m.RowSums(&v));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Matrix::RowSums (Vector *)");
  EXPECT_FALSE(m.ColSumSquares(&v));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Matrix::ColSumSquare  (Vector *)");
  EXPECT_FALSE(m.ColVariance(&v));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Matrix::ColVariance  (Vector *)");
  EXPECT_EQ(m.SumOfSquares(), 1e38f);
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Matrix::SumOfSquares ()");
  Matrix one;
  fill(one, {{1}, {2}});
  // A single row leaves n - 1 = 0 as the divisor.
  EXPECT_FALSE(one.ColStdDev(&v));
  EXPECT_EQ(testkit::TakeError(&source), 10181u);
  EXPECT_EQ(source, "Matrix::ColStdDev (Vector *)");
}

TEST_F(MatrixStatisticsTest, CovarianceOfTheColumns) {
  Matrix m;
  fill(m, {{1, 2, 3, 4}, {2, 4, 6, 8}, {5, 5, 5, 5}});
  // The covariance matrix replaces the data. The deviations -1.5, -0.5, 0.5 and 1.5 have squares
  // adding up to 5, divided by 3; the doubled column gives twice and four times that.
  ASSERT_TRUE(m.ColCov());
  ASSERT_EQ(m.GetCols(), 3u);
  ASSERT_EQ(m.GetRows(), 3u);
  EXPECT_FLOAT_EQ(m.Get(1, 1), 5.0f / 3);
  EXPECT_FLOAT_EQ(m.Get(2, 1), 10.0f / 3);
  EXPECT_FLOAT_EQ(m.Get(1, 2), 10.0f / 3);
  EXPECT_FLOAT_EQ(m.Get(2, 2), 20.0f / 3);
  EXPECT_EQ(m.Get(3, 3), 0.0f);
  Matrix big;
  fill(big, {{1e20f, 0}});
  std::string source;
  // Centred cells of 5e19 have squares of 2.5e39. The error carries the name of mTm, which does
  // the multiplying, and the matrix is left empty.
  EXPECT_FALSE(big.ColCov());
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Matrix::mTm (Matrix *) 1");
  EXPECT_EQ(big.TrueSize(), 0u);
}

TEST_F(MatrixStatisticsTest, WholeStoreScans) {
  Matrix m;
  fill(m, {{1e38f, 2}, {-1, 1e38f}});
  float min = 0, max = 0;
  // Cells of 1e38 are empty and skipped. Once every cell is empty there is no range, so the call
  // fails.
  ASSERT_TRUE(m.RangeNoMT(&min, &max));
  EXPECT_EQ(min, -1.0f);
  EXPECT_EQ(max, 2.0f);
  EXPECT_FALSE(m.ColAllNonEmptyValues(1));
  EXPECT_FALSE(m.RowAllNonEmptyValues(2));
  EXPECT_FALSE(m.RowAllNonEmptyValues(3));
  EXPECT_TRUE(m.Contains(2.0f, 0));
  m.Set(1e38f);
  EXPECT_FALSE(m.RangeNoMT(&min, &max));
  EXPECT_EQ(m.MaxNoMT(), 1e38f);
  EXPECT_TRUE(m.IsInvariant(0));
}

TEST_F(MatrixStatisticsTest, SumOfMarkedSquaresCountsOnlyMarkedCellsInside) {
  Matrix m;
  fill(m, {{1, -2, 3}, {4, 5, 6}});
  BitArray2 marks(3, 5);
  // Marks count from 0 and are set by two corners, (column, row) to (column, row).
  marks.Set(0, 1, 1, 2);  // -2, 3, 5, 6
  marks.Set(2, 4, 2, 4);  // outside m
  EXPECT_DOUBLE_EQ(Matrix_SumOfMarkedSquares(&m, &marks), 4 + 9 + 25 + 36);
  EXPECT_DOUBLE_EQ(Matrix_SumOfMarkedSquares(&m, nullptr), 0);
}

}  // namespace
