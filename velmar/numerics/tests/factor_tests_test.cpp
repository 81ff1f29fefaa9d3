#include "velmar/numerics/factor_tests.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

class FactorTestsTest : public numtest::NumericTest {};

// Eigenvalues of a 20 x 10 table with two strong factors over a flat tail.
void twoStrongFactors(Vector& ev) {
  numtest::fill(ev, {100, 50, 0.01f, 0.009f, 0.008f, 0.007f, 0.006f, 0.005f, 0.004f, 0.003f});
}

TEST_F(FactorTestsTest, CentringCostsARankOnlyWhenTheSamplesAreTheSmallerDimension) {
  struct Case {
    SCALING s;
    unsigned rows, cols, expected;
  } cases[] = {{SCALING_MEAN_CENTER, 10, 50, 1}, {SCALING_MEAN_CENTER, 50, 10, 0}, {SCALING_RANGE, 10, 50, 0},
               {SCALING_AUTOSCALE, 10, 10, 1},   {SCALING_PARETO, 3, 4, 1},        {SCALING_NONE, 3, 4, 0},
               {SCALING_VARIANCE, 3, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CompsReduce(c.s, c.rows, c.cols), c.expected) << c.s << " " << c.rows << "x" << c.cols;
}

TEST_F(FactorTestsTest, IndicatorFunctionFindsTwoStrongFactorsWithOrWithoutTheCombination) {
  Vector ev;
  twoStrongFactors(ev);
  EXPECT_EQ(MalTest(20, 10, SCALING_NONE, -1, ev, false), 2u);
  EXPECT_EQ(MalTest(20, 10, SCALING_NONE, -1, ev, true), 2u);
  // The sum given outright, or negative, is the same total.
  const double total = 150.055;
  EXPECT_EQ(MalTest(10, 20, SCALING_NONE, total, ev, false), 2u);
  EXPECT_EQ(MalTest(20, 10, SCALING_NONE, -total, ev, true), 2u);
}

TEST_F(FactorTestsTest, IndicatorFunctionAnswersOneFactorWhereNothingIsLeftToTest) {
  Vector ev, single, empty;
  twoStrongFactors(ev);
  numtest::fill(single, {10, 0, 0, 0});
  struct Case {
    unsigned rows, cols;
    SCALING s;
    Vector* ev;
  } cases[] = {
      {1, 5, SCALING_MEAN_CENTER, &ev},  // one centred sample: no rank left at all
      {2, 2, SCALING_MEAN_CENTER, &ev},  // one rank left: no factor to test
      {1, 1, SCALING_NONE, &ev},
      {20, 10, SCALING_NONE, &empty},
      {20, 4, SCALING_NONE, &single},  // nothing remains after the first factor
  };
  for (const Case& c : cases)
    for (bool combine : {false, true})
      EXPECT_EQ(MalTest(c.rows, c.cols, c.s, -1, *c.ev, combine), 1u) << c.rows << "x" << c.cols << " " << combine;
}

TEST_F(FactorTestsTest, PredictionErrorTestStopsAtTheFirstCountNotSignificantlyWorse) {
  Vector err, zeroMinimum, empty;
  numtest::fill(err, {10, 5, 1.05f, 1.0f, 1.1f, 1.3f});
  numtest::fill(zeroMinimum, {3, 0, 2});
  EXPECT_EQ(OptFact(20, 10, SCALING_NONE, err, 0.95f), 3u);
  // At a stricter level not even the first difference counts.
  EXPECT_EQ(OptFact(20, 10, SCALING_NONE, err, 0.999f), 1u);
  // Against a zero minimum every larger error differs: the answer is the minimum's index.
  EXPECT_EQ(OptFact(20, 10, SCALING_NONE, zeroMinimum, 0.95f), 2u);
  EXPECT_EQ(OptFact(20, 10, SCALING_NONE, empty, 0.95f), 0u);
}

TEST_F(FactorTestsTest, PredictionErrorDegreesOfFreedomAreFlooredAtOneNotWrappedAround) {
  // Three centred samples: the residual degrees of freedom 3 - i - 1 fall to 0 and below; taken
  // as 1 the huge differences stay significant up to the minimum.
  Vector err;
  numtest::fill(err, {1000, 1000, 1000, 1});
  EXPECT_EQ(OptFact(3, 3, SCALING_MEAN_CENTER, err, 0.95f), 4u);
}

// rows x cols with the given rank: random scores times random loadings plus relative noise.
std::unique_ptr<Matrix> lowRank(ULONG rows, ULONG cols, ULONG rank, float noise, uint32_t seed) {
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  };
  std::vector<float> t(rows * rank), p(cols * rank);
  for (float& v : t) v = next();
  for (float& v : p) v = next();
  auto x = std::make_unique<Matrix>(cols, rows);
  for (ULONG r = 0; r < rows; ++r)
    for (ULONG c = 0; c < cols; ++c) {
      double v = 0;
      for (ULONG k = 0; k < rank; ++k) v += (k == 0 ? 3.0 : 1.5) * t[r * rank + k] * p[c * rank + k];
      x->Set(c + 1, r + 1, static_cast<float>(v + noise * next()));
    }
  return x;
}

TEST_F(FactorTestsTest, BootstrapCountsTheStableFactorsReproduciblyOnceSeeded) {
  std::unique_ptr<Matrix> x = lowRank(30, 8, 2, 0.01f, 7);
  SeedFactorBootstrap(11);
  const int first = OptimalFacBootstrap(x.get(), 40);
  SeedFactorBootstrap(11);
  EXPECT_EQ(OptimalFacBootstrap(x.get(), 40), first);
  EXPECT_EQ(first, 2);
  // Wide data are resampled by their columns: the same count.
  std::unique_ptr<Matrix> wide(x->GenTrueTranspose());
  SeedFactorBootstrap(11);
  EXPECT_EQ(OptimalFacBootstrap(wide.get(), 40), 2);
  EXPECT_EQ(OptimalFacBootstrap(x.get(), 0), 0);
}

TEST_F(FactorTestsTest, BootstrapRefusesDataWithoutASecondSampleToDraw) {
  Matrix one(1, 1), empty;
  one.Set(1, 1, 4.0f);
  EXPECT_EQ(OptimalFacBootstrap(&one, 5), -1);
  EXPECT_EQ(OptimalFacBootstrap(&empty, 5), -1);
  EXPECT_EQ(OptimalFacBootstrap(nullptr, 5), -1);
  // All samples alike: no correlation to decompose.
  Matrix flat(3, 4);
  flat.Set(2.0f);
  EXPECT_EQ(OptimalFacBootstrap(&flat, 5), -1);
  EXPECT_EQ(testkit::TakeError(), kErrAllColumnsConstant);
}

}  // namespace
