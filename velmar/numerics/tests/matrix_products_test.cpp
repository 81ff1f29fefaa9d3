/*
 * Checks matrix products, inversion, transposition, row distances and element and row arithmetic
 * against small results worked by hand. Matrices are filled column by column and read as (column,
 * row), both counted from 1. An operation writes into the matrix it is called on and answers false
 * on failure; the tests then take the declared error, which also clears it for the next check.
 */
#include <cmath>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;
using numtest::values;

namespace {

class MatrixProductsTest : public numtest::NumericTest {
 protected:
  // Rows (1,2),(3,4),(5,6): two columns of three rows.
  static void sample(Matrix& x) { fill(x, {{1, 3, 5}, {2, 4, 6}}); }

  // A failed ASSERT leaves this helper only, so the calling test runs on after a wrong shape. A
  // tolerance of 0 demands exact equality, which suits results that are small whole numbers.
  static void expectColumns(Matrix& m, std::vector<std::vector<float>> columns, float tol) {
    ASSERT_EQ(m.GetCols(), columns.size());
    for (ULONG c = 1; c <= m.GetCols(); ++c) {
      ASSERT_EQ(m.GetRows(), columns[c - 1].size());
      for (ULONG r = 1; r <= m.GetRows(); ++r) EXPECT_NEAR(m.Get(c, r), columns[c - 1][r - 1], tol) << c << "," << r;
    }
  }
};

TEST_F(MatrixProductsTest, CrossProductsAndProductsOfTheThreeByTwoMatrix) {
  Matrix x, r;
  sample(x);
  // Cell (1,1) is the first column with itself, 1 + 9 + 25 = 35, and (2,1) is the two columns
  // together, 2 + 12 + 30 = 44. mmT pairs rows instead: rows 1 and 2 give 1*3 + 2*4 = 11.
  ASSERT_TRUE(r.mTm(&x));
  expectColumns(r, {{35, 44}, {44, 56}}, 0);
  ASSERT_TRUE(r.mmT(&x));
  expectColumns(r, {{5, 11, 17}, {11, 25, 39}, {17, 39, 61}}, 0);
  ASSERT_TRUE(r.mTa(&x, &x));
  expectColumns(r, {{35, 44}, {44, 56}}, 0);
  ASSERT_TRUE(r.maT(&x, &x));
  expectColumns(r, {{5, 11, 17}, {11, 25, 39}, {17, 39, 61}}, 0);

  Matrix b;
  fill(b, {{1, 0}, {0, 1}, {1, 1}});  // 2 x 3: columns e1, e2, e1 + e2
  ASSERT_TRUE(r.Mul(&x, &b));
  expectColumns(r, {{1, 3, 5}, {2, 4, 6}, {3, 7, 11}}, 0);
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(MatrixProductsTest, ProductsIntoAnOperandUseItsOriginalValues) {
  Matrix x, b;
  sample(x);
  fill(b, {{1, 1}, {0, 2}});
  // The result replaces an operand, so the old cells must be read before they are overwritten. The
  // first new column is the sum of the two old ones, 1 + 2 = 3, and the next product starts from
  // these new values: 9 + 49 + 121 = 179.
  ASSERT_TRUE(x.Mul(&x, &b));
  expectColumns(x, {{3, 7, 11}, {4, 8, 12}}, 0);
  ASSERT_TRUE(x.mTm(&x));
  expectColumns(x, {{179, 200}, {200, 224}}, 0);
}

TEST_F(MatrixProductsTest, AnOverflowingCrossProductDeclaresItsErrorAndLeavesNoResult) {
  struct Case {
    float big;
    bool rows;
    const char* source;
  } cases[] = {
      {1e20f, false, "Matrix::mTm (Matrix *) 1"},
      {-1e20f, false, "Matrix::mTm (Matrix *) 1"},
      {1e20f, true, "Matrix::mmT (Matrix *) 1"},
  };
  for (const Case& c : cases) {
    Matrix x, r;
    sample(x);
    // The square of 1e20 is 1e40, past the float range, and the sign of the cell makes no
    // difference to it.
    x.Set(1, 2, c.big);
    // r starts with four cells, so the zero counts below prove that the failure emptied it.
    r.Ident(2, 2);
    EXPECT_FALSE(c.rows ? r.mmT(&x) : r.mTm(&x));
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), kErrOverflow);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(r.GetCols(), 0u);
    EXPECT_EQ(r.GetRows(), 0u);
  }
}

