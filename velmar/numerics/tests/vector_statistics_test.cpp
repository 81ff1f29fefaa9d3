/*
 * Checks the medians, variances, sums, searches and scalings of vectors against small
 * hand-computed values. Ranges are 1-based with both ends included, and an end of 0 stands for the
 * last element. Failures show as huge results, 1e38 or 1e308, and in some cases also as a declared
 * error, so the tests check both. The value 1e38 doubles as the mark of an empty cell, which some
 * reductions skip and others count.
 */
#include <cmath>
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class VectorStatisticsTest : public numtest::NumericTest {};

TEST_F(VectorStatisticsTest, Medians) {
  // An even count answers the mean of the two middle values: 5, 1, 4, 2 gives (2 + 4) / 2 = 3. An
  // empty vector answers 1e38.
  struct Case {
    std::vector<float> in;
    bool checkSorted;
    float median;
  } cases[] = {
      {{3, 1, 2}, true, 2},       {{1, 2, 3, 4}, true, 2.5f}, {{4, 3, 2, 1}, true, 2.5f},
      {{2, 2, 9, 1}, true, 2},    {{7}, true, 7},             {{5, 1, 4, 2}, false, 3},
      {{}, true, 1e38f},
  };
  for (const Case& c : cases) {
    Vector v(static_cast<ULONG>(c.in.size()), 0);
    v.Copy(c.in.data());
    EXPECT_EQ(v.Median(c.checkSorted), c.median);
    // The elements must keep their order, even when the input was not sorted.
    EXPECT_EQ(values(v), c.in);
  }
}

TEST_F(VectorStatisticsTest, VarianceIsTwoPassAndFailsBelowTwoElements) {
  Vector v;
  fill(v, {4});
  // One element leaves nothing to divide by in the n - 1 form, so that fails with 1e308, while the
  // population form divides by n and answers 0.
  EXPECT_EQ(v.Variance(), 1e308);
  EXPECT_EQ(v.VariancePop(), 0.0);
  fill(v, {1, 2, 3, 4});
  // The squared deviations from 2.5 add up to 5, divided here by 3 and below by 4.
  EXPECT_DOUBLE_EQ(v.Variance(), 5.0 / 3);
  EXPECT_DOUBLE_EQ(v.VariancePop(), 1.25);
  // Values whose squares cancel badly in the one-pass form.
  Vector c(100, 0);
  c.Set(0.1f, 1, 0);
  EXPECT_EQ(c.Variance(), 0.0);
  Vector d(50, 0);
  d.Set(123.456f, 1, 0);
  EXPECT_EQ(d.Variance(), 0.0);
  EXPECT_EQ(d.VariancePop(), 0.0);
}

TEST_F(VectorStatisticsTest, ReductionsOverRanges) {
  Vector v;
  fill(v, {2, -3, 1e38f, 4});
  EXPECT_DOUBLE_EQ(v.Sum(1, 2), -1);
  EXPECT_DOUBLE_EQ(v.SumAbs(1, 2), 5);
  EXPECT_DOUBLE_EQ(v.SumOfSquares(1, 2), 13);
  EXPECT_DOUBLE_EQ(v.Mean(1, 2), -0.5);
  EXPECT_DOUBLE_EQ(v.Prod(1, 2), -6);
  EXPECT_FLOAT_EQ(v.Mag(1, 2), std::sqrt(13.0f));
  EXPECT_EQ(v.Min(), -3.0f);
  EXPECT_EQ(v.Max(), 1e38f);
  // Max counts 1e38 like any other value; MaxNoMT passes over it as empty and finds 4.
  EXPECT_EQ(v.MaxNoMT(), 4.0f);
  EXPECT_EQ(v.IndexOfMax(1, 2), 1u);
  EXPECT_EQ(v.IndexOfMin(), 2u);
  EXPECT_EQ(v.FindFirst(4, 1, 0, 0), 4u);
  EXPECT_EQ(v.CountMatching(4), 1);
  // A start past the four elements answers -1, which keeps a bad range apart from a count of 0.
  EXPECT_EQ(v.CountMatching(4, 5, 0), -1);
  EXPECT_FALSE(v.AllNonEmptyValues());
  // The 1e38 is left out of the divisor as well: (2 - 3 + 4) / 3 = 1.
  EXPECT_FLOAT_EQ(v.MeanIgnoreValue(1e38f), 1);
  // The result holds 1-based positions and belongs to the caller, who deletes it. No match gives
  // null, not an empty vector.
  Vector* found = v.GenIndicesMatching(-3);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(values(*found), (std::vector<float>{2}));
  delete found;
  EXPECT_EQ(v.GenIndicesMatching(9), nullptr);
}

