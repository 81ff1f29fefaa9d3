/*
 * Checks column scaling, prediction error, correlation, factor residuals, variance tables and
 * class tables against small data worked out by hand. Data is written column by column, so Get(c,
 * r) takes the column first and both indices count from 1. Several tests judge a failure twice, by
 * the false or null result and by what it leaves in the error store. Results returned as pointers
 * belong to the test, which deletes them.
 */
#include "velmar/numerics/model_statistics.h"

#include <cmath>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;
using numtest::values;

namespace {

class ModelStatisticsTest : public numtest::NumericTest {
 protected:
  // Three columns of four rows whose means 2.5, 3 and 2.6875 are exact in a float, so offsets can
  // be compared for equality.
  static void table(Matrix& x) { fill(x, {{1, 2, 3, 4}, {10, 0, 5, -3}, {0.5f, 0.25f, 2, 8}}); }
};

TEST_F(ModelStatisticsTest, ScalingAndUnscalingRoundTripForEveryKind) {
  for (SCALING s : {SCALING_AUTOSCALE, SCALING_MEAN_CENTER, SCALING_RANGE, SCALING_VARIANCE}) {
    Matrix x, original;
    table(x);
    table(original);
    Vector offset, factor;
    ASSERT_TRUE(ColScaleData(s, &x, &offset, &factor)) << s;
    // Column 2 has to change first, or a scaling that did nothing would pass the round trip.
    EXPECT_NE(column(x, 2), column(original, 2)) << s;
    ASSERT_TRUE(ColUnscaleData(s, &x, &offset, &factor)) << s;
    for (ULONG c = 1; c <= 3; ++c)
      for (ULONG r = 1; r <= 4; ++r) EXPECT_NEAR(x.Get(c, r), original.Get(c, r), 1e-5) << s << " " << c << "," << r;
  }
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(ModelStatisticsTest, AutoscalingGivesZeroMeansAndUnitDeviationsAndReusesGivenValues) {
  Matrix x;
  table(x);
  Vector offset, factor;
  ASSERT_TRUE(ColScaleData(SCALING_AUTOSCALE, &x, &offset, &factor));
  EXPECT_EQ(values(offset), (std::vector<float>{2.5f, 3, 2.6875f}));
  // The squared deviations of 1, 2, 3, 4 from 2.5 sum to 5; dividing by n - 1 = 3 makes this the
  // sample deviation.
  EXPECT_NEAR(factor.Get(1), std::sqrt(5.0 / 3), 1e-6);
  Vector sd;
  x.ColStdDev(&sd);
  for (ULONG c = 1; c <= 3; ++c) {
    EXPECT_NEAR(x.ColMean(c), 0, 1e-6);
    EXPECT_NEAR(sd.Get(c), 1, 1e-6);
  }
  // Vectors with one value per column are applied, not recomputed.
  Matrix y;
  // A single row has no spread, so recomputing the factors here would hit the zero variance case;
  // success shows that the given ones were used.
  fill(y, {{2.5f}, {3}, {2.6875f}});
  ASSERT_TRUE(ColScaleData(SCALING_AUTOSCALE, &y, &offset, &factor));
  EXPECT_EQ(values(offset), (std::vector<float>{2.5f, 3, 2.6875f}));
  EXPECT_EQ(y.Get(1, 1), 0.0f);
  EXPECT_EQ(y.GetRows(), 1u);
}

TEST_F(ModelStatisticsTest, AZeroVarianceColumnIsDeclaredWithRowsAndCount) {
  for (SCALING s : {SCALING_AUTOSCALE, SCALING_VARIANCE}) {
    Matrix x(3, 100);
    // Neither 0.1f nor 123.456f is exact in binary, so a mean over 100 rows may round slightly off
    // and leave a tiny false spread; these columns must still count as constant.
    x.FillCol(1, 0.1f);
    x.FillCol(3, 123.456f);
    for (ULONG r = 1; r <= 100; ++r) x.Set(2, r, static_cast<float>(r));
    Vector offset, factor;
    EXPECT_FALSE(ColScaleData(s, &x, &offset, &factor));
    EXPECT_EQ(testkit::NewestErrorParams(), (std::vector<unsigned>{100, 2}));
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), kErrZeroVariance);
    EXPECT_EQ(source, "MathLib ColScaleData");
    for (ULONG c = 1; c <= 3; ++c)
      for (ULONG r = 1; r <= 100; ++r) ASSERT_FALSE(std::isnan(x.Get(c, r)));
    Vector sd;
    x.ColStdDev(&sd);
    EXPECT_NEAR(sd.Get(2), 1, 1e-6);  // the other column is still scaled
  }
}