TEST_F(MatrixProductsTest, MismatchedOperandsAreRefused) {
  Matrix x, r;
  sample(x);
  std::string source;
  // Mul needs as many columns on the left as rows on the right, here 2 against 3. Below, mTa fails
  // on unequal rows, 3 against 2, and maT on unequal columns, 2 against 1.
  EXPECT_FALSE(r.Mul(&x, &x));
  EXPECT_EQ(testkit::TakeError(&source), kErrSizeMismatch);
  EXPECT_EQ(source, "Matrix::Mul (Matrix *, Matrix *)");
  Matrix shorter;
  fill(shorter, {{1, 2}});
  EXPECT_FALSE(r.mTa(&x, &shorter));
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
  EXPECT_FALSE(r.maT(&x, &shorter));
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
}

TEST_F(MatrixProductsTest, MulClampsAnOverflowingColumnOfEitherSignAndStops) {
  Matrix a, b, r;
  fill(a, {{1e30f, 1}});
  fill(b, {{1}, {-1e10f}, {1}});
  // Column 2 would begin with 1e30 * -1e10 = -1e40, so it is held at -1e38. Column 1, finished
  // earlier, keeps its value although the call fails.
  EXPECT_FALSE(r.Mul(&a, &b));
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrOverflow);
  EXPECT_EQ(source, "Vector::Prod (Matrix *, Vector *)");
  EXPECT_FLOAT_EQ(r.Get(1, 1), 1e30f);
  EXPECT_EQ(r.Get(2, 1), -1e38f);
}

// In the first case the determinant is 4*6 - 7*2 = 10, which gives 6/10 and -2/10 in the first
// column. The third case has a zero leading pivot and can only be solved by exchanging rows. The
// last has a much finer tolerance, because 1e-6 would hide an error in the expected 1e-10.
TEST_F(MatrixProductsTest, KnownInverses) {
  struct Case {
    std::vector<std::vector<float>> columns, inverse;
    float tol;
  } cases[] = {
      {{{4, 2}, {7, 6}}, {{0.6f, -0.2f}, {-0.7f, 0.4f}}, 1e-6f},
      {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {{0.75f, 0.5f, 0.25f}, {0.5f, 1, 0.5f}, {0.25f, 0.5f, 0.75f}}, 1e-6f},
      {{{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}, 0},
      // A tiny leading pivot: without pivoting the result is {{0,1},{1,-1e-8}}.
      {{{1e-8f, 1}, {1, 1}}, {{-1, 1}, {1, -1e-8f}}, 1e-6f},
      {{{1e10f, 0}, {0, 1}}, {{1e-10f, 0}, {0, 1}}, 1e-16f},
  };
  for (const Case& c : cases) {
    Matrix m(static_cast<ULONG>(c.columns.size()), static_cast<ULONG>(c.columns.size()));
    for (ULONG j = 0; j < c.columns.size(); ++j)
      for (ULONG i = 0; i < c.columns.size(); ++i) m.Set(j + 1, i + 1, c.columns[j][i]);
    ASSERT_TRUE(m.Invert());
    expectColumns(m, c.inverse, c.tol);
  }
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(MatrixProductsTest, SingularAndNonSquareMatricesAreRefusedUnchanged) {
  std::string source;
  Matrix singular;
  // The second column is twice the first, so the determinant is zero.
  fill(singular, {{1, 2}, {2, 4}});
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(testkit::TakeError(&source), kErrSingular);
  EXPECT_EQ(source, "Matrix::Invert ()");
  EXPECT_EQ(column(singular, 2), (std::vector<float>{2, 4}));

  // Singular only up to the rounding of the elimination.
  Matrix nine;
  fill(nine, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}});
  EXPECT_FALSE(nine.Invert());
  EXPECT_EQ(testkit::TakeError(), kErrSingular);

  Matrix wide;
  fill(wide, {{1, 2}, {3, 4}, {5, 6}});
  EXPECT_FALSE(wide.Invert());
  EXPECT_EQ(testkit::TakeError(&source), kErrSizeMismatch);
  EXPECT_EQ(source, "Matrix::Invert ()");
  EXPECT_EQ(column(wide, 3), (std::vector<float>{5, 6}));
}

