/*
 * Checks the arithmetic of vectors: what is left in the elements, what is returned and which error
 * is declared. The operations differ in how they fail, and the tests fix that: scaling clamps and
 * carries on, while element-wise sums and divisions stop at the first bad element and keep what
 * was done before it. Aliased operands and products with a matrix are covered too, followed by the
 * conditional replacements.
 */
#include <cmath>
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class VectorArithmeticTest : public numtest::NumericTest {};

TEST_F(VectorArithmeticTest, ADivisorWithinTheToleranceChangesNothing) {
  Vector v;
  fill(v, {1, 2});
  std::string source;
  // The divisor 1e-7 is below the tolerance of about 1.19e-7, so it counts as zero.
  EXPECT_FALSE(v.Div(0.0000001f, 1.1920929e-7f));
  EXPECT_EQ(testkit::TakeError(&source), 10177u);
  EXPECT_EQ(source, "Vector :: Div (float, float)");
  EXPECT_EQ(values(v), (std::vector<float>{1, 2}));
  EXPECT_TRUE(v.Div(2.0f));
  EXPECT_EQ(values(v), (std::vector<float>{0.5f, 1}));
}

TEST_F(VectorArithmeticTest, ProductsPastEitherLimitAreClampedAndReported) {
  Vector v;
  fill(v, {1e10f, 1});
  std::string source;
  // 1e10 * 1e30 = 1e40 is past the limit and becomes 1e38. The loop still goes on, so the second
  // element is multiplied as usual although the call answers false.
  EXPECT_FALSE(v.Mul(1e30f));
  EXPECT_EQ(values(v), (std::vector<float>{1e38f, 1e30f}));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Vector::Mul (float)");

  fill(v, {-1e10f, 2});
  EXPECT_FALSE(v.Mul(1e30f));
  EXPECT_EQ(values(v), (std::vector<float>{-1e38f, 2e30f}));
  EXPECT_EQ(testkit::TakeError(), 10178u);

  Vector a, b;
  fill(a, {-1e20f, 3});
  fill(b, {1e20f, 2});
  EXPECT_FALSE(a.Mul(&b));
  EXPECT_EQ(values(a), (std::vector<float>{-1e38f, 6}));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Vector::Mul (Vector *)");
}

TEST_F(VectorArithmeticTest, SumsStopAtTheFirstOverflow) {
  Vector a, b;
  fill(a, {1, 9e37f, -9e37f, 1});
  fill(b, {1, 9e37f, -9e37f, 1});
  std::string source;
  // 9e37 + 9e37 passes 1e38, and the sum stops there without storing it. Element 1 is already 2;
  // elements 2 to 4 keep their old values, even the last, whose sum would fit.
  EXPECT_FALSE(a.Add(&b));
  EXPECT_EQ(values(a), (std::vector<float>{2, 9e37f, -9e37f, 1}));
  EXPECT_EQ(testkit::TakeError(&source), 10178u);
  EXPECT_EQ(source, "Vector::Add (Vector *)");

  Vector c, d, r;
  fill(c, {5, 6, 7});
  fill(d, {1, 2});
  // Only two elements come out, 5 - 1 and 6 - 2, although c has a third.
  EXPECT_TRUE(r.Sub(&c, &d));
  EXPECT_EQ(values(r), (std::vector<float>{4, 4}));
  EXPECT_TRUE(d.Add(&c, &d));  // the second operand is this vector
  EXPECT_EQ(values(d), (std::vector<float>{6, 8}));
}

TEST_F(VectorArithmeticTest, ElementWiseDivisionStopsAtAZeroDivisor) {
  Vector a, b;
  fill(a, {4, 6, 8});
  fill(b, {2, 0, 4});
  std::string source;
  // 4 / 2 is stored before the zero divisor is met, and 8 / 4 is never reached.
  EXPECT_FALSE(a.Div(&b));
  EXPECT_EQ(values(a), (std::vector<float>{2, 6, 8}));
  EXPECT_EQ(testkit::TakeError(&source), 10177u);
  EXPECT_EQ(source, "Vector::Div (Vector *)");
  fill(b, {1, 2});
  // Lengths 3 and 2 do not match; this is refused without declaring an error.
  EXPECT_FALSE(a.Div(&b));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(VectorArithmeticTest, MatrixProductsInBothOrientations) {
  Matrix m;
  numtest::fill(m, {{1, 2, 3}, {4, 5, 6}});  // two columns, three rows
  Vector x, y;
  fill(x, {1, 1, 2});
  // Each result is one column times x: 1 + 2 + 2 * 3 = 9 and 4 + 5 + 2 * 6 = 21.
  EXPECT_TRUE(y.Mul(&x, &m));  // M^T x
  EXPECT_EQ(values(y), (std::vector<float>{9, 21}));
  fill(x, {1, 2});
  EXPECT_TRUE(y.Prod(&m, &x));  // M x
  EXPECT_EQ(values(y), (std::vector<float>{9, 12, 15}));
  // The result is also the operand and grows from 2 to 3 elements, so the old values must outlast
  // the computation. Afterwards x no longer fits the two columns of m, which the next product
  // reports.
  EXPECT_TRUE(x.Prod(&m, &x));
  EXPECT_EQ(values(x), (std::vector<float>{9, 12, 15}));
  std::string source;
  EXPECT_FALSE(y.Prod(&m, &x));
  EXPECT_EQ(testkit::TakeError(&source), 10181u);
  EXPECT_EQ(source, "Vector::Prod (Matrix *, Vector *)");
}

TEST_F(VectorArithmeticTest, ReplaceByComparisonKind) {
  struct Case {
    ULONG kind;
    std::vector<float> expected;
  } cases[] = {
      {CmpLess, {0, 2, 3}}, {CmpLessEqual, {0, 0, 3}}, {CmpEqual, {1, 0, 3}},
      {CmpGreaterEqual, {1, 0, 0}}, {CmpGreater, {1, 2, 0}}, {7, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Vector v;
    fill(v, {1, 2, 3});
    // Elements that compare with 2 in the given way become 0. Kind 7 is none of the comparisons
    // and changes nothing.
    v.Replace(2, 0, c.kind, 0.5f);
    EXPECT_EQ(values(v), c.expected) << c.kind;
  }
  Vector v;
  fill(v, {1, 2, 3});
  // The last two arguments are the range. From 3 to 2 it is empty and nothing is replaced; from 1
  // to 2 it holds one match, the 2, which becomes 0.
  EXPECT_EQ(v.Replace(2, 0, CmpGreaterEqual, 0, 3, 2), 0u);
  EXPECT_EQ(v.Replace(2, 0, CmpGreaterEqual, 0, 1, 2), 1u);
  v.Set(1, std::nanf(""));
  v.Set(3, 2.75f);
  EXPECT_TRUE(v.ReplaceNAN(-1));
  v.Trunc();
  EXPECT_EQ(values(v), (std::vector<float>{-1, 0, 2}));
}

}  // namespace