TEST_F(ModelStatisticsTest, KindsWithoutScalingAndMissingVectors) {
  Matrix x, original;
  table(x);
  table(original);
  Vector offset, factor;
  EXPECT_TRUE(ColScaleData(SCALING_NONE, &x, &offset, &factor));
  EXPECT_TRUE(ColScaleData(SCALING_PARETO, &x, &offset, &factor));
  EXPECT_EQ(column(x, 2), column(original, 2));
  EXPECT_FALSE(ColScaleData(SCALING_AUTOSCALE, &x, nullptr, &factor));
  Matrix empty;
  EXPECT_FALSE(ColScaleData(SCALING_RANGE, &empty, &offset, &factor));
}

TEST_F(ModelStatisticsTest, PredictionErrorDivisors) {
  Vector y, yhat;
  fill(y, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  fill(yhat, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12});  // distance 2
  // The error is sqrt(press / divisor) with press = 2 * 2 = 4. By degrees of freedom the divisor
  // is n - k, less one more for mean centring and autoscaling: 10 - 2 - 1 = 7, but 10 - 2 = 8 for
  // range. A divisor of zero (10 - 9 - 1) or below gives 0, so the unsigned k must not wrap the
  // difference. VALTYPE_COUNT divides by all 10.
  struct Case {
    VALTYPE kind;
    unsigned k;
    SCALING s;
    float err;
  } cases[] = {
      {VALTYPE_DEGREES_OF_FREEDOM, 2, SCALING_MEAN_CENTER, 2 / std::sqrt(7.0f)},
      {VALTYPE_DEGREES_OF_FREEDOM, 2, SCALING_RANGE, 2 / std::sqrt(8.0f)},
      {VALTYPE_DEGREES_OF_FREEDOM, 9, SCALING_AUTOSCALE, 0},
      {VALTYPE_DEGREES_OF_FREEDOM, 12, SCALING_NONE, 0},  // more factors than samples
      {VALTYPE_COUNT, 2, SCALING_AUTOSCALE, 2 / std::sqrt(10.0f)},
  };
  for (const Case& c : cases) {
    float err = -1, press = -1;
    ASSERT_TRUE(SEP(y, yhat, c.kind, &err, &press, c.k, c.s));
    EXPECT_FLOAT_EQ(press, 4);
    EXPECT_FLOAT_EQ(err, c.err) << c.k;
  }
  Vector shorter;
  fill(shorter, {1});
  float err = -1, press = -1;
  EXPECT_FALSE(SEP(y, shorter, VALTYPE_COUNT, &err, &press, 0, SCALING_NONE));
  EXPECT_EQ(press, -1);
}

TEST_F(ModelStatisticsTest, CorrelationCoefficient) {
  Vector a, b, c, one;
  fill(a, {1, 2, 3, 4});
  fill(b, {2, 4, 6, 8.5f});
  fill(c, {4, 3, 2, 1});
  float r = -2;
  ASSERT_TRUE(GetCorrCoeff(a, b, &r));
  EXPECT_NEAR(r, 0.9983814, 1e-6);
  ASSERT_TRUE(GetCorrCoeff(a, c, &r));
  EXPECT_NEAR(r, -1, 1e-6);
  fill(one, {3});
  // One sample has no spread: the call succeeds with 0 instead of dividing zero by zero.
  ASSERT_TRUE(GetCorrCoeff(one, one, &r));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(GetCorrCoeff(a, one, &r));
}