TEST_F(MatrixProductsTest, TransposeIdentityAndEigenvalues) {
  Matrix x;
  sample(x);
  // The transpose is a new matrix that the caller must delete, whereas Transpose changes x itself;
  // that is why x is filled again before the last check.
  Matrix* t = x.GenTrueTranspose();
  expectColumns(*t, {{1, 2}, {3, 4}, {5, 6}}, 0);
  EXPECT_TRUE(t->ViewsOn());
  delete t;
  ASSERT_TRUE(x.Transpose());
  expectColumns(x, {{1, 2}, {3, 4}, {5, 6}}, 0);

  Matrix i;
  // Three columns by two rows: the third column has no diagonal cell and stays zero.
  ASSERT_TRUE(i.Ident(3, 2));
  expectColumns(i, {{1, 0}, {0, 1}, {0, 0}}, 0);

  sample(x);
  // The expected values are the sums of squares of the columns: 1 + 9 + 25 and 4 + 16 + 36.
  Vector* ev = x.GenEigVals(2);
  EXPECT_EQ(values(*ev), (std::vector<float>{35, 56}));
  delete ev;
}

TEST_F(MatrixProductsTest, DistancesBetweenRows) {
  Matrix a, b, d;
  fill(a, {{0, 1}, {0, 1}});  // rows (0,0), (1,1)
  fill(b, {{3, 0, 1}, {4, 0, 1}});  // rows (3,4), (0,0), (1,1)
  // The result has a column for each row of b and a row for each row of a. Cell (1,2) is from
  // (1,1) to (3,4): the root of 4 + 9.
  ASSERT_TRUE(d.Distance(&a, &b));
  expectColumns(d, {{5, std::sqrt(13.0f)}, {0, std::sqrt(2.0f)}, {std::sqrt(2.0f), 0}}, 1e-6f);
  Matrix one;
  fill(one, {{1}});
  EXPECT_FALSE(d.Distance(&a, &one));
}

TEST_F(MatrixProductsTest, ElementArithmetic) {
  Matrix a, b;
  fill(a, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
  fill(b, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}});
  Matrix d;
  // Subtracting two operands works on the area they share: 4 x 3 and 2 x 5 give 2 x 3. Adding in
  // place is stricter and refuses a different shape.
  ASSERT_TRUE(d.Sub(&a, &b));
  expectColumns(d, {{0, 1, 2}, {2, 3, 4}}, 0);
  Matrix empty;
  EXPECT_FALSE(d.Sub(&a, &empty));

  Matrix c(&a);
  // c is still a copy of a here, so this is the sum of the squares of 1 to 12.
  EXPECT_DOUBLE_EQ(a.TotalSumElemMult(&c), 650);
  EXPECT_EQ(a.TotalSumElemMult(&b), kDoubleFailure);
  ASSERT_TRUE(c.Add(&a));
  EXPECT_EQ(column(c, 4), (std::vector<float>{20, 22, 24}));
  EXPECT_FALSE(c.Add(&b));
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
  Matrix big;
  fill(big, {{3e38f}});
  Matrix big2(&big);
  EXPECT_FALSE(big.Add(&big2));
  EXPECT_EQ(testkit::TakeError(), kErrOverflow);

  ASSERT_TRUE(c.Sub(2.0f));
  ASSERT_TRUE(c.Div(2.0f));
  EXPECT_EQ(column(c, 1), (std::vector<float>{0, 1, 2}));
  // A divisor this close to zero is refused like zero itself.
  EXPECT_FALSE(c.Div(1e-8f));
  EXPECT_EQ(testkit::TakeError(), kErrZeroDivisor);
  Vector v;
  fill(v, {1, 1, 1});
  ASSERT_TRUE(c.SubCol(1, &v));
  EXPECT_EQ(column(c, 1), (std::vector<float>{-1, 0, 1}));
  EXPECT_FALSE(c.SubCol(5, &v));
}

