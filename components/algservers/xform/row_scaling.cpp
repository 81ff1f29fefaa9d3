// The transforms that scale or shift each row as a whole: log10, multiply, subtract, normalise,
// divide and SNV.
#include <cmath>

#include "components/algservers/xform/transforms.h"

namespace xform {

namespace {

// The first row whose divisor is zero (or not a number), else kNoRow.
Eigen::Index FirstZero(const Eigen::VectorXd& divisors) {
  // NaN compares as unequal to 0, so it needs its own test.
  for (Eigen::Index i = 0; i < divisors.size(); ++i)
    if (!(divisors(i) != 0.0) || std::isnan(divisors(i))) return i;
  return kNoRow;
}

Eigen::MatrixXd MaskedColumns(const Eigen::MatrixXd& x, const std::vector<Eigen::Index>& mask) {
  Eigen::MatrixXd m(x.rows(), Eigen::Index(mask.size()));
  for (size_t k = 0; k < mask.size(); ++k) m.col(Eigen::Index(k)) = x.col(mask[k]);
  return m;
}

Eigen::VectorXd RowDivisors(const Eigen::MatrixXd& x, Divisor how) {
  switch (how) {
    case Divisor::OneNorm:
      return x.cwiseAbs().rowwise().sum();
    case Divisor::TwoNorm:
      return x.rowwise().norm();
    case Divisor::Max:
      return x.rowwise().maxCoeff();
    // The remaining case is the range: 2, 5, 3 gives a divisor of 3.
    default:
      return x.rowwise().maxCoeff() - x.rowwise().minCoeff();
  }
}

}  // namespace

Eigen::Index FirstRowWithMissing(const Eigen::MatrixXd& x) {
  // A NaN cell also fails this comparison and so counts as missing.
  const Eigen::Array<bool, Eigen::Dynamic, 1> sound = (x.array() < kMissingFloor).rowwise().all();
  for (Eigen::Index i = 0; i < sound.size(); ++i)
    if (!sound(i)) return i;
  return kNoRow;
}

void Log10(Eigen::MatrixXd& x) {
  // Zero and negative values have no logarithm and become missing instead of infinite or NaN.
  x = x.unaryExpr([](double v) { return IsMissing(v) || v <= 0.0 ? kMissing : std::log10(v); });
}

void MultiplyByValue(Eigen::MatrixXd& x, double factor) {
  // Missing is tested first, because scaling the mark itself could turn it into an ordinary
  // number.
  x = x.unaryExpr([factor](double v) { return IsMissing(v) ? kMissing : v * factor; });
}

void MultiplyByRow(Eigen::MatrixXd& x, const Eigen::RowVectorXd& factors) {
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    const double f = factors(j);
    x.col(j) = x.col(j).unaryExpr([f](double v) { return IsMissing(v) || IsMissing(f) ? kMissing : v * f; });
  }
}

void SubtractValue(Eigen::MatrixXd& x, double value) {
  x = x.unaryExpr([value](double v) { return IsMissing(v) ? kMissing : v - value; });
}

void SubtractAtColumn(Eigen::MatrixXd& x, Eigen::Index column) {
  // A copy is required: the column becomes 0 when the loop reaches it, and the columns after it
  // would then subtract 0.
  const Eigen::VectorXd at = x.col(column);
  // A row whose reference cell is missing becomes missing throughout.
  for (Eigen::Index j = 0; j < x.cols(); ++j)
    for (Eigen::Index i = 0; i < x.rows(); ++i)
      x(i, j) = IsMissing(x(i, j)) || IsMissing(at(i)) ? kMissing : x(i, j) - at(i);
}

Eigen::Index NormalizeRows(Eigen::MatrixXd& x, double target) {
  // Absolute values are summed, so signs survive and cannot cancel out: 1 and -3 with target 100
  // become 25 and -75.
  const Eigen::VectorXd sums = x.cwiseAbs().rowwise().sum();
  const Eigen::Index bad = FirstZero(sums);
  if (bad != kNoRow) return bad;
  x = x.array().colwise() * (target / sums.array());
  return kNoRow;
}

Eigen::Index DivideRows(Eigen::MatrixXd& x, Divisor how, const std::vector<Eigen::Index>& mask, Eigen::Index column,
                        const Eigen::RowVectorXd& byRow) {
  if (how == Divisor::ByRow || how == Divisor::ByMeanRow) {
    // A zero in the shared vector affects all rows alike, so the first row stands for the refusal.
    if (FirstZero(byRow.transpose()) != kNoRow) return x.rows() ? 0 : kNoRow;
    x = x.array().rowwise() / byRow.array();
    return kNoRow;
  }
  // The divisors are stored before x changes. The mask limits which columns form them, while the
  // division below covers the full row.
  Eigen::VectorXd divisors;
  if (how == Divisor::AtColumn)
    divisors = x.col(column);
  else
    divisors = mask.empty() ? RowDivisors(x, how) : RowDivisors(MaskedColumns(x, mask), how);
  // Tested before the division, so a refused matrix keeps its values.
  const Eigen::Index bad = FirstZero(divisors);
  if (bad != kNoRow) return bad;
  x = x.array().colwise() / divisors.array();
  return kNoRow;
}

Eigen::Index Snv(Eigen::MatrixXd& x) {
  const Eigen::Index n = x.cols();
  // With a single column, n - 1 would be 0 and there is no spread to divide by.
  if (n < 2) return x.rows() ? 0 : kNoRow;
  const Eigen::VectorXd mean = x.rowwise().mean();
  // Sample standard deviation per row: 1, 2, 3 has mean 2 and deviation 1, and becomes -1, 0, 1. A
  // constant row gives 0 and is refused below.
  const Eigen::VectorXd sd = ((x.colwise() - mean).rowwise().squaredNorm() / double(n - 1)).cwiseSqrt();
  const Eigen::Index bad = FirstZero(sd);
  if (bad != kNoRow) return bad;
  x = (x.colwise() - mean).array().colwise() / sd.array();
  return kNoRow;
}

}  // namespace xform