TEST_F(ModelStatisticsTest, ResidualsReconstructionAndTestScores) {
  // Samples in rows, variables in columns: X = t p^T exactly for one factor.
  Matrix x, p, t;
  fill(t, {{1, 2, 3}, {1, 0, -1}});
  fill(p, {{1, 2}, {0, 1}});
  fill(x, {{1, 2, 3}, {2, 4, 6}});
  Matrix e, xr;
  ASSERT_TRUE(GetResiduals(&e, &x, &p, &t, 1));
  EXPECT_EQ(column(e, 1), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(column(e, 2), (std::vector<float>{0, 0, 0}));
  // The second factor adds t2 * 1 = (1, 0, -1) to the second variable, giving (3, 4, 5), and x
  // minus that is (-1, 0, 1).
  ASSERT_TRUE(GetResiduals(&e, &x, &p, &t, 2));
  EXPECT_EQ(column(e, 2), (std::vector<float>{-1, 0, 1}));
  ASSERT_TRUE(GetXReconstructed(&xr, &p, &t, 2));
  EXPECT_EQ(column(xr, 2), (std::vector<float>{3, 4, 5}));
  // Three factors are more than the two columns of p and t. In the next call p serves as the data,
  // with two rows against the three of t.
  EXPECT_FALSE(GetResiduals(&e, &x, &p, &t, 3));
  EXPECT_FALSE(GetResiduals(&e, &p, &p, &t, 1));

  Matrix d;
  ASSERT_TRUE(GetXReconstructed(&d, &xr, &x));
  EXPECT_EQ(column(d, 2), (std::vector<float>{-1, 0, 1}));
  EXPECT_FALSE(GetXReconstructed(&d, &p, &x));

  // Scores are x times p: the first row gives 1 * 1 + 2 * 2 = 5. The count 1 limits the product to
  // one factor, and p must still have both columns afterwards.
  Matrix* scores = GetTestScores(&x, &p, 1);
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(scores->GetCols(), 1u);
  EXPECT_EQ(column(*scores, 1), (std::vector<float>{5, 10, 15}));
  EXPECT_EQ(p.GetCols(), 2u);
  delete scores;
  scores = GetTestScores(&x, &p, 0);
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(column(*scores, 2), (std::vector<float>{2, 4, 6}));
  delete scores;
  EXPECT_EQ(GetTestScores(&x, &t, 0), nullptr);
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
}

TEST_F(ModelStatisticsTest, RelativeStandardDeviation) {
  EXPECT_EQ(ComputeModelRSD(10, 5, 2, 100, 100), 0);
  // The residual 100 - 70 = 30 over 10 * (5 - 2) = 30 gives 1. Once the factor count reaches or
  // exceeds 5 no freedom is left, and the result is the fixed 1e38f.
  EXPECT_FLOAT_EQ(ComputeModelRSD(10, 5, 2, 100, 70), std::sqrt(1.0f));
  EXPECT_EQ(ComputeModelRSD(10, 5, 5, 100, 70), 1e38f);
  EXPECT_EQ(ComputeModelRSD(10, 5, 7, 100, 70), 1e38f);
}

TEST_F(ModelStatisticsTest, PercentAndCumulativeVariance) {
  Matrix v;
  fill(v, {{6, 3, 0.9f, 0.1f}});
  // A total of -1 makes the column's own sum, 10, the base; the matrix grows from one column to
  // three.
  ASSERT_TRUE(CalcVarPerCum(&v, -1));
  ASSERT_EQ(v.GetCols(), 3u);
  EXPECT_EQ(column(v, 1), (std::vector<float>{6, 3, 0.9f, 0.1f}));
  std::vector<float> percent = column(v, 2), cumulative = column(v, 3);
  const float hand[] = {60, 30, 9, 1}, handCum[] = {60, 90, 99, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(percent[i], hand[i], 1e-4);
    EXPECT_NEAR(cumulative[i], handCum[i], 1e-4);
  }
  fill(v, {{6, 3, 1}});
  ASSERT_TRUE(CalcVarPerCum(&v, 20));
  EXPECT_FLOAT_EQ(v.Get(3, 3), 50);
}

TEST_F(ModelStatisticsTest, CorrelationMatrix) {
  Matrix x;
  fill(x, {{1, 2, 3, 4}, {2, 4, 6, 8.5f}, {4, 3, 2, 1}, {5, 5, 5, 5}});
  Matrix* r = GenCorrelationMatrix(&x);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->GetCols(), 4u);
  EXPECT_EQ(r->Get(2, 2), 1);
  EXPECT_NEAR(r->Get(2, 1), 0.9983814, 1e-6);
  EXPECT_NEAR(r->Get(1, 3), -1, 1e-6);
  EXPECT_EQ(r->Get(4, 1), 0);  // constant column: no NaN
  delete r;

  Matrix constant;
  fill(constant, {{1, 1, 1}, {2, 2, 2}});
  EXPECT_EQ(GenCorrelationMatrix(&constant), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrAllColumnsConstant);
  EXPECT_EQ(source, "MathLib GenCorrelationMatrix");
}

TEST_F(ModelStatisticsTest, ClassTablesAndClassIndices) {
  Vector cv;
  fill(cv, {2, 1, 2, 3, 2});
  Matrix* info = GetSlvClassInfo(&cv);
  ASSERT_NE(info, nullptr);
  // Column 1 holds the distinct classes in ascending order, column 2 how often each occurs.
  EXPECT_EQ(column(*info, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(column(*info, 2), (std::vector<float>{1, 3, 1}));
  delete info;
  Vector single;
  fill(single, {7});
  info = GetSlvClassInfo(&single);
  EXPECT_EQ(column(*info, 2), (std::vector<float>{1}));
  delete info;
  Vector empty;
  EXPECT_EQ(GetSlvClassInfo(&empty), nullptr);
  EXPECT_EQ(GetSlvClassInfo(nullptr), nullptr);

  Vector classes, v;
  fill(classes, {5, 7});
  fill(v, {7, 6, 5});
  for (int flag : {0, 1}) {
    Vector* index = XlateClassNameToClassInx(&classes, &v, flag);
    ASSERT_NE(index, nullptr);
    // Results are 1-based positions in classes: 7 is second, 5 is first, and 6, which is absent,
    // becomes 0. The flag makes no difference for these values.
    EXPECT_EQ(values(*index), (std::vector<float>{2, 0, 1}));
    delete index;
  }
}

}  // namespace
