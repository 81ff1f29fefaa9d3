/*
 * Checks the statistical functions against closed forms, table values and one another. The gamma
 * and beta expansions come first because the chi-square and F tails are tested as results built on
 * them; the t, F and normal quantiles follow, then the per-variable modelling power. Functions
 * signal failure by value, and the value differs by family: -1 from the gamma, beta, chi-square
 * and F tail functions, 1e38 from the t, F and normal quantiles. Callers must therefore test for
 * the right one.
 */
#include "velmar/numerics/distributions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

// What the t, F and normal quantiles answer when there is no quantile to give.
constexpr double kNoValue = 1e38;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Round, HalvesGoAwayFromZero) {
  struct Case {
    double x;
    LONG expected;
  } cases[] = {{2.5, 3},   {-2.5, -3}, {-2.4, -2}, {-2.6, -3}, {2.4999, 2},
               {0.5, 1},   {-0.5, -1}, {0.0, 0},   {7.0, 7},   {-7.0, -7}};
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.expected) << c.x;
}

TEST(Round, OutOfRangeClampsToLongAndNaNGivesZero) {
  EXPECT_EQ(Round(1e10), INT32_MAX);
  EXPECT_EQ(Round(-1e10), INT32_MIN);
  EXPECT_EQ(Round(kNaN), 0);
}

// The limit is 2^1023: that value and larger magnitudes are flagged although they are finite,
// while the double just below it passes. Subnormals such as DBL_MIN / 4 are ordinary numbers here.
TEST(IsNAN, FlagsNaNInfinityAndTheTopBinade) {
  struct Case {
    double x;
    bool expected;
  } cases[] = {{kNaN, true},
               {kInf, true},
               {-kInf, true},
               {DBL_MAX, true},
               {std::ldexp(1.0, 1023), true},
               {-std::ldexp(1.0, 1023), true},
               {std::nextafter(std::ldexp(1.0, 1023), 0.0), false},
               {1e38, false},
               {1.0, false},
               {0.0, false},
               {DBL_MIN / 4, false}};
  for (const Case& c : cases) EXPECT_EQ(IsNAN(c.x), c.expected) << c.x;
}

// The bounds themselves still compute: -200 and 200 give the true exponential, 201 and -201 give
// 0. An argument that is too large thus also answers 0, not infinity.
TEST(Guards, ExpCheckAnswersZeroOutsideItsRange) {
  EXPECT_EQ(Exp_Check(201.0), 0.0);
  EXPECT_EQ(Exp_Check(-201.0), 0.0);
  EXPECT_DOUBLE_EQ(Exp_Check(-200.0), std::exp(-200.0));
  EXPECT_DOUBLE_EQ(Exp_Check(200.0), std::exp(200.0));
  EXPECT_EQ(Exp_Check(kNaN), 0.0);
}

// The size of the result alone does not decide the cut: 0.1^25.5, about 3e-26, becomes 0, while
// 1e-30^0.9, about 1e-27, is smaller and is kept.
TEST(Guards, PowCheckCutsVanishingIntegerPowers) {
  struct Case {
    double b, p, expected;
  } cases[] = {{0.1, 25.5, 0.0},  {-0.1, 21.0, 0.0},          {0.0, 3.0, 0.0},
               {0.5, 10.0, 1.0 / 1024}, {2.0, 3.0, 8.0},      {0.5, 0.5, std::sqrt(0.5)},
               {1e-30, 0.9, std::pow(1e-30, 0.9)}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Pow_Check(c.b, c.p), c.expected) << c.b << "^" << c.p;
}

// For a whole n the value is ln((n - 1)!), hence ln 24 for 5 and ln 362880 for 10; at 0.5 it is
// ln(sqrt(pi)).
TEST(Gamma, LogGammaKnownValues) {
  EXPECT_NEAR(Gammln(1.0), 0.0, 1e-8);
  EXPECT_NEAR(Gammln(0.5), 0.5723649429, 1e-8);
  EXPECT_NEAR(Gammln(5.0), std::log(24.0), 1e-8);
  EXPECT_NEAR(Gammln(10.0), std::log(362880.0), 1e-8);
}

