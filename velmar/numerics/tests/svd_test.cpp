/*
 * Checks the singular value decomposition X = U S Vᵀ and what is derived from it: rank, condition,
 * pseudo-inverse, scores, residuals and factor count. An SVD is built on a matrix with a limit of
 * kept factors, 0 for all, and Run then computes the factors once. Before that GetRank and
 * GetBesti answer 0, while GetPInv starts the decomposition itself. Factors lie in columns, so
 * Get(k, r) is factor k at row r. Singular vectors are fixed only up to sign, so products,
 * orthonormality or absolute values are compared with the expected numbers.
 */
#include "velmar/numerics/svd.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

using Rows = std::vector<std::vector<float>>;

std::unique_ptr<Matrix> fromRows(const Rows& rows) {
  ULONG r = static_cast<ULONG>(rows.size()), c = static_cast<ULONG>(rows[0].size());
  auto m = std::make_unique<Matrix>(c, r);
  for (ULONG i = 0; i < r; ++i)
    for (ULONG j = 0; j < c; ++j) m->Set(j + 1, i + 1, rows[i][j]);
  return m;
}

// Hilbert matrices are nearly singular already at small sizes, which puts small singular values to
// the test.
Rows hilbert(int n) {
  Rows h(n, std::vector<float>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) h[i][j] = 1.0f / (i + j + 1);
  return h;
}