TEST_F(MatrixProductsTest, RowArithmetic) {
  Matrix x;
  sample(x);
  ASSERT_TRUE(x.RowDiv(2, 2));
  ASSERT_TRUE(x.RowMul(3, -1));
  expectColumns(x, {{1, 1.5f, -5}, {2, 2, -6}}, 0);
  EXPECT_FALSE(x.RowDiv(1, 1e-8f));
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrZeroDivisor);
  EXPECT_EQ(source, "Matrix::RowDiv (unsigned long, float)");
  EXPECT_FALSE(x.RowDiv(4, 2));
  EXPECT_FALSE(x.RowMul(0, 2));

  // The limit is 1e38 rather than the largest float: 2 * -1e38 would still fit, yet it is held at
  // -1e38. The row is changed even though the call fails.
  EXPECT_FALSE(x.RowMul(1, -1e38f));
  EXPECT_EQ(testkit::TakeError(), kErrOverflow);
  EXPECT_EQ(x.Get(1, 1), -1e38f);
  EXPECT_EQ(x.Get(2, 1), -1e38f);

  Matrix z;
  fill(z, {{0, 100, -1e-9f}});
  ASSERT_TRUE(z.RowLog10(1));
  ASSERT_TRUE(z.RowLog10(2));
  ASSERT_TRUE(z.RowLog10(3));
  // Zero and -1e-9 have no usable logarithm, so both are raised to the same small floor first,
  // about 1.19e-7.
  EXPECT_NEAR(z.Get(1, 1), -6.9236899, 1e-6);
  EXPECT_FLOAT_EQ(z.Get(1, 2), 2);
  EXPECT_FLOAT_EQ(z.Get(1, 3), z.Get(1, 1));
}

TEST_F(MatrixProductsTest, RowProductsWithAWeightVector) {
  Matrix x;
  sample(x);
  Vector w, out, outNoT;
  fill(w, {1, -1});
  ASSERT_TRUE(x.RowMul(&w, &out));
  ASSERT_TRUE(x.RowMulNoT(&w, &outNoT));
  EXPECT_EQ(values(out), (std::vector<float>{-1, -1, -1}));
  EXPECT_EQ(values(outNoT), values(out));
  Vector shortW;
  fill(shortW, {1});
  EXPECT_FALSE(x.RowMul(&shortW, &out));
  EXPECT_FALSE(x.RowMul(&w, nullptr));

  // The running sum is held at the float limit of either sign.
  Matrix big;
  fill(big, {{3e38f, -3e38f}, {3e38f, -3e38f}});
  fill(w, {1, -1});
  // The limit applies after each step, so the order of the terms shows. In row 1, 3e38 is held at
  // 1e38, then 1e38 - 3e38 = -2e38 is held at -1e38, though the exact sum is 0.
  ASSERT_TRUE(big.RowMul(&w, &out));
  EXPECT_EQ(values(out), (std::vector<float>{-1e38f, 1e38f}));
}

TEST_F(MatrixProductsTest, ATransposedStoreIsReadThroughItsStrides) {
  NVectorFloat* s = new NVectorFloat(2, 3, 2);
  float cell = 1;
  for (ULONG r = 0; r < 2; ++r)
    for (ULONG c = 0; c < 3; ++c) s->Set(cell++, c, r);
  // After the swap the columns are (1,2,3) and (4,5,6), whose neighbouring cells are no longer
  // adjacent in the store. Copy lays them out with a stride of 1, and both layouts must give the
  // same products, such as 1 + 4 + 9 = 14.
  ASSERT_TRUE(s->Transpose(0, 1));
  Matrix viaStrides(s, true), plain;
  ASSERT_NE(viaStrides.Column(0).stride, 1u);
  ASSERT_TRUE(plain.Copy(&viaStrides));
  ASSERT_EQ(plain.Column(0).stride, 1u);
  for (Matrix* m : {&viaStrides, &plain}) {
    Matrix r;
    ASSERT_TRUE(r.mTm(m));
    expectColumns(r, {{14, 32}, {32, 77}}, 0);
    // r is both operand and result: its first column (14, 32) gives 14*1 + 32*4 = 142.
    ASSERT_TRUE(r.Mul(m, &r));
    expectColumns(r, {{142, 188, 234}, {340, 449, 558}}, 0);
  }
}

}  // namespace
