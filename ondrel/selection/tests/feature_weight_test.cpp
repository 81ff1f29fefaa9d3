/*
 * Checks the two class-separation weights against a slow, plain version of their formulas, and
 * then the stepwise selection built on them. The plain version takes count, sum, squares, mean and
 * variance per class and combines them over each pair of classes to find the best column. Both
 * sides must name the same 1-based column. The selection tests also look at the input matrix,
 * because the selection changes it, and the last test covers the declared errors.
 */
#include "ondrel/selection/feature_weight.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using FeatureWeight = numtest::NumericTest;

// One class's figures for one column; the variance divides by n - 1 and is held at 1e-8 or more,
// so that a class of equal values can't make a weight divide by zero.
struct Figures {
  double n = 0, sum = 0, squares = 0, mean = 0, variance = 0;
};

// Per class figures of column c, written out plainly.
std::vector<Figures> figures(Matrix& x, const std::vector<float>& y, ULONG c, const std::vector<float>& classes) {
  std::vector<Figures> out;
  for (float k : classes) {
    Figures f;
    for (ULONG i = 1; i <= x.GetRows(); ++i)
      if (y[i - 1] == k) f.n += 1, f.sum += x.Get(c, i), f.squares += double(x.Get(c, i)) * x.Get(c, i);
    f.mean = f.sum / f.n;
    for (ULONG i = 1; i <= x.GetRows(); ++i)
      if (y[i - 1] == k) f.variance += (x.Get(c, i) - f.mean) * (x.Get(c, i) - f.mean);
    f.variance = std::max(f.variance / (f.n - 1), 1e-8);
    out.push_back(f);
  }
  return out;
}

// Pairs of classes are summed for the Fisher weight and multiplied for the variance weight, hence
// the starts at 0 and 1. The variance term is twice the mean squared difference over all
// cross-class sample pairs, divided by the summed variances. On equal weights the lower column
// stays.
ULONG plainBest(Matrix& x, const std::vector<float>& y, bool variance) {
  const std::vector<float> classes{1, 2, 3};
  ULONG best = 0;
  double top = 0;
  for (ULONG c = 1; c <= x.GetCols(); ++c) {
    const auto f = figures(x, y, c, classes);
    double w = variance ? 1 : 0;
    for (size_t k = 0; k < 3; ++k)
      for (size_t l = k + 1; l < 3; ++l) {
        const double s = f[k].variance + f[l].variance;
        if (variance)
          w *= 2 * (f[l].squares / f[l].n + f[k].squares / f[k].n - 2 * f[k].sum * f[l].sum / (f[k].n * f[l].n)) / s;
        else
          w += (f[k].mean - f[l].mean) * (f[k].mean - f[l].mean) / s;
      }
    if (best == 0 || w > top) best = c, top = w;
  }
  return best;
}

// Column 2 has class means 1/3, 26/3 and 13/3 with variance 1/3 each, so its Fisher weight is
// about 104.2 + 24 + 28.2 = 156.3, the highest. Column 3 has mean 2 in every class and so weighs
// 0.
void data(Matrix& x, Vector& y) {
  numtest::fill(x, {{1, 2, 1.5f, 4, 5, 4.5f, 2, 3, 2.2f},
                    {0, 1, 0, 9, 8, 9, 4, 5, 4},
                    {3, 1, 2, 2, 3, 1, 3, 2, 1},
                    {5, 6, 5, 1, 1, 2, 9, 9, 8}});
  numtest::fill(y, {1, 1, 1, 2, 2, 2, 3, 3, 3});
}

TEST_F(FeatureWeight, BothWeightsPickTheVariableThePlainFormulaPicks) {
  Matrix x;
  Vector y;
  data(x, y);
  const std::vector<float> classes = numtest::values(y);
  EXPECT_EQ(FisherWeightMaxIdx(&x, &y), plainBest(x, classes, false));
  EXPECT_EQ(VarianceWeightMaxIdx(&x, &y), plainBest(x, classes, true));
  EXPECT_NE(plainBest(x, classes, false), 3u);
}

TEST_F(FeatureWeight, SelectionDeflatesAndKeepsThePickThatEndsIt) {
  Matrix x;
  Vector y;
  data(x, y);
  // Taken before the selection runs, since that zeroes the picked column in x itself.
  const ULONG first = FisherWeightMaxIdx(&x, &y);
  std::unique_ptr<Vector> r(SelectFeatureWeight(&x, &y, 2, 0));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Size(), 2u);
  EXPECT_EQ(r->Get(1), float(first));
  EXPECT_NE(r->Get(2), float(first));
  EXPECT_EQ(numtest::column(x, first), std::vector<float>(9, 0));

  // Every column a multiple of the first: the first pick explains all and is kept.
  Matrix m;
  numtest::fill(m, {{1, 2, 3, 7, 8, 9}, {2, 4, 6, 14, 16, 18}, {-1, -2, -3, -7, -8, -9}});
  Vector c;
  numtest::fill(c, {1, 1, 1, 2, 2, 2});
  // Three are wanted, but after the first pick nothing is left in the other columns, so the result
  // has one entry.
  r.reset(SelectFeatureWeight(&m, &c, 3, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Size(), 1u);
}

TEST_F(FeatureWeight, DataWithoutRangeAndTooFewClassesOrSamplesAreDeclared) {
  Matrix flat(2, 4);
  flat.Set(3.0f);
  Vector y;
  numtest::fill(y, {1, 1, 2, 2});
  EXPECT_EQ(SelectFeatureWeight(&flat, &y, 1, 0), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrZeroDivisor);
  EXPECT_EQ(source, "SelectFeatureWeight");

  struct Case {
    std::initializer_list<float> classes;
    bool variance;
    const char *text, *source;
  };
  // A weight needs two classes to compare and two samples in each for the n - 1 divisor. Column
  // numbers start at 1, so 0 can mean failure.
  for (const Case& k : {Case{{1, 1, 1, 1}, false, "The number of classes", "FisherWeightMaxIdx"},
                        Case{{1, 1, 1, 2}, true, "The smallest class size", "VarianceWeightMaxIdx"}}) {
    Matrix x;
    numtest::fill(x, {{1, 2, 3, 4}});
    Vector c;
    numtest::fill(c, k.classes);
    EXPECT_EQ(k.variance ? VarianceWeightMaxIdx(&x, &c) : FisherWeightMaxIdx(&x, &c), 0u);
    EXPECT_EQ(testkit::NewestErrorParamText(), k.text);
    EXPECT_EQ(testkit::TakeError(&source), 20025u);
    EXPECT_EQ(source, k.source);
  }
}

}  // namespace
}  // namespace ondrel
