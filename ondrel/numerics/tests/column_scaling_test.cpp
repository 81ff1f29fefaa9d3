/*
 * Checks column scaling against statistics recomputed independently in expectedFor, then against
 * small tables worked out by hand. The cases cover computed vectors for each kind, a column
 * without spread, and vectors supplied by the caller. Since the vectors are in-out, a case that
 * wants them computed has to start with fresh ones.
 */
#include "ondrel/numerics/column_scaling.h"

#include <cmath>
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using ColumnScaling = numtest::NumericTest;

// Both columns have mean 3; the first has squared deviations summing to 14 and the second to 98,
// so their standard deviations are about 2.16 and 5.72.
void table(Matrix& x) { numtest::fill(x, {{1, 2, 3, 6}, {10, 0, 5, -3}}); }

// Offsets and factors of each kind, computed plainly over the table's columns.
struct Expected {
  float offset, factor;
};
// The divisor is the count less one, and the minimum and range stand in for offset and factor
// under range scaling.
Expected expectedFor(SCALING kind, const std::vector<float>& v) {
  double mean = 0, ss = 0;
  for (float x : v) mean += x;
  mean /= v.size();
  for (float x : v) ss += (x - mean) * (x - mean);
  const double sd = std::sqrt(ss / (v.size() - 1));
  const float lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
  switch (kind) {
    case SCALING_AUTOSCALE: return {float(mean), float(sd)};
    case SCALING_MEAN_CENTER: return {float(mean), 1};
    case SCALING_RANGE: return {lo, hi - lo};
    case SCALING_VARIANCE: return {0, float(sd)};
    case SCALING_PARETO: return {float(mean), float(std::sqrt(sd))};
    default: return {0, 1};
  }
}

TEST_F(ColumnScaling, EveryKindSubtractsItsOffsetsAndDividesByItsFactors) {
  for (SCALING kind : {SCALING_NONE, SCALING_AUTOSCALE, SCALING_MEAN_CENTER, SCALING_RANGE, SCALING_VARIANCE,
                       SCALING_PARETO}) {
    Matrix x, original;
    table(x);
    table(original);
    Vector offsets, factors;
    // The new vectors do not have the table's two columns as their length, so they are computed
    // and handed back for the checks below.
    ASSERT_TRUE(ScaleMatrixByColumns(kind, &x, &offsets, &factors)) << kind;
    ASSERT_EQ(offsets.Size(), 2u);
    for (ULONG c = 1; c <= 2; ++c) {
      const Expected e = expectedFor(kind, numtest::column(original, c));
      EXPECT_NEAR(offsets.Get(c), e.offset, 1e-5) << kind;
      EXPECT_NEAR(factors.Get(c), e.factor, 1e-5) << kind;
      for (ULONG r = 1; r <= 4; ++r)
        EXPECT_NEAR(x.Get(c, r), (original.Get(c, r) - e.offset) / e.factor, 1e-5) << kind << " " << c << "," << r;
    }
  }
  Matrix x;
  table(x);
  Vector offsets, factors;
  // Kind 6 lies past the last known one and is turned down before any statistics are taken, hence
  // no declared error.
  EXPECT_FALSE(ScaleMatrixByColumns(static_cast<SCALING>(6), &x, &offsets, &factors));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(ColumnScaling, AConstantColumnIsDeclaredForRangeScalingButCentres) {
  Matrix x;
  // Only the middle column has range 0; the others have ranges 2 and 5.
  numtest::fill(x, {{1, 2, 3}, {4, 4, 4}, {0, 5, 1}});
  Vector offsets, factors;
  EXPECT_FALSE(ScaleMatrixByColumns(SCALING_RANGE, &x, &offsets, &factors));
  // Three rows, and one factor at zero.
  EXPECT_EQ(testkit::NewestErrorParams(), (std::vector<unsigned>{3, 1}));
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrZeroVariance);
  EXPECT_EQ(source, "MathLib: ScaleMatrixByColumns");
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{1, 2, 3}));

  // Fresh vectors are needed: the earlier pair now has length 3 and would be taken as given, with
  // its zero factor.
  Vector o2, f2;
  EXPECT_TRUE(ScaleMatrixByColumns(SCALING_MEAN_CENTER, &x, &o2, &f2));
  EXPECT_EQ(numtest::column(x, 2), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(ColumnScaling, GivenVectorsOfTheRightLengthAreUsedUnchanged) {
  Matrix x;
  table(x);
  Vector offsets, factors;
  numtest::fill(offsets, {1, -3});
  numtest::fill(factors, {2, 0.5f});
  ASSERT_TRUE(ScaleMatrixByColumns(SCALING_AUTOSCALE, &x, &offsets, &factors));
  EXPECT_EQ(numtest::values(offsets), (std::vector<float>{1, -3}));
  EXPECT_EQ(numtest::values(factors), (std::vector<float>{2, 0.5f}));
  // With offset 1 and factor 2, the value 6 becomes (6 - 1) / 2 = 2.5.
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{0, 0.5f, 1, 2.5f}));
  // With offset -3 and factor 0.5, the value 10 becomes (10 + 3) / 0.5 = 26.
  EXPECT_EQ(numtest::column(x, 2), (std::vector<float>{26, 6, 16, 0}));
  // Through the library's ColScaleData as well, and a zero given factor stops after column 1.
  numtest::fill(factors, {1, 0});
  EXPECT_FALSE(ondrel::ColScaleData(SCALING_MEAN_CENTER, &x, &offsets, &factors));
  // The already scaled column is shifted by 1 again, so 2.5 becomes 1.5, while column 2 keeps its
  // values from the first call.
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{-1, -0.5f, 0, 1.5f}));
  EXPECT_EQ(numtest::column(x, 2), (std::vector<float>{26, 6, 16, 0}));
}

}  // namespace
}  // namespace ondrel