Rows pseudoRandom(int rows, int cols, uint32_t seed) {
  Rows x(rows, std::vector<float>(cols));
  for (auto& row : x)
    for (float& v : row) {
      // A linear congruential step that relies on uint32_t wrapping; the same seed gives the same
      // matrix on each run.
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they lie in [-0.5,
      // 0.5).
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
  return x;
}

std::vector<double> singularValues(SVD& svd) {
  std::vector<double> s;
  Matrix* w = svd.GetS();
  for (ULONG i = 1; i <= w->GetCols(); ++i) s.push_back(w->Get(i, i));
  return s;
}

double columnDot(Matrix* m, ULONG a, ULONG b) {
  double d = 0;
  for (ULONG r = 1; r <= m->GetRows(); ++r) d += double(m->Get(a, r)) * m->Get(b, r);
  return d;
}

// The columns of m up to n are orthonormal.
void expectOrthonormal(Matrix* m, ULONG n, const char* what) {
  // The dot product is symmetric, so b can start at a; a == b tests the length, the other pairs
  // the right angles.
  for (ULONG a = 1; a <= n; ++a)
    for (ULONG b = a; b <= n; ++b)
      EXPECT_NEAR(columnDot(m, a, b), a == b ? 1.0 : 0.0, 2e-6) << what << " columns " << a << ", " << b;
}

// Largest |X - U S Vᵀ| over the cells.
double reconstructionError(SVD& svd, Matrix& x) {
  Matrix *u = svd.GetU(), *v = svd.GetLoadings();
  std::vector<double> s = singularValues(svd);
  double worst = 0;
  for (ULONG r = 1; r <= x.GetRows(); ++r)
    for (ULONG c = 1; c <= x.GetCols(); ++c) {
      double sum = 0;
      for (ULONG k = 1; k <= s.size(); ++k) sum += double(u->Get(k, r)) * s[k - 1] * v->Get(k, c);
      worst = std::max(worst, std::fabs(sum - x.Get(c, r)));
    }
  return worst;
}

// A shape mismatch ends only this helper, since ASSERT returns from the function it stands in; the
// calling test goes on.
void expectAllNear(Matrix* a, Matrix* b, double tol) {
  ASSERT_EQ(a->GetCols(), b->GetCols());
  ASSERT_EQ(a->GetRows(), b->GetRows());
  for (ULONG c = 1; c <= a->GetCols(); ++c)
    for (ULONG r = 1; r <= a->GetRows(); ++r) EXPECT_NEAR(a->Get(c, r), b->Get(c, r), tol) << c << ", " << r;
}

class SvdTest : public numtest::NumericTest {
 protected:
  // The newest error's code and its one parameter as text (string) or number (float).
  static ULONG takeErrorParam(std::string* text, float* number) {
    void* e = err_IsError();
    if (!e) return 0;
    ULONG code = 0, kind = 0;
    err_GetCode(e, code);
    void* value = nullptr;
    if (err_GetParamType(e, 0, kind) && err_GetParam(e, 0, value)) {
      if (kind == ERR_PARAM_STRING && text) *text = static_cast<char*>(value);
      if (kind == ERR_PARAM_FLOAT && number) *number = *static_cast<float*>(value);
    }
    err_ClearAll(e);
    return code;
  }
};

struct KnownCase {
  const char* name;
  Rows x;
  std::vector<double> sigma;
};

TEST_F(SvdTest, SingularValuesOfKnownMatricesWithOrthonormalFactorsThatRebuildTheInput) {
  const std::vector<KnownCase> cases = {
      {"tall 3 x 2", {{3, 2}, {2, 3}, {2, -2}}, {5, 3}},
      {"wide 2 x 3 (transposed path)", {{3, 2, 2}, {2, 3, -2}}, {5, 3}},
      {"Hilbert 4", hilbert(4), {1.500214, 0.1691412, 0.006738274, 9.67023e-5}},
      // Needs the cancellation step: w_2 is negligible while e_3 is not.
      {"zero middle row", {{0, 1, -1}, {0, 0, 0}, {0, 0, 2}}, {2.288246, 0.874032, 0}},
      {"exact zero column", {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {7, 0, 8}}, {14.2691, 0.62683, 0}},
      // The QR leaves these unsorted: the columns must follow the values.
      {"permuted diagonal", {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {3, 2, 1}},
  };
  for (const KnownCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto x = fromRows(k.x);
    SVD svd(x.get(), 0);
    ASSERT_TRUE(svd.Run(false));
    std::vector<double> s = singularValues(svd);
    ASSERT_EQ(s.size(), k.sigma.size());
    for (size_t i = 0; i < s.size(); ++i) {
      // Rounding errors scale with the largest value, so tiny values get an absolute floor: the
      // fourth Hilbert value 9.67e-5 is held to 1.5e-6, not to 1e-9.
      EXPECT_NEAR(s[i], k.sigma[i], std::max(1e-5 * k.sigma[i], 1e-6 * k.sigma[0])) << "value " << i + 1;
      EXPECT_GE(s[i], 0.0);
    }
    // For a zero singular value X does not determine the column of U, so only the columns before
    // it are checked; V must be orthonormal throughout.
    ULONG nonzero = 0;
    while (nonzero < s.size() && s[nonzero] > 1e-6 * s[0]) ++nonzero;
    expectOrthonormal(svd.GetU(), nonzero, "U");
    expectOrthonormal(svd.GetLoadings(), static_cast<ULONG>(s.size()), "V");
    EXPECT_LT(reconstructionError(svd, *x), 5e-6 * s[0]);
  }
}

TEST_F(SvdTest, WideInputIsDecomposedAsItsTransposeAndAnswersInTheInputsShape) {
  auto x = fromRows({{3, 2, 2}, {2, 3, -2}});
  SVD svd(x.get(), 0);
  EXPECT_TRUE(svd.IsTransposed());
  ASSERT_TRUE(svd.Run(false));
  // Sizes and factors refer to the 2 x 3 input even though its transpose was decomposed: U has one
  // row per input row, V one per input column.
  EXPECT_EQ(svd.GetRows(), 2u);
  EXPECT_EQ(svd.GetColumns(), 3u);
  EXPECT_EQ(svd.GetU()->GetCols(), 2u);
  EXPECT_EQ(svd.GetU()->GetRows(), 2u);
  EXPECT_EQ(svd.GetLoadings()->GetCols(), 2u);
  EXPECT_EQ(svd.GetLoadings()->GetRows(), 3u);
  // Up to sign, u1 = (1, 1)/√2 and v1 = (1, 1, 0)/√2.
  EXPECT_NEAR(std::fabs(svd.GetU()->Get(1, 1)), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(std::fabs(svd.GetLoadings()->Get(1, 3)), 0.0, 1e-6);
}

TEST_F(SvdTest, LargerRandomMatricesBothWaysRoundAreOrthonormalAndExact) {
  // One tall, one wide and one square shape; each has as many singular values as its shorter side.
  for (auto shape : {std::pair<int, int>{30, 8}, {7, 19}, {12, 12}}) {
    SCOPED_TRACE(std::to_string(shape.first) + " x " + std::to_string(shape.second));
    auto x = fromRows(pseudoRandom(shape.first, shape.second, 77u + shape.first));
    SVD svd(x.get(), 0);
    ASSERT_TRUE(svd.Run(true));
    std::vector<double> s = singularValues(svd);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_GE(s[i - 1], s[i]);
    expectOrthonormal(svd.GetU(), static_cast<ULONG>(s.size()), "U");
    expectOrthonormal(svd.GetLoadings(), static_cast<ULONG>(s.size()), "V");
    EXPECT_LT(reconstructionError(svd, *x), 1e-5);
  }
}

TEST_F(SvdTest, ConditionOfARankDeficientMatrixIsTheMissingValueAndTheCheckDeclaresIt) {
  auto x = fromRows({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {7, 0, 8}});
  SVD svd(x.get(), 0);
  // With true the condition is checked as well. The run reports failure, yet the factors are
  // complete and IsFitted holds, so false here does not mean that there is no result.
  EXPECT_FALSE(svd.Run(true));
  std::string text;
  EXPECT_EQ(takeErrorParam(&text, nullptr), kErrSvdIllConditioned);
  EXPECT_EQ(text, "Matrix is close to singular; condition number > 1.00e+12");
  EXPECT_TRUE(svd.IsFitted());
  // The middle column is zero, so the smallest singular value is zero and the ratio has no finite
  // value; 1e38f is returned in its place.
  EXPECT_EQ(svd.GetConditionNumber(), 1e38f);
  EXPECT_EQ(svd.GetRank(0), 2u);
  EXPECT_FALSE(svd.Run(false)) << "a decomposition runs once";

  auto h = fromRows(hilbert(4));
  SVD good(h.get(), 0);
  ASSERT_TRUE(good.Run(true));
  EXPECT_NEAR(good.GetConditionNumber(), 15514, 15514 * 2e-4);
  EXPECT_EQ(takeErrorParam(nullptr, nullptr), 0u);
}

TEST_F(SvdTest, InvariantInputIsRefusedWithItsFirstElement) {
  Matrix x(3, 4);
  x.Set(5.0f);
  SVD svd(&x, 0);
  // Equal cells are refused before anything is fitted, so the rank is 0 and the results requested
  // below are null, GetPInv included although it can start a run itself.
  EXPECT_FALSE(svd.Run(false));
  float first = 0;
  EXPECT_EQ(takeErrorParam(nullptr, &first), kErrSvdInvariant);
  EXPECT_EQ(first, 5.0f);
  EXPECT_FALSE(svd.IsFitted());
  EXPECT_EQ(svd.GetRank(0), 0u);
  EXPECT_EQ(svd.GenU(), nullptr);
  EXPECT_EQ(svd.GetBestiScores(0), nullptr);
  EXPECT_EQ(svd.GetPInv(0), nullptr);
}

TEST_F(SvdTest, OverflowScalingBackARowIsDeclared) {
  // The row reflection doubles the 6e37 of row 1 on its way back.
  auto x = fromRows({{1, 6e37f}, {0, 1}, {0, 1}});
  SVD svd(x.get(), 0);
  EXPECT_FALSE(svd.Run(false));
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kErrOverflow);
  EXPECT_EQ(source, "SVD::BidiagonalForm");
}

TEST_F(SvdTest, RankCountsRatiosDefinitelyAboveTheTolerance) {
  auto h = fromRows(hilbert(4));
  SVD svd(h.get(), 0);
  EXPECT_EQ(svd.GetRank(0), 0u) << "not fitted";
  ASSERT_TRUE(svd.Run(false));
  // Ratios to the first: 1, 0.113, 0.00449, 6.45e-5.
  EXPECT_EQ(svd.GetRank(0), 4u);
  // 0.113 exceeds 0.01 but 0.00449 does not, leaving two; a tolerance of 0.001 lets 0.00449 in as
  // well.
  EXPECT_EQ(svd.GetRank(0.01f), 2u);
  EXPECT_EQ(svd.GetRank(0.001f), 3u);
  // A tolerance not definitely above the default is the default.
  EXPECT_EQ(svd.GetRank(1e-12f), 4u);
  // The margin sits between these two gaps: 2e-6 counts as greater, 5e-7 does not.
  EXPECT_TRUE(DefinitelyGreater(1.0, 0.999998));
  EXPECT_FALSE(DefinitelyGreater(1.0, 0.9999995));
}

TEST_F(SvdTest, PseudoInverseReproducesTheInputAndRunsTheDecompositionWhenNeeded) {
  for (const Rows& rows : {Rows{{3, 2}, {2, 3}, {2, -2}}, Rows{{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {7, 0, 8}},
                           Rows{{3, 2, 2}, {2, 3, -2}}}) {
    auto x = fromRows(rows);
    SVD svd(x.get(), 0);
    // Run was not called: asking for the pseudo-inverse triggers it.
    std::unique_ptr<Matrix> p(svd.GetPInv(0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(svd.IsFitted());
    EXPECT_EQ(p->GetCols(), x->GetRows());
    EXPECT_EQ(p->GetRows(), x->GetCols());
    // X X⁺ X, cell by cell.
    for (ULONG r = 1; r <= x->GetRows(); ++r)
      for (ULONG c = 1; c <= x->GetCols(); ++c) {
        // X X⁺ X = X holds for deficient rank too, as long as zero singular values are left out
        // and not inverted; the second matrix tests that.
        double sum = 0;
        for (ULONG a = 1; a <= x->GetCols(); ++a)
          for (ULONG b = 1; b <= x->GetRows(); ++b) sum += double(x->Get(a, r)) * p->Get(b, a) * x->Get(c, b);
        EXPECT_NEAR(sum, x->Get(c, r), 2e-5 * 14.3);
      }
  }
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(SvdTest, ScoresResidualsAndProjectionsSplitTheInput) {
  auto x = fromRows(pseudoRandom(9, 4, 5u));
  SVD svd(x.get(), 0);
  ASSERT_TRUE(svd.Run(false));
  std::vector<double> s = singularValues(svd);

  std::unique_ptr<Matrix> all(svd.GetBestiScores(0));
  ASSERT_EQ(all->GetCols(), 4u);
  ASSERT_EQ(all->GetRows(), 9u);
  // Scores are U times S, so factor 3 is column 3 of U scaled by the third value.
  for (ULONG r = 1; r <= 9; ++r) EXPECT_NEAR(all->Get(3, r), s[2] * svd.GetU()->Get(3, r), 1e-6);
  // X V equals U S, so projecting the fitted matrix itself returns its scores.
  std::unique_ptr<Matrix> yh(svd.Getyh(x.get()));
  expectAllNear(yh.get(), all.get(), 2e-6);

  // Uᵀ X = S Vᵀ.
  std::unique_ptr<Matrix> uy(svd.GetUY(x.get()));
  ASSERT_EQ(uy->GetCols(), 4u);
  ASSERT_EQ(uy->GetRows(), 4u);
  for (ULONG c = 1; c <= 4; ++c)
    for (ULONG r = 1; r <= 4; ++r) EXPECT_NEAR(uy->Get(c, r), s[r - 1] * svd.GetLoadings()->Get(r, c), 2e-6);

  // Residual after n factors plus the projection onto them is X; at full rank the residual is 0.
  for (ULONG n : {1u, 2u, 4u}) {
    SCOPED_TRACE(n);
    Matrix res(x.get());
    // Works in place, so res starts as a copy of x; GetBestiSRes returns a new matrix instead.
    ASSERT_TRUE(svd.GetBestiRes(&res, n));
    std::unique_ptr<Matrix> proj(svd.GetBestiSRes(x.get(), n));
    for (ULONG c = 1; c <= 4; ++c)
      for (ULONG r = 1; r <= 9; ++r) {
        EXPECT_NEAR(res.Get(c, r) + proj->Get(c, r), x->Get(c, r), 2e-6);
        if (n == 4) {
          EXPECT_NEAR(res.Get(c, r), 0.0, 2e-6);
        }
      }
  }
  EXPECT_EQ(svd.GetLoadings()->GetCols(), 4u) << "V is whole again after a limited product";

  // The sum of all squared cells equals the sum of the squared singular values.
  double frobenius = 0;
  for (ULONG c = 1; c <= 4; ++c) frobenius += x->ColSumOfSquares(c);
  EXPECT_NEAR(svd.GetTotalVar(), frobenius, frobenius * 1e-6);

  Matrix wrong(3, 9);
  EXPECT_EQ(svd.Getyh(&wrong), nullptr);
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
  EXPECT_FALSE(svd.GetBestiRes(&wrong, 1));
  EXPECT_EQ(testkit::TakeError(), kErrSizeMismatch);
}

TEST_F(SvdTest, KeptFactorsLimitTheFactorsButNotTheTotalVariance) {
  auto h = fromRows(hilbert(4));
  SVD svd(h.get(), 2);
  ASSERT_TRUE(svd.Run(false));
  EXPECT_EQ(svd.GetKept(), 2u);
  EXPECT_EQ(svd.GetU()->GetCols(), 2u);
  EXPECT_EQ(svd.GetLoadings()->GetCols(), 2u);
  EXPECT_EQ(svd.GetS()->GetCols(), 2u);
  EXPECT_EQ(svd.GetS()->GetRows(), 2u);
  // A request for 7 factors is cut to the 2 kept.
  std::unique_ptr<Matrix> t(svd.GetBestiScores(7));
  EXPECT_EQ(t->GetCols(), 2u);
  // The two dropped factors still count. The third adds 4.5e-5, above the tolerance, so losing it
  // would fail; the fourth adds only about 9e-9 and is omitted here.
  double all = 1.500214 * 1.500214 + 0.1691412 * 0.1691412 + 0.006738274 * 0.006738274;
  EXPECT_NEAR(svd.GetTotalVar(), all, 1e-5);
  // The condition is that of the kept factors.
  EXPECT_NEAR(svd.GetConditionNumber(), 1.500214 / 0.1691412, 1e-3);

  SVD more(h.get(), 9);
  ASSERT_TRUE(more.Run(false));
  EXPECT_EQ(more.GetKept(), 4u);
}

TEST_F(SvdTest, GenerateGivesCopiesTheCallerOwnsAndGetGivesTheDecompositionsOwn) {
  auto x = fromRows({{3, 2}, {2, 3}, {2, -2}});
  SVD svd(x.get(), 0);
  ASSERT_TRUE(svd.Run(false));
  // Gen results are owned by the caller and need deleting; the Get pointers belong to svd and must
  // not be deleted.
  std::unique_ptr<Matrix> u(svd.GenU()), v(svd.GenV()), s(svd.GenS());
  ASSERT_NE(u, nullptr);
  EXPECT_NE(u.get(), svd.GetU());
  EXPECT_NE(v.get(), svd.GetLoadings());
  EXPECT_NE(s.get(), svd.GetS());
  expectAllNear(u.get(), svd.GetU(), 0);
  expectAllNear(v.get(), svd.GetLoadings(), 0);
  expectAllNear(s.get(), svd.GetS(), 0);
  EXPECT_EQ(s->Get(2, 1), 0.0f);
  u->Set(1, 1, 42.0f);
  EXPECT_NE(svd.GetU()->Get(1, 1), 42.0f);
  EXPECT_EQ(svd.GetU(), svd.GetU());
}

}  // namespace

TEST_F(SvdTest, OptimalFactorCountComesFromTheSquaredSingularValuesOfTheKeptFactors) {
  // Singular values whose squares are two strong factors over a flat tail.
  const std::vector<float> squares = {100, 50, 0.01f, 0.009f, 0.008f, 0.007f, 0.006f, 0.005f, 0.004f, 0.003f};
  Rows x(20, std::vector<float>(10, 0.0f));
  // A diagonal matrix has its positive diagonal as singular values, so they are known in advance:
  // the first two squares make 150 of a total of 150.052.
  for (size_t i = 0; i < squares.size(); ++i) x[i][i] = std::sqrt(squares[i]);
  auto tall = fromRows(x);
  std::unique_ptr<Matrix> wide(tall->GenTrueTranspose());
  // A matrix and its transpose share their singular values, so both must give 2.
  for (Matrix* m : {tall.get(), wide.get()}) {
    SVD svd(m, 0);
    EXPECT_EQ(svd.GetBesti(SCALING_NONE, -1, false), 0u);
    ASSERT_TRUE(svd.Run(false));
    EXPECT_EQ(svd.GetBesti(SCALING_NONE, -1, false), 2u);
    EXPECT_EQ(svd.GetBesti(SCALING_NONE, -1, true), 2u);
  }
  // One kept factor explains its whole total: one factor.
  SVD one(tall.get(), 1);
  ASSERT_TRUE(one.Run(false));
  EXPECT_EQ(one.GetBesti(SCALING_NONE, -1, true), 1u);
}