// The closed forms are 1 - exp(-x) for a = 1, 1 - exp(-x)(1 + x) for a = 2, one more term x²/2 for
// a = 3 (1 + 0.5 + 0.125 = 1.625) and erf(sqrt(x)) for a = 0.5. The tolerance is relative to the
// expected value.
TEST(Gamma, IncompleteGammaAgainstClosedForms) {
  struct Case {
    float a, x;
    double expected;
  } cases[] = {
      {1.0f, 1.0f, 1.0 - std::exp(-1.0)},                            // series
      {2.0f, 3.0f, 0.8008517265},                                    // continued fraction
      {3.0f, 0.5f, 1.0 - std::exp(-0.5) * 1.625},                    // series
      {0.5f, 2.0f, std::erf(std::sqrt(2.0))},                        // continued fraction
      {0.5f, 0.25f, std::erf(0.5)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Gammp(c.a, c.x), c.expected, 3e-7 * c.expected) << c.a << ", " << c.x;
  }
  EXPECT_EQ(Gammp(2.0f, 0.0f), 0.0);
}

TEST(Gamma, FailuresComeBackAsMinusOne) {
  EXPECT_EQ(Gser(1.0f, -1.0f), -1.0);
  EXPECT_EQ(Gammp(1.0f, -1.0f), -1.0);
  EXPECT_EQ(Gammp(0.0f, 1.0f), -1.0);
  // Near the mean of a very large a neither expansion converges in its term limit; the failure
  // must reach the caller as -1, not as 1 - (-1) = 2.
  EXPECT_EQ(Gser(500.0f, 498.9f), -1.0);
  EXPECT_EQ(Gammp(500.0f, 498.9f), -1.0);
  EXPECT_EQ(Gcf(10000.0f, 10001.5f), -1.0);
  EXPECT_EQ(Gammp(10000.0f, 10001.5f), -1.0);
  // Half of each argument gives a = 10000 and x = 10001.5, the pair that fails just above, so the
  // failure has to pass through Chi as well.
  EXPECT_EQ(Chi(20003.0f, 20000.0f, 1.0f), -1.0f);
}

TEST(Beta, IncompleteBetaKnownValues) {
  // For whole a and b this is a binomial tail: two or more successes in four trials at 0.4, 0.3456
  // + 0.1536 + 0.0256 = 0.5248.
  EXPECT_NEAR(Betai(2.0f, 3.0f, 0.4f), 0.5248, 1e-6);
  EXPECT_NEAR(Betai(1.0f, 1.0f, 0.3f), 0.3, 1e-6);
  EXPECT_NEAR(Betai(3.0f, 2.0f, 0.6f), 1.0 - 0.5248, 1e-6);  // I_x(a, b) = 1 - I_(1-x)(b, a)
  EXPECT_EQ(Betai(2.0f, 3.0f, 0.0f), 0.0);
  EXPECT_EQ(Betai(2.0f, 3.0f, 1.0f), 1.0);
  EXPECT_EQ(Betai(2.0f, 3.0f, 1.5f), -1.0);
  EXPECT_EQ(Betai(2.0f, 3.0f, -0.1f), -1.0);
}

TEST(FDistribution, UpperTailKnownValues) {
  // Fdist takes the degrees of freedom first and F last, whereas FProb takes F first. With (2, 2)
  // the tail is 1 / (1 + F), here 1/4.
  EXPECT_NEAR(Fdist(2.0f, 2.0f, 3.0f), 0.25, 1e-6);
  EXPECT_NEAR(Fdist(1.0f, 1.0f, 1.0f), 0.5, 1e-6);
  // F with one numerator degree is a squared t; for two denominator degrees the tail is 1 - sqrt(F
  // / (F + 2)) = 1 - sqrt(20/22).
  EXPECT_NEAR(Fdist(1.0f, 2.0f, 20.0f), 0.046537, 1e-6);
  EXPECT_NEAR(Fdist(3.0f, 4.0f, 0.0f), 1.0, 1e-12);
}

