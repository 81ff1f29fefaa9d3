/*
 * Checks PreprocessRunX against values worked out by hand from a 3 by 4 block with one excluded
 * column. Both tests start from the same Normalize record, and the second spoils one row to force
 * a refusal.
 */
#include "components/algservers/xform/run_preprocessing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

RunInput NormalizedRun() {
  RunInput in;
  in.x.resize(3, 4);
  in.x << 1, 2, 3, 4,  //
      2, 6, 1, 1,      //
      5, 1, 1, 3;
  in.xIncluded = {true, false, true, true};
  auto* t = new TransformOptionsTR;
  const ULONG normalize[] = {XFM_Normalize};
  t->SetUsedMethods(1, normalize);
  t->SetNormalize(10.0f);
  in.transforms.Keep(t);
  return in;
}

TEST(RunPreprocessingTest, TransformsSeeTheFullRowsBeforeColumnsAreDroppedAndScaled) {
  const RunInput in = NormalizedRun();
  PreprocessedX out;
  std::string error;
  ASSERT_TRUE(PreprocessRunX(in, SCALING_MEAN_CENTER, out, error)) << error;
  // Each row over the sum of all four of its values, then columns 0, 2 and 3 less their means.
  Eigen::MatrixXd want(3, 3);
  // Row 0 sums to 1 + 2 + 3 + 4 = 10 and becomes 1, 3, 4; had the excluded column been dropped
  // first, the divisor would be 8.
  for (int i = 0; i < 3; ++i) {
    const double sum = std::abs(in.x(i, 0)) + std::abs(in.x(i, 1)) + std::abs(in.x(i, 2)) + std::abs(in.x(i, 3));
    want(i, 0) = 10 * in.x(i, 0) / sum;
    want(i, 1) = 10 * in.x(i, 2) / sum;
    want(i, 2) = 10 * in.x(i, 3) / sum;
  }
  EXPECT_TRUE(out.transformed.isApprox(want, 1e-12));
  for (int c = 0; c < 3; ++c) {
    const double mean = (want(0, c) + want(1, c) + want(2, c)) / 3;
    EXPECT_NEAR(out.offset(c), mean, 1e-12);
    EXPECT_NEAR(out.factor(c), 1.0, 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.scaled(i, c), want(i, c) - mean, 1e-12);
  }
}

TEST(RunPreprocessingTest, ARefusedTransformLeavesTheOutputAsItWas) {
  RunInput in = NormalizedRun();
  // A zero row has no sum to scale by, which makes Normalize refuse it.
  in.x.row(1).setZero();
  PreprocessedX out;
  // A marker value that any write to out would disturb.
  out.offset = Eigen::RowVectorXd::Constant(1, 7.0);
  std::string error;
  EXPECT_FALSE(PreprocessRunX(in, SCALING_AUTOSCALE, out, error));
  EXPECT_EQ(error, "Normalize: sample 2 sums to 0.");
  EXPECT_EQ(out.offset(0), 7.0);
}

}  // namespace
