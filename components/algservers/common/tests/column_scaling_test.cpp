/*
 * Checks column scaling on a table small enough to work out by hand: the offset and factor of each
 * kind, the scaling done in place, and its repetition by ApplyColumnScaling. The remaining tests
 * cover refused input and the limit on the number of factors.
 */
#include "components/algservers/common/column_scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Columns (1 2 3) and (2 4 9): means 2 and 5, deviations 1 and sqrt(13), minima 1 and 2,
// ranges 2 and 7.
Eigen::MatrixXd Table() {
  Eigen::MatrixXd x(3, 2);
  x << 1, 2, 2, 4, 3, 9;
  return x;
}

TEST(ColumnScaling, EachKindAgainstHandValues) {
  const double s2 = std::sqrt(13.0);
  struct Case {
    SCALING kind;
    Eigen::RowVector2d offset, factor;
  } cases[] = {
      {SCALING_NONE, {0, 0}, {1, 1}},
      {SCALING_AUTOSCALE, {2, 5}, {1, s2}},
      {SCALING_MEAN_CENTER, {2, 5}, {1, 1}},
      {SCALING_RANGE, {1, 2}, {2, 7}},
      {SCALING_VARIANCE, {0, 0}, {1, s2}},
      {SCALING_PARETO, {2, 5}, {1, std::sqrt(s2)}},
  };
  for (const Case& c : cases) {
    // A fresh table for each kind, because fitting scales it in place.
    Eigen::MatrixXd x = Table();
    Eigen::RowVectorXd offset, factor;
    std::string error;
    ASSERT_TRUE(FitColumnScaling(c.kind, x, offset, factor, error)) << c.kind << error;
    // isApprox is relative to the size of its operands and leaves no tolerance against zeros, so
    // zero offsets are tested with isZero.
    EXPECT_TRUE(offset.isApprox(c.offset, 1e-12) || (offset.isZero() && c.offset.isZero())) << c.kind;
    EXPECT_TRUE(factor.isApprox(c.factor, 1e-12)) << c.kind;
    // With range scaling, for example, the 9 becomes (9 - 2) / 7 = 1.
    Eigen::MatrixXd want = Table();
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 2; ++k) want(r, k) = (want(r, k) - c.offset(k)) / c.factor(k);
    EXPECT_TRUE(x.isApprox(want, 1e-12)) << c.kind;

    Eigen::MatrixXd again = Table();
    ASSERT_TRUE(ApplyColumnScaling(offset, factor, again, error));
    EXPECT_TRUE(again.isApprox(x, 1e-12)) << "applied as fitted, kind " << c.kind;
  }
}

TEST(ColumnScaling, ConstantColumnsAndMisfitsAreRefused) {
  Eigen::MatrixXd x(3, 2);
  // The first column could be scaled, so the unchanged table shows that the refusal came before
  // any column was written.
  x << 1, 5, 2, 5, 3, 5;
  const Eigen::MatrixXd before = x;
  Eigen::RowVectorXd offset, factor;
  std::string error;
  for (SCALING kind : {SCALING_AUTOSCALE, SCALING_VARIANCE, SCALING_RANGE, SCALING_PARETO}) {
    EXPECT_FALSE(FitColumnScaling(kind, x, offset, factor, error)) << kind;
    EXPECT_EQ(x, before);
  }
  EXPECT_EQ(error, "A constant column cannot be scaled.");
  // Centring divides by 1, so a constant column is no obstacle. The two-column offset and factor
  // fitted here serve the width check at the end.
  EXPECT_TRUE(FitColumnScaling(SCALING_MEAN_CENTER, x, offset, factor, error));
  EXPECT_FALSE(FitColumnScaling(static_cast<SCALING>(6), x, offset, factor, error));
  // One row leaves n - 1 = 0 as the divisor of the deviation.
  Eigen::MatrixXd one(1, 2);
  one << 1, 2;
  EXPECT_FALSE(FitColumnScaling(SCALING_AUTOSCALE, one, offset, factor, error));
  Eigen::MatrixXd wide(3, 3);
  wide.setOnes();
  EXPECT_FALSE(ApplyColumnScaling(offset, factor, wide, error));
}

TEST(ColumnScaling, FactorLimitLeavesRoomForCentringAndValidation) {
  // In order: the 4 variables limit; 10 samples less 3 leave 7; centring takes one of 10; 2 less 5
  // stops at 0 instead of wrapping; and 400 is cut to 255.
  EXPECT_EQ(FactorLimit(SCALING_NONE, 10, 4, 0), 4u);
  EXPECT_EQ(FactorLimit(SCALING_NONE, 10, 40, 3), 7u);
  EXPECT_EQ(FactorLimit(SCALING_MEAN_CENTER, 10, 40, 0), 9u) << "centring costs a rank when samples are fewer";
  EXPECT_EQ(FactorLimit(SCALING_NONE, 2, 4, 5), 0u);
  EXPECT_EQ(FactorLimit(SCALING_NONE, 1000, 400, 0), 255u);
}

}  // namespace