TEST(FDistribution, ExactSeriesMatchesTheIncompleteBeta) {
  // Each parity path of the series, the odd pair with one denominator degree (whose gamma
  // ratio is 2/pi, not 2/sqrt(pi)), and large denominators where the ratio grows like sqrt(v2).
  struct Case {
    float F;
    unsigned v1, v2;
  } cases[] = {{0.5f, 1, 1},   {2.5f, 3, 1},   {1.0f, 3, 1},  {7.0f, 5, 1},   {2.5f, 1, 5},
               {1.0f, 3, 5},   {7.0f, 5, 7},   {2.5f, 1, 4},  {0.5f, 3, 8},   {2.5f, 2, 5},
               {1.0f, 4, 3},   {7.0f, 6, 6},   {1.0f, 3, 601}, {2.5f, 7, 999}, {1.0f, 4, 600}};
  for (const Case& c : cases) {
    EXPECT_NEAR(FProb(c.F, c.v1, c.v2), Fdist(c.v1, c.v2, c.F), 1e-5)
        << c.F << " (" << c.v1 << ", " << c.v2 << ")";
  }
  // A tail above the chi-square limit's cut-off is still the F tail, not the chi-square tail.
  EXPECT_NEAR(FProb(20.0f, 1, 2), 0.046537, 1e-6);
  // The reciprocal of F(3, 1) is F(1, 3), so this is the chance that |t| with 3 degrees stays
  // below 1: 1/3 + sqrt(3) / (2 pi).
  EXPECT_NEAR(FProb(1.0f, 3, 1), 0.608998, 1e-6);
}

TEST(FDistribution, ExactSeriesEdges) {
  // At F = 0 the whole distribution lies above, so the tail is 1 whichever parity path is taken.
  EXPECT_EQ(FProb(0.0f, 3, 4), 1.0);
  EXPECT_EQ(FProb(0.0f, 3, 5), 1.0);
  EXPECT_EQ(FProb(0.0f, 2, 4), 1.0);
  EXPECT_EQ(FProb(-1.0f, 3, 4), -1.0);
  EXPECT_EQ(FProb(1.0f, 0, 4), -1.0);
  EXPECT_EQ(FProb(1.0f, 3, 0), -1.0);
}

// The third argument selects the direction: 1 turns a chi-square value into its lower-tail
// probability, 2 turns a probability back into the value. The quantiles get a wider tolerance than
// the probabilities.
TEST(ChiSquare, DistributionAndQuantile) {
  EXPECT_NEAR(Chi(3.841459f, 1.0f, 1.0f), 0.95, 1e-5);
  EXPECT_NEAR(Chi(18.307038f, 10.0f, 1.0f), 0.95, 1e-5);
  EXPECT_NEAR(Chi(0.95f, 1.0f, 2.0f), 3.841, 0.003);
  EXPECT_NEAR(Chi(0.95f, 10.0f, 2.0f), 18.307, 0.003);
  EXPECT_NEAR(Chi(0.05f, 10.0f, 2.0f), 3.940, 0.003);
}

TEST(ChiSquare, QuantilesItCannotFormAreMinusOne) {
  EXPECT_EQ(Chi(0.95f, 80.0f, 2.0f), -1.0f);  // the quantile lies beyond the bracket [0, 100]
  EXPECT_EQ(Chi(1.5f, 10.0f, 2.0f), -1.0f);
  EXPECT_EQ(Chi(-0.1f, 10.0f, 2.0f), -1.0f);
  EXPECT_EQ(Chi(0.5f, 0.0f, 2.0f), -1.0f);
  // A selector other than 1 or 2 is refused as well.
  EXPECT_EQ(Chi(3.0f, 10.0f, 3.0f), -1.0f);
  EXPECT_EQ(Gammi(5.0f, 1.5f), -1.0f);
}

