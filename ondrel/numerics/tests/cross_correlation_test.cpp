/*
 * Compares the block-wise cross-correlation with plain, a direct cell-by-cell evaluation of the
 * same quantity. Further cases pin down which result elements a larger step leaves alone, and
 * which message each refused input declares. The results are owned by the caller, so the tests
 * hold them in unique_ptr.
 */
#include "ondrel/numerics/cross_correlation.h"

#include <cmath>
#include <memory>
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using CrossCorrelation = numtest::NumericTest;

// The correlation at one lag as the definition reads: B shifted by l columns, zero-filled, minus
// B's grand mean, against A minus its grand mean.
double plain(Matrix& a, Matrix& b, long l) {
  // Matrix elements are addressed as (column, row) from 1, so j runs over columns and i over rows.
  const long c = a.GetCols(), n = a.GetRows();
  double ma = 0, mb = 0;
  for (long j = 1; j <= c; ++j)
    for (long i = 1; i <= n; ++i) ma += a.Get(j, i), mb += b.Get(j, i);
  ma /= double(c * n);
  mb /= double(c * n);
  double cross = 0, sm = 0, sg = 0;
  for (long j = 1; j <= c; ++j)
    for (long i = 1; i <= n; ++i) {
      // The mean is subtracted from the zero filling too, so a cell shifted in from outside counts
      // as -mb rather than 0.
      const double m = (j + l >= 1 && j + l <= c ? b.Get(j + l, i) : 0) - mb, g = a.Get(j, i) - ma;
      cross += g * m;
      sm += m * m;
      sg += g * g;
    }
  return cross / std::sqrt(sm * sg);
}

// Both matrices have five columns of three rows.
void data(Matrix& a, Matrix& b) {
  numtest::fill(a, {{1, 2, 0}, {3, 1, 4}, {0, 5, 2}, {6, 2, 1}, {2, 2, 7}});
  numtest::fill(b, {{2, 1, 1}, {0, 4, 3}, {5, 1, 1}, {1, 6, 2}, {3, 0, 4}});
}

TEST_F(CrossCorrelation, EveryLagMatchesTheDefinitionAndItselfGivesOneAtLagZero) {
  Matrix a, b;
  data(a, b);
  // L = 4 is the widest lag at which five columns still overlap, by a single column.
  std::unique_ptr<Vector> r(MatrixCrossCorrelation(&a, &b, 4, 1));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Size(), 9u);
  // Lag l sits at element L + l + 1, here 5 + l, so the lags -4..4 fill elements 1..9.
  for (long l = -4; l <= 4; ++l) EXPECT_NEAR(r->Get(ULONG(5 + l)), plain(a, b, l), 1e-5) << l;
  std::unique_ptr<Vector> self(MatrixCrossCorrelation(&a, &a, 2, 1));
  EXPECT_NEAR(self->Get(3), 1, 1e-6);
}

TEST_F(CrossCorrelation, AStepOfTwoLeavesTheSkippedLagsAtZero) {
  Matrix a, b;
  data(a, b);
  // Lags -2, 0 and 2 land in elements 1, 3 and 5; lags -1 and 1 are skipped.
  std::unique_ptr<Vector> r(MatrixCrossCorrelation(&a, &b, 2, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Get(2), 0);
  EXPECT_EQ(r->Get(4), 0);
  for (ULONG i : {1u, 3u, 5u}) EXPECT_NEAR(r->Get(i), plain(a, b, long(i) - 3), 1e-5) << i;
}

TEST_F(CrossCorrelation, UnequalShapesAndAStepBelowOneAreRefused) {
  struct Case {
    ULONG cols, rows;
    int step;
    const char* text;
  };
  for (const Case& k : {Case{4, 3, 1, "Cross-correlation requires matching column dimensions."},
                        Case{5, 2, 1, "Cross-correlation requires matching row dimensions."},
                        Case{5, 3, 0, "Cross-correlation requires a lag step of at least 1."},
                        Case{5, 3, -1, "Cross-correlation requires a lag step of at least 1."}}) {
    Matrix a, b(k.cols, k.rows);
    // Filling the same matrix twice is harmless, as only its shape of five columns by three rows
    // matters here.
    data(a, a);
    // Each case breaks one condition only, so the declared text shows which check stopped it.
    EXPECT_EQ(MatrixCrossCorrelation(&a, &b, 2, k.step), nullptr);
    EXPECT_EQ(testkit::NewestErrorParamText(), k.text);
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), 20000u);
    EXPECT_EQ(source, "AlgAlign::MvCorr");
  }
}

}  // namespace
}  // namespace ondrel
