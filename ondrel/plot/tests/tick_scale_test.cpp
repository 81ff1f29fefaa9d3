#include "ondrel/plot/tick_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel {
namespace {

TEST(TickScale, ZeroToTenTakesStepTwoWithSixTicks) {
  const double errors[] = {0.2, 0.2, 0};
  const double steps[] = {4, 2, 2};
  for (ULONG k = 4; k <= 6; ++k) {
    double e = -1;
    EXPECT_DOUBLE_EQ(TickScale::StepFor(10, k, false, &e), steps[k - 4]) << k;
    EXPECT_NEAR(e, errors[k - 4], 1e-12) << k;
  }
  TickScale scale;
  scale.Compute(0, 10, false, 1);
  EXPECT_DOUBLE_EQ(scale.GetStep(), 2);
  EXPECT_EQ(scale.GetCount(), 6);
  EXPECT_DOUBLE_EQ(scale.GetFirstTick(), 0);
  EXPECT_DOUBLE_EQ(scale.GetLastTick(), 10);
  EXPECT_EQ(scale.GetExponent(), 0);
  EXPECT_EQ(scale.GetDecimals(), 0u);
  EXPECT_EQ(scale.GetFlag(), 1u);
}

TEST(TickScale, NiceStepsAndDecimals) {
  EXPECT_DOUBLE_EQ(TickScale::NiceStep(0.7, false), 0.5);
  EXPECT_DOUBLE_EQ(TickScale::NiceStep(0.8, false), 1);
  EXPECT_DOUBLE_EQ(TickScale::NiceStep(3.5, false), 4);
  EXPECT_DOUBLE_EQ(TickScale::NiceStep(0.25, true), 1);
  EXPECT_EQ(TickScale::DecimalsFor(0.2), 1u);
  EXPECT_EQ(TickScale::DecimalsFor(0.01), 2u);
  EXPECT_EQ(TickScale::DecimalsFor(0.04), 2u);
  EXPECT_EQ(TickScale::DecimalsFor(5), 0u);
}

TEST(TickScale, APowerOfTenComesOutOfLimitsAboveAThousand) {
  TickScale scale;
  scale.Compute(12000, 35000, false, 1);
  EXPECT_EQ(scale.GetExponent(), 4);
  EXPECT_DOUBLE_EQ(scale.GetMinimum(), 1.2);
  EXPECT_DOUBLE_EQ(scale.GetMaximum(), 3.5);
  scale.Compute(120, 350, false, 1);
  EXPECT_EQ(scale.GetExponent(), 0);
  EXPECT_DOUBLE_EQ(scale.GetMaximum(), 350);
  scale.Compute(0.0001, 0.0009, false, 1);
  EXPECT_EQ(scale.GetExponent(), -4);
  scale.Compute(12000, 35000, true, 1);
  EXPECT_EQ(scale.GetExponent(), 0) << "whole steps keep the limits";
}

// Worked by hand through the steps: the step chosen over 4 to 6 ticks, the digit strings cut
// until they cover 95 percent, the candidates stepped down onto the grid, the sign rules.
TEST(TickScale, RangesAgainstFirstAndLastTickStepAndCount) {
  struct Case {
    double a, b;
    bool whole;
    double first, last, step;
    LONG count;
  } cases[] = {
      // 2..10 ticks from 2 to 10 by 2; the last tick keeps the aligned first tick's sign.
      {-10, -2, false, -10, 2, 2, 5},
      // 3..13 ticks from 2 by 2 (six), moved to -2 - 2.
      {-3, 7, false, -4, 6, 2, 6},
      // 1.2..3.5: candidates 1, 2 and 3 all step down to 1.0.
      {12000, 35000, false, 1.0, 3.5, 0.5, 6},
      // 0.37..0.93 by 0.2: the candidate 0.5 lands on 0.3, below the cut low value 0.37.
      {0.37, 0.93, false, 0.3, 0.9, 0.2, 4},
      // Whole steps over a range of at most 1: unit ticks, (b - a) + 1 of them, truncated.
      {2, 3, true, 2, 3, 1, 2},
      {0.25, 0.75, true, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    TickScale scale;
    scale.Compute(c.a, c.b, c.whole, 1);
    EXPECT_NEAR(scale.GetFirstTick(), c.first, 1e-9) << c.a << ".." << c.b;
    EXPECT_NEAR(scale.GetLastTick(), c.last, 1e-9) << c.a << ".." << c.b;
    EXPECT_NEAR(scale.GetStep(), c.step, 1e-12) << c.a << ".." << c.b;
    EXPECT_EQ(scale.GetCount(), c.count) << c.a << ".." << c.b;
    EXPECT_NEAR(scale.GetMinimum() * std::pow(10.0, scale.GetExponent()), c.a, 1e-9) << "limits set back";
  }
}

TEST(TickScale, TheLabelPositionIsThePointOfTheCutLowString) {
  TickScale scale;
  scale.Compute(0.37, 0.93, false, 1);  // "0.37" cut at 3, the point at 1
  EXPECT_EQ(scale.GetLabelPosition(), 3);
  scale.Compute(0, 10, false, 1);  // "00.0" cut at 0, the point at 2
  EXPECT_EQ(scale.GetLabelPosition(), 2);
}

TEST(TickScale, LimitsThatAreNotFiniteOrEmptyLeaveNoTicks) {
  const double inf = std::numeric_limits<double>::infinity();
  const double pairs[][2] = {{0, inf}, {-inf, 1}, {std::nan(""), 1}, {5, 5}};
  for (const auto& p : pairs) {
    TickScale scale;
    scale.Compute(p[0], p[1], false, 1);
    EXPECT_EQ(scale.GetCount(), 0) << p[0] << ".." << p[1];
    EXPECT_EQ(scale.GetStep(), 0) << p[0] << ".." << p[1];
  }
}

}  // namespace
}  // namespace ondrel