TEST_F(VectorStatisticsTest, BadRangesAnswerTheFailureValues) {
  Vector v;
  std::string source;
  EXPECT_EQ(v.Sum(), 1e308);
  EXPECT_EQ(testkit::TakeError(), 10182u);
  Vector two;
  fill(two, {1, 2});
  EXPECT_EQ(two.Sum(3, 0), 1e308);
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColSum (unsigned long, unsigned long, unsigned long): row index");
  // A reversed range whose ends both exist is merely empty and sums to 0, unlike a start past the
  // last row.
  EXPECT_EQ(two.Sum(2, 1), 0.0);
  EXPECT_EQ(two.Mean(3, 0), double(1e38f));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ColMean (unsigned long, unsigned long, unsigned long): row index");
  float min, max;
  EXPECT_FALSE(v.Range(min, max));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Vector::Range (float &, float &, unsigned long, unsigned long)");
  Vector other;
  // Two empty vectors declare the bad range, whereas the differing lengths 0 and 1 below give the
  // same 1e38 with no error.
  EXPECT_EQ(v.Distance(&other), 1e38f);
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Vector::Distance (Vector *, unsigned long, unsigned long): uEndIndex");
  fill(other, {1});
  EXPECT_EQ(v.Distance(&other), 1e38f);
  EXPECT_EQ(testkit::TakeError(), 0u);
  EXPECT_EQ(v.Dot(&other), 1e308);
  EXPECT_EQ(v.Prod(), 1e308);
  EXPECT_EQ(v.MinNoMT(), 1e38f);
  fill(v, {1e38f, 1e38f});
  EXPECT_EQ(v.MinNoMT(), 1e38f);
  fill(v, {1e30f, 1e30f});
  // The product 1e60 is clamped to 1e38 and reported as an overflow.
  EXPECT_EQ(v.Product(), 1e38f);
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Vector::Product (unsigned long, unsigned long)");
}

TEST_F(VectorStatisticsTest, ScalingsDivideByTheirMeasure) {
  Vector v;
  fill(v, {3, 4});
  // Norm2 divides by the magnitude, here 5; Normalize below divides by the sum, 1 + 3 = 4.
  EXPECT_TRUE(v.Norm2());
  EXPECT_EQ(values(v), (std::vector<float>{0.6f, 0.8f}));
  fill(v, {1, 3});
  EXPECT_TRUE(v.Normalize());
  EXPECT_EQ(values(v), (std::vector<float>{0.25f, 0.75f}));
  fill(v, {2, 4, 6});
  // Each value becomes (x - 2) / (6 - 2), so the smallest maps to 0 and the largest to 1.
  EXPECT_TRUE(v.RangeScale());
  EXPECT_EQ(values(v), (std::vector<float>{0, 0.5f, 1}));
  fill(v, {0, 0});
  EXPECT_FALSE(v.Norm2());
  EXPECT_EQ(testkit::TakeError(), 10177u);
  fill(v, {1, 1.5f});
  // The spread between 1 and 1.5 is exactly 0.5, which a tolerance of 0.5 still accepts.
  EXPECT_TRUE(v.IsInvariant(0.5f));
  EXPECT_FALSE(v.IsInvariant(0.4f));
  EXPECT_TRUE(v.Contains(1.45f, 0.1f));
  EXPECT_FALSE(v.Contains(1.2f, 0.1f));
}

}  // namespace