// The confidence is two-sided: 0.95 leaves 2.5% in each tail, hence 2.228 for 10 degrees. One
// degree has the closed form tan(pi x / 2), which is 1 at 0.5, and two degrees x sqrt(2 / (1 -
// x²)), which is 0.8165 there.
TEST(StudentT, CriticalValuesAgainstTables) {
  struct Case {
    unsigned v;
    float x;
    double expected;
  } cases[] = {{1, 0.95f, 12.706}, {2, 0.95f, 4.303},  {10, 0.95f, 2.228}, {30, 0.99f, 2.750},
               {1000, 0.95f, 1.962}, {1, 0.5f, 1.0},   {2, 0.5f, 0.8165},  {5, 0.90f, 2.015},
               {1, 0.99f, 63.657},  {2, 0.99f, 9.925}};
  for (const Case& c : cases) EXPECT_NEAR(Ttabl(c.v, c.x), c.expected, 1e-3) << c.v << ", " << c.x;
}

TEST(StudentT, NegativeConfidenceMirrorsAndBadArgumentsAreRefused) {
  EXPECT_DOUBLE_EQ(Ttabl(10, -0.95f), -Ttabl(10, 0.95f));
  EXPECT_DOUBLE_EQ(Ttabl(1, -0.95f), -Ttabl(1, 0.95f));
  EXPECT_EQ(Ttabl(0, 0.95f), kNoValue);
  EXPECT_EQ(Ttabl(5, 1.0f), kNoValue);
  EXPECT_EQ(Ttabl(5, -1.0f), kNoValue);
  // Confidence is a fraction, so a percentage is out of range.
  EXPECT_EQ(Ttabl(5, 95.0f), kNoValue);
}

// p is the probability below the critical value, so 0.95 leaves 5% above it. For (2, 2) the
// quantile is p / (1 - p) = 19, and for (1, 1) it is the squared t value, 12.706² = 161.4.
TEST(FCritical, CriticalValuesAgainstTables) {
  struct Case {
    unsigned v1, v2;
    float p;
    double expected;
  } cases[] = {{2, 10, 0.95f, 4.103},  {5, 10, 0.95f, 3.326}, {10, 5, 0.95f, 4.735}, {1, 1, 0.95f, 161.4},
               {2, 20, 0.99f, 5.849},  {2, 2, 0.95f, 19.00},  {1, 10, 0.95f, 4.965}, {1, 2, 0.95f, 18.51},
               {20, 2, 0.99f, 99.45},  {4, 4, 0.95f, 6.388}};
  for (const Case& c : cases) {
    EXPECT_NEAR(FTabl(c.v1, c.v2, c.p), c.expected, 0.005 * c.expected)
        << c.v1 << ", " << c.v2 << ", " << c.p;
  }
  // One numerator degree runs through the t quantile near the centre, where the normal
  // approximation costs about half a percent.
  EXPECT_NEAR(FTabl(3, 1, 0.95f), 215.7, 0.01 * 215.7);
}

TEST(FCritical, OneDegreeCasesFollowTheTQuantile) {
  for (unsigned v : {1u, 2u, 7u, 25u}) {
    const double t = Ttabl(v, 0.95f);
    EXPECT_DOUBLE_EQ(FTabl(1, v, 0.95f), t * t) << v;
    // The reciprocal of F(v, 1) is F(1, v), so its 95% point is one over the 5% point there, the
    // square of t at confidence 0.05. The subtraction stays in float: 1.0f - 0.95f is not exactly
    // 0.05f, and the relative tolerance of 1e-9 would show the difference.
    const double s = Ttabl(v, 1.0f - 0.95f);
    EXPECT_NEAR(FTabl(v, 1, 0.95f), 1.0 / (s * s), 1e-9 / (s * s)) << v;
  }
}

