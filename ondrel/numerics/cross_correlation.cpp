/*
 * Slides B along the columns of A and returns one normalised correlation per lag. Both matrices
 * are copied to double and centred on their grand means once, and the column sums taken at that
 * point serve every lag. Unfit shapes and steps go through refuse, which declares the reason and
 * supplies the null to return.
 */
#include "ondrel/numerics/cross_correlation.h"

#include <Eigen/Core>
#include <cmath>
#include <memory>

#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"

namespace me = matrix_eigen;

namespace ondrel {
namespace {

constexpr char kSource[] = "AlgAlign::MvCorr";
constexpr ULONG kErrRefused = 20000;

Vector* refuse(const char* text) {
  err_Declare(kSource, ERR_ERROR, kErrRefused, 1, ERR_PARAM_STRING, text);
  return nullptr;
}

}  // namespace

// The shifted B minus its mean is a block of B's columns (b - mB) and zero columns that hold
// -mB; its sums follow from per-column sums, so each lag costs one product over the overlap.
Vector* MatrixCrossCorrelation(Matrix* A, Matrix* B, unsigned L, int step) {
  // Null matrices give null without a declaration, unlike the refusals below.
  if (!A || !B) return nullptr;
  if (A->GetCols() != B->GetCols()) return refuse("Cross-correlation requires matching column dimensions.");
  if (A->GetRows() != B->GetRows()) return refuse("Cross-correlation requires matching row dimensions.");
  if (step < 1) return refuse("Cross-correlation requires a lag step of at least 1.");
  const Eigen::MatrixXd a = me::ToDouble(*A), b = me::ToDouble(*B);
  const long c = a.cols(), n = a.rows();
  const double count = double(c) * n;
  // With no elements the means are taken as 0 instead of dividing by a zero count.
  const double mA = count ? a.sum() / count : 0, mB = count ? b.sum() / count : 0;
  const Eigen::MatrixXd g = a.array() - mA, bc = b.array() - mB;
  const double h = g.squaredNorm();
  const Eigen::RowVectorXd gSums = g.colwise().sum(), bSquares = bc.colwise().squaredNorm();
  auto result = std::make_unique<Vector>(2 * L + 1, 0);
  // The lag is a signed long because L is unsigned and negating it directly would wrap.
  for (long l = -long(L); l <= long(L); l += step) {
    // With 5 columns, lag 2 pairs A's columns 0..2 with B's 2..4, and lag -2 pairs A's 2..4 with
    // B's 0..2.
    const long first = l >= 0 ? 0 : -l, width = c - std::labs(l);  // target columns first..first+width-1
    double cross = 0, squares = 0;
    if (width > 0) {
      cross = g.middleCols(first, width).cwiseProduct(bc.middleCols(first + l, width)).sum();
      squares = bSquares.segment(first + l, width).sum();
    }
    // The width turns negative once the lag exceeds the column count; clamped to 0, it makes every
    // target column empty.
    const long empty = c - std::max(width, 0L);
    // The sum of centred A over the columns without a partner, where each cell is multiplied by
    // -mB.
    double emptyG = gSums.sum() - (width > 0 ? gSums.segment(first, width).sum() : 0);
    cross += -mB * emptyG;
    squares += double(empty) * n * mB * mB;
    result->Set(static_cast<ULONG>(long(L) + l + 1), static_cast<float>(cross / std::sqrt(squares * h)));
  }
  return result.release();
}

}  // namespace ondrel
