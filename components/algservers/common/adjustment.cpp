/*
 * Fits a correction that maps spectra from a new instrument onto a model's conditions, and applies
 * it to further rows. Fit checks the blocks, pairs rows or class means where the kind needs pairs,
 * computes the correction into locals and stores it once nothing can be refused any more. It then
 * corrects the transfer rows through Apply, the same path later rows take. The direct and
 * piecewise kinds both rest on PseudoInverseSolve, once for the whole block or once per variable.
 * Apply needs a successful Fit first.
 */
#include "components/algservers/common/adjustment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

namespace {

// The pseudo-inverse works on the cross-product of the smaller side, which squares the
// condition number; a relative cut of 1e-6 on the singular values (1e-12 on their squares) stays
// well above double rounding, so no smaller tolerance is honoured.
constexpr double kSmallestTolerance = 1e-6;
// A cross-product whose estimated reciprocal condition is this many times above the squared
// tolerance has no singular value near the cut (the estimate errs by far less), so a Cholesky
// solve gives the pseudo-inverse's answer without the eigenpairs.
constexpr double kCholeskyMargin = 1e3;
// A threshold rather than an equality test, because a marker such as 1e38 changes slightly when it
// passes through float.
constexpr double kMissingFrom = 1e37;

// Text beyond 199 characters is cut off. A format with a single %u ignores b.
std::string Format(const char* format, unsigned a, unsigned b = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The finite test is needed besides the threshold, since a NaN compares false with any limit. An
// empty matrix passes, so CheckBlocks rejects empty blocks beforehand.
bool AllUsable(const Eigen::MatrixXd& m) {
  for (Eigen::Index k = 0; k < m.size(); ++k)
    if (!std::isfinite(m.data()[k]) || std::fabs(m.data()[k]) >= kMissingFrom) return false;
  return true;
}

// The order matters: pointers and sizes are checked before anything reads the blocks.
// MvADJUST_NONE passes the kind check but still needs both blocks.
bool CheckBlocks(const AdjustmentInput& in, std::string& error) {
  if (in.type > MvADJUST_PIECEWISE) {
    error = Format("Unknown adjustment type %u.", in.type);
    return false;
  }
  if (!in.model || !in.transfer || in.model->size() == 0 || in.transfer->size() == 0) {
    error = "The adjustment needs the model's adjustment spectra and at least one transfer row.";
    return false;
  }
  if (in.model->cols() != in.transfer->cols()) {
    error = Format("The transfer rows have %u variables and the model's adjustment spectra %u.",
                   unsigned(in.transfer->cols()), unsigned(in.model->cols()));
    return false;
  }
  if (!AllUsable(*in.model) || !AllUsable(*in.transfer)) {
    error = "The adjustment spectra or the transfer rows hold a missing value.";
    return false;
  }
  return true;
}

// The class values ascending and the mean row of each.
bool ClassMeans(const Eigen::MatrixXd& rows, const Eigen::VectorXd& classes, Eigen::VectorXd& values,
                Eigen::MatrixXd& means) {
  if (classes.size() != rows.rows()) return false;
  // The map keeps its keys sorted, which gives the ascending order that lets two blocks be
  // compared class by class. Classes 2, 1, 2 give the values 1, 2, the second mean averaging rows
  // 0 and 2.
  std::map<double, std::pair<Eigen::RowVectorXd, Eigen::Index>> sums;
  for (Eigen::Index r = 0; r < rows.rows(); ++r) {
    auto& entry = sums[classes(r)];
    // A count of zero marks an entry just created by the lookup, whose row vector has no length
    // yet.
    if (entry.second == 0) entry.first = Eigen::RowVectorXd::Zero(rows.cols());
    entry.first += rows.row(r);
    ++entry.second;
  }
  values.resize(Eigen::Index(sums.size()));
  means.resize(Eigen::Index(sums.size()), rows.cols());
  Eigen::Index k = 0;
  for (const auto& [value, entry] : sums) {
    values(k) = value;
    means.row(k++) = entry.first / double(entry.second);
  }
  return true;
}

// The rows direct and piecewise standardisation pair: as given, or the class means.
bool PairedRows(const AdjustmentInput& in, Eigen::MatrixXd& model, Eigen::MatrixXd& transfer, std::string& error) {
  // Class vectors count only as a pair; with one of them missing, rows are paired in order. With
  // both, the row counts may differ, as six rows against four, provided the sets of classes agree.
  if (in.modelClasses && in.transferClasses) {
    Eigen::VectorXd modelValues, transferValues;
    if (!ClassMeans(*in.model, *in.modelClasses, modelValues, model) ||
        !ClassMeans(*in.transfer, *in.transferClasses, transferValues, transfer)) {
      error = "The class values do not match the rows they describe.";
      return false;
    }
    // Sizes are compared first because Eigen requires equal sizes for the element comparison.
    if (modelValues.size() != transferValues.size() || modelValues != transferValues) {
      error = "The transfer rows and the model's adjustment spectra do not hold the same classes.";
      return false;
    }
    return true;
  }
  if (in.model->rows() != in.transfer->rows()) {
    error = Format("Standardisation pairs each transfer row with an adjustment spectrum: %u transfer rows "
                   "against %u spectra.",
                   unsigned(in.transfer->rows()), unsigned(in.model->rows()));
    return false;
  }
  model = *in.model;
  transfer = *in.transfer;
  return true;
}

}  // namespace

Eigen::MatrixXd PseudoInverseSolve(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tolerance) {
  const double tol = std::max(tolerance, kSmallestTolerance);
  // Picks the smaller cross-product: 50 rows by 1,000 variables needs a 50 by 50 system instead of
  // 1,000 by 1,000.
  const bool wide = a.rows() < a.cols();
  // Wide: a = U S V', pinv(a) b = a' (a a')^+ b. Tall: pinv(a) b = (a' a)^+ a' b.
  Eigen::MatrixXd gram(wide ? a.rows() : a.cols(), wide ? a.rows() : a.cols());
  if (wide)
    gram.noalias() = a * a.transpose();
  else
    gram.noalias() = a.transpose() * a;
  Eigen::MatrixXd right(gram.rows(), b.cols());
  if (wide)
    right = b;
  else
    right.noalias() = a.transpose() * b;

  Eigen::MatrixXd inner;
  const Eigen::LLT<Eigen::MatrixXd> cholesky(gram);
  // With a tolerance of 1e-4 the reciprocal condition must exceed 1e3 * 1e-8 = 1e-5. A singular or
  // nearly singular block fails one of the two tests and goes to the eigenpairs, where small
  // directions can be dropped.
  if (cholesky.info() == Eigen::Success && cholesky.rcond() > kCholeskyMargin * tol * tol) {
    inner = cholesky.solve(right);
  } else {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(gram);
    const Eigen::VectorXd& lambda = eigen.eigenvalues();  // ascending
    // Eigenvalues are squared singular values, so the tolerance is squared too: 1e-10, 0.04 and 4
    // at 1e-4 give a cut of 4e-8 and keep two. Rounding can make the largest slightly negative,
    // hence the clamp. An all-zero matrix keeps none and returns zeros.
    const double cut = lambda.size() ? std::max(lambda(lambda.size() - 1), 0.0) * tol * tol : 0.0;
    Eigen::Index first = 0;
    while (first < lambda.size() && !(lambda(first) > cut)) ++first;
    const Eigen::Index kept = lambda.size() - first;
    if (kept == 0) return Eigen::MatrixXd::Zero(a.cols(), b.cols());
    // A view into eigen, not a copy, so eigen must outlive its use. The kept vectors are on the
    // right because the eigenvalues ascend.
    const auto vectors = eigen.eigenvectors().rightCols(kept);
    Eigen::MatrixXd projected(kept, right.cols());
    projected.noalias() = vectors.transpose() * right;
    projected = lambda.tail(kept).cwiseInverse().asDiagonal() * projected;
    inner.noalias() = vectors * projected;
  }
  // The tall case is already the answer; the wide one still needs the leading a' of its formula.
  if (!wide) return inner;
  Eigen::MatrixXd out(a.cols(), b.cols());
  out.noalias() = a.transpose() * inner;
  return out;
}

// Works on locals until every refusal is past, so a failed refit leaves the earlier correction in
// force. MvADJUST_NONE matches no branch and is stored as a fitted correction that changes
// nothing.
bool Adjustment::Fit(const AdjustmentInput& in, std::string& error) {
  if (!CheckBlocks(in, error)) return false;
  const Eigen::Index m = in.model->cols();
  Eigen::RowVectorXd perVariable;
  Eigen::MatrixXd f;
  std::vector<Band> bands;
  if (in.type == MvADJUST_ADDITIVE || in.type == MvADJUST_MULTIPLICATIVE) {
    const Eigen::RowVectorXd modelMean = in.model->colwise().mean();
    const Eigen::RowVectorXd newMean = in.transfer->colwise().mean();
    if (in.type == MvADJUST_ADDITIVE) {
      perVariable = modelMean - newMean;
    } else {
      for (Eigen::Index j = 0; j < m; ++j)
        if (newMean(j) == 0.0) {
          error = Format("The transfer rows have a zero mean at variable %u; they cannot be scaled.", unsigned(j + 1));
          return false;
        }
      perVariable = modelMean.cwiseQuotient(newMean);
    }
  } else if (in.type == MvADJUST_DIRECT || in.type == MvADJUST_PIECEWISE) {
    Eigen::MatrixXd model, transfer;
    if (!PairedRows(in, model, transfer, error)) return false;
    if (in.type == MvADJUST_DIRECT) {
      f = PseudoInverseSolve(transfer, model, in.tolerance);
    } else {
      const Eigen::Index w = Eigen::Index(in.window);
      bands.resize(size_t(m));
      for (Eigen::Index j = 0; j < m; ++j) {
        Band& band = bands[size_t(j)];
        // The window is clipped at both ends: with 1,000 variables and W = 15, j = 3 uses columns
        // 0 to 18 and j = 500 uses 485 to 515.
        band.first = std::max<Eigen::Index>(0, j - w);
        const Eigen::Index last = std::min<Eigen::Index>(m - 1, j + w);
        band.coefficients =
            PseudoInverseSolve(transfer.middleCols(band.first, last - band.first + 1), model.col(j), in.tolerance);
      }
    }
  }
  // Nothing may be refused from here on. Apply reads these members, so they must be set before it
  // corrects the copy of the transfer rows.
  type_ = in.type;
  columns_ = m;
  perVariable_ = std::move(perVariable);
  f_ = std::move(f);
  bands_ = std::move(bands);
  fitted_ = true;
  corrected_ = *in.transfer;
  return Apply(corrected_, error);
}

bool Adjustment::Apply(Eigen::MatrixXd& x, std::string& error) const {
  if (!fitted_) {
    error = "No adjustment has been fitted.";
    return false;
  }
  if (x.cols() != columns_) {
    error = Format("The rows to adjust have %u variables and the adjustment %u.", unsigned(x.cols()),
                   unsigned(columns_));
    return false;
  }
  switch (type_) {
    case MvADJUST_ADDITIVE:
      x.rowwise() += perVariable_;
      break;
    case MvADJUST_MULTIPLICATIVE:
      x.array().rowwise() *= perVariable_.array();
      break;
    case MvADJUST_DIRECT:
      // Eigen evaluates the product into a temporary before assigning, so x may stand on both
      // sides.
      x = x * f_;
      break;
    case MvADJUST_PIECEWISE: {
      // A separate matrix is needed because neighbouring windows overlap; writing in place would
      // feed corrected columns into the next ones.
      Eigen::MatrixXd out(x.rows(), columns_);
      for (Eigen::Index j = 0; j < columns_; ++j) {
        const Band& band = bands_[size_t(j)];
        out.col(j).noalias() = x.middleCols(band.first, band.coefficients.size()) * band.coefficients;
      }
      x.swap(out);
      break;
    }
    default:
      break;
  }
  return true;
}

// Element (i, j) is the weight of new variable i in model variable j, so rows times this matrix
// give what Apply computes. Other kinds, and an object never fitted, give an empty matrix.
Eigen::MatrixXd Adjustment::TransferMatrix() const {
  if (type_ == MvADJUST_DIRECT) return f_;
  Eigen::MatrixXd f;
  if (type_ != MvADJUST_PIECEWISE) return f;
  f = Eigen::MatrixXd::Zero(columns_, columns_);
  for (Eigen::Index j = 0; j < columns_; ++j) {
    const Band& band = bands_[size_t(j)];
    f.col(j).segment(band.first, band.coefficients.size()) = band.coefficients;
  }
  return f;
}