TEST(FCritical, RefusesWhatHasNoQuantile) {
  struct Case {
    unsigned v1, v2;
    // The last case covers the path through the t quantile, which must refuse a percentage too.
    float p;
  } cases[] = {{2, 10, 95.0f}, {2, 10, 0.0f}, {2, 10, 1.0f}, {2, 10, -0.5f},
               {0, 10, 0.95f}, {2, 0, 0.95f}, {0, 0, 0.95f}, {1, 10, 95.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(FTabl(c.v1, c.v2, c.p), kNoValue) << c.v1 << ", " << c.v2 << ", " << c.p;
  }
}

TEST(NormalQuantile, KnownValuesAndScaling) {
  EXPECT_NEAR(NormInv(0.5f, 0.0f, 1.0f), 0.0, 1e-7);
  EXPECT_NEAR(NormInv(0.975f, 0.0f, 1.0f), 1.960, 1e-3);
  EXPECT_NEAR(NormInv(0.025f, 0.0f, 1.0f), -1.960, 1e-3);
  EXPECT_NEAR(NormInv(0.001f, 0.0f, 1.0f), -3.090, 0.002 * 3.090);
  EXPECT_NEAR(NormInv(0.975f, 10.0f, 2.0f), 10.0 + 2.0 * NormInv(0.975f, 0.0f, 1.0f), 1e-5);
}

TEST(NormalQuantile, UndefinedProbabilitiesGiveNoValue) {
  // NaN fails every ordered comparison, so a check that only asks whether p is too low or too high
  // would let it through.
  for (float p : {0.0f, 1.0f, -0.1f, 1.5f, 95.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // 1e38 has no exact float, so the expected value is narrowed to match the float result.
    EXPECT_EQ(NormInv(p, 0.0f, 1.0f), static_cast<float>(kNoValue)) << p;
  }
}

TEST(ModPower, PerVariableFromResidualAndDataVariance) {
  Matrix x, e, out;
  numtest::fill(x, {{1, 2, 3, 4}, {5, 5, 5, 5}, {2, 4, 6, 8}});
  numtest::fill(e, {{0.5f, -0.5f, 0.5f, -0.5f}, {1, 1, 1, 1}, {0, 0, 0, 0}});
  // The result has one column per variable: modelling power in row 1, residual variance in row 2
  // and data variance in row 3. For variable 1 the squared residuals sum to 1 and the squared
  // deviations from the mean 2.5 to 5, so the variances are 1/2 and 5/3, their ratio 0.3 and the
  // power 1 - sqrt(0.3).
  ASSERT_TRUE(ModPower(x, e, 1, 1, out));
  ASSERT_EQ(out.GetCols(), 3u);
  ASSERT_EQ(out.GetRows(), 3u);
  // Residual divisor 4 - 1 - 1 = 2, data divisor 3.
  EXPECT_FLOAT_EQ(out.Get(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(out.Get(3, 1), 5.0f / 3);
  EXPECT_NEAR(out.Get(1, 1), 1 - std::sqrt(0.3), 1e-6);
  EXPECT_EQ(out.Get(1, 2), 1.0f);  // no data variance
  EXPECT_EQ(out.Get(1, 3), 1.0f);  // no residual
  // The data must come back unchanged.
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{1, 2, 3, 4}));

  Matrix narrow;
  numtest::fill(narrow, {{1, 2, 3, 4}});
  // One residual column cannot be matched with three data columns.
  EXPECT_FALSE(ModPower(x, narrow, 1, 1, out));
}

TEST(ModPower, MoreFactorsThanRowsDivideTheResidualByOne) {
  Matrix x, e, out;
  numtest::fill(x, {{1, 2, 3, 4}});
  numtest::fill(e, {{0.5f, -0.5f, 0.5f, -0.5f}});
  ASSERT_TRUE(ModPower(x, e, 3, 5, out));
  // The divisor 4 - 3 - 5 = -4 is replaced by 1, so the residual variance is the plain sum of
  // squares, 1, and its ratio to 5/3 is 0.6.
  EXPECT_FLOAT_EQ(out.Get(2, 1), 1.0f);
  EXPECT_NEAR(out.Get(1, 1), 1 - std::sqrt(0.6), 1e-6);
}
