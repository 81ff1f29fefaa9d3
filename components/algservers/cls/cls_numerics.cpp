/*
 * Fits a calibration once and answers it for five baseline orders side by side. FitCalibration
 * checks the concentrations, solves for K and passes on to FitAround, which stores a basis, an
 * augmented pseudo-inverse and a residual sum per order. Validate needs that fit, since it reuses
 * the bases, and BestBaseline ranks the orders by Validate's predictions once they exist. Resolve
 * turns spectra into concentrations and residuals, which Diagnostics judges against the training
 * figures.
 */
#include "components/algservers/cls/cls_numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/algservers/common/validation_folds.h"
#include "velmar/numerics/distributions.h"

namespace cls {

namespace {

// The run resolves spectra as a prediction with the default tolerance does.
constexpr double kRunTolerance = 1e-4;
constexpr double kMissing = 1e38;

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// Clamping comes before the cast: a d of -2 gives 1 here, where a plain cast would wrap to a huge
// count.
unsigned AtLeastOne(Eigen::Index d) { return d > 1 ? static_cast<unsigned>(d) : 1u; }

// The workspace marks a missing value with 1e38, which arrives in double as about 9.99999968e37.
bool Complete(const Eigen::MatrixXd& m) {
  return m.allFinite() && (m.size() == 0 || m.cwiseAbs().maxCoeff() < 9.9e37);
}

}  // namespace

Eigen::MatrixXd BaselineBasis(const Eigen::VectorXd& positions, int d) {
  const Eigen::Index m = positions.size();
  if (d <= 0 || m == 0) return Eigen::MatrixXd(m, 0);
  const double lo = positions.minCoeff(), hi = positions.maxCoeff();
  // Equal positions would divide by zero, so half becomes 1. Positions 1 to 5 give mid 3 and half
  // 2, hence t = -1, -0.5, 0, 0.5, 1.
  const double half = hi > lo ? (hi - lo) / 2 : 1.0, mid = (hi + lo) / 2;
  // Powers of a position scaled to [-1, 1] keep the orthonormalisation well conditioned.
  Eigen::MatrixXd v(m, d);
  const Eigen::ArrayXd t = (positions.array() - mid) / half;
  v.col(0).setOnes();
  for (int j = 1; j < d; ++j) v.col(j) = v.col(j - 1).array() * t;
  // With fewer variables than d only m orthonormal columns exist, so take the size from
  // basis.cols(), not from d.
  const Eigen::Index r = std::min<Eigen::Index>(d, m);
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(v);
  return qr.householderQ() * Eigen::MatrixXd::Identity(m, r);
}

Augmented Augment(const Eigen::MatrixXd& k, const Eigen::MatrixXd& basis, double tolerance) {
  Augmented out;
  out.pures = k.rows();
  out.a.resize(k.rows() + basis.cols(), k.cols());
  out.a << k, basis.transpose();
  // The Gram matrix of the few augmented rows is cheap where the m columns are many.
  const Eigen::MatrixXd gram = out.a * out.a.transpose();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(gram);
  const Eigen::VectorXd lambda = eig.eigenvalues();
  const double largest = lambda.size() ? std::max(lambda.maxCoeff(), 0.0) : 0.0;
  // Eigenvalues of the Gram matrix are squared singular values, so the tolerance is squared too:
  // 1e-4 keeps eigenvalues above 1e-8 of the largest. Weaker directions get a zero inverse, which
  // stops nearly parallel spectra from blowing up the answer.
  const double floor = tolerance * tolerance * largest;
  Eigen::VectorXd inverse = Eigen::VectorXd::Zero(lambda.size());
  for (Eigen::Index i = 0; i < lambda.size(); ++i)
    if (lambda(i) > floor && lambda(i) > 0) inverse(i) = 1.0 / lambda(i);
  const Eigen::MatrixXd& v = eig.eigenvectors();
  out.pinv = out.a.transpose() * (v * inverse.asDiagonal() * v.transpose());
  return out;
}

Resolved Resolve(const Augmented& aug, const Eigen::MatrixXd& x) {
  // Each row of z holds p concentrations followed by the baseline coefficients. The residual uses
  // the whole row, so the fitted baseline is not counted as unexplained.
  const Eigen::MatrixXd z = x * aug.pinv;
  Resolved out;
  out.c = z.leftCols(aug.pures);
  out.residual = x - z * aug.a;
  return out;
}

Eigen::MatrixXd Diagnostics(const Eigen::MatrixXd& c, const Eigen::MatrixXd& residual, const Eigen::RowVectorXd& yMeans,
                            const Eigen::MatrixXd& yCovariance, double trainingSum, Eigen::Index trainingSamples) {
  const Eigen::Index n = c.rows(), p = c.cols(), m = residual.cols();
  Eigen::MatrixXd out(n, 4);
  Eigen::LDLT<Eigen::MatrixXd> cov(yCovariance);
  // The smallest pivot is weighed against the largest, or against 1 if that is greater, so a
  // covariance of tiny values also counts as singular. The size tests must precede minCoeff, which
  // needs a non-empty vector.
  const bool invertible = yCovariance.rows() == p && p > 0 && cov.info() == Eigen::Success &&
                          cov.vectorD().minCoeff() > 1e-12 * std::max(1.0, cov.vectorD().maxCoeff());
  const Eigen::VectorXd q = residual.rowwise().squaredNorm();
  const Eigen::Index dof = trainingSamples - p;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (invertible) {
      const Eigen::VectorXd d = (c.row(i) - yMeans).transpose();
      // No root is taken, so this is the squared distance, on the scale of the chi-square quantile
      // in Thresholds: with one Y of variance 4, an estimate 3 from the mean gives 9 / 4 = 2.25.
      out(i, 0) = d.dot(cov.solve(d));
    } else {
      out(i, 0) = kMissing;
    }
    out(i, 1) = m > p ? std::sqrt(q(i) / double(m - p)) : kMissing;
    if (dof >= 1 && trainingSum > 0) {
      out(i, 2) = double(trainingSamples) * q(i) / trainingSum;
      const double upper = FProb(static_cast<float>(out(i, 2)), 1, static_cast<unsigned>(dof));
      // FProb's result is used as the upper tail, and a negative one is treated as a failure.
      out(i, 3) = upper < 0 ? kMissing : 1.0 - upper;
    } else {
      out(i, 2) = out(i, 3) = kMissing;
    }
  }
  return out;
}

// The four values line up with the four columns of Diagnostics, so each column is compared with
// the entry of its own index.
Eigen::Vector4d Thresholds(Eigen::Index n, Eigen::Index m, Eigen::Index p, double ess, float prob) {
  const double f = FTabl(1, AtLeastOne(n - p), prob);
  const double e = double(m - p) * double(n - p);
  Eigen::Vector4d t;
  t << Chi(prob, static_cast<float>(p), 2.0f), std::sqrt(f) * std::sqrt(std::max(ess, 0.0) / (e > 1 ? e : 1.0)), f,
      prob;
  return t;
}

Eigen::MatrixXd ClsFit::ModelResidual(int order) const {
  const Eigen::MatrixXd& b = basis[size_t(order)];
  return b.cols() ? Eigen::MatrixXd(e0 - (e0 * b) * b.transpose()) : e0;
}

bool FitAround(Eigen::MatrixXd x, Eigen::MatrixXd c, Eigen::MatrixXd k, const Eigen::VectorXd& positions, float prob,
               ClsFit& fit, std::string& error) {
  const Eigen::Index n = x.rows(), m = x.cols(), p = c.cols();
  if (c.rows() != n || k.rows() != p || k.cols() != m || positions.size() != m)
    return Fail(error, "The pure spectra do not fit the data's Ys and variables.");
  if (!Complete(x) || !Complete(k)) return Fail(error, "The spectra hold missing values.");
  if (!Complete(c)) return Fail(error, "Y data contains missing values.");
  // The fit is built in a local and moved out at the end, so a refusal leaves the caller's fit as
  // it was. The inputs are moved only after their last use.
  ClsFit out;
  out.e0 = x - c * k;
  const double total = out.e0.squaredNorm();
  out.ess.resize(kBaselines);
  for (int d = 0; d < kBaselines; ++d) {
    out.basis[size_t(d)] = BaselineBasis(positions, d);
    out.aug[size_t(d)] = Augment(k, out.basis[size_t(d)], kRunTolerance);
    // For an orthonormal basis the sum of squares removed is the squared norm of the projections,
    // so no residual matrix is formed. Rounding can push the difference just below zero, hence the
    // clamp.
    out.ess(d) = d ? std::max(total - (out.e0 * out.basis[size_t(d)]).squaredNorm(), 0.0) : total;
  }
  out.yMeans = c.colwise().mean();
  const Eigen::MatrixXd centred = c.rowwise() - out.yMeans;
  // A single sample has no spread; the zero covariance then makes Diagnostics report its distances
  // as missing.
  out.yCovariance = n > 1 ? Eigen::MatrixXd(centred.transpose() * centred / double(n - 1)) : Eigen::MatrixXd::Zero(p, p);
  out.x = std::move(x);
  out.c = std::move(c);
  out.k = std::move(k);
  out.prob = prob;
  fit = std::move(out);
  return true;
}

bool FitCalibration(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob, ClsFit& fit,
                    std::string& error) {
  const Eigen::Index n = x.rows(), p = c.cols();
  if (p == 0) return Fail(error, "CLS needs at least one included Y.");
  if (!Complete(c)) return Fail(error, "Y data contains missing values.");
  if (n <= p) return Fail(error, "CLS needs more included samples than Ys.");
  if (x.cols() < p) return Fail(error, "CLS needs at least as many included X variables as Ys.");
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(c);
  if (qr.rank() < p) return Fail(error, "The Y columns are linearly dependent; the pure spectra cannot be separated.");
  // Solving from the QR of c avoids forming C'C. x is still unchecked: a missing value runs
  // through this solve, and FitAround then refuses x before anything is stored.
  Eigen::MatrixXd k = qr.solve(x);
  return FitAround(std::move(x), std::move(c), std::move(k), positions, prob, fit, error);
}

bool Validate(ClsFit& fit, VALIDATING kind, unsigned leaveOut, const Eigen::VectorXd& classes, std::string& error) {
  std::vector<Fold> folds;
  if (!ValidationFolds(kind, fit.Samples(), leaveOut, classes, folds, error)) return false;
  const Eigen::Index n = fit.Samples(), m = fit.Variables(), p = fit.Pures();
  // Each fold's cross-products are the whole set's less its own rows.
  const Eigen::MatrixXd g = fit.c.transpose() * fit.c, h = fit.c.transpose() * fit.x;
  std::array<Eigen::MatrixXd, kBaselines> cVal, xRes;
  for (int d = 0; d < kBaselines; ++d) {
    cVal[size_t(d)].resize(n, p);
    xRes[size_t(d)].resize(n, m);
  }
  for (const Fold& fold : folds) {
    const Eigen::MatrixXd cf = FoldRows(fit.c, fold), xf = FoldRows(fit.x, fold);
    const Eigen::MatrixXd gt = g - cf.transpose() * cf;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(gt);
    if (qr.rank() < p) return Fail(error, "A left-out set leaves the Ys of the others linearly dependent.");
    const Eigen::MatrixXd kf = qr.solve(h - cf.transpose() * xf);
    for (int d = 0; d < kBaselines; ++d) {
      // The bases depend on the positions alone, so they carry over unchanged; the pseudo-inverse
      // depends on K and is rebuilt per fold and order.
      const Resolved r = Resolve(Augment(kf, fit.basis[size_t(d)], kRunTolerance), xf);
      for (size_t j = 0; j < fold.size(); ++j) {
        cVal[size_t(d)].row(fold[j]) = r.c.row(Eigen::Index(j));
        xRes[size_t(d)].row(fold[j]) = r.residual.row(Eigen::Index(j));
      }
    }
  }
  // Stored only after the last fold, so a failure midway leaves the fit untouched.
  fit.cVal = std::move(cVal);
  fit.xResVal = std::move(xRes);
  fit.validated = true;
  return true;
}

ErrorFigures Errors(const Eigen::MatrixXd& measured, const Eigen::MatrixXd& estimated) {
  const Eigen::Index n = measured.rows(), p = measured.cols();
  ErrorFigures out;
  out.press = (measured - estimated).colwise().squaredNorm().transpose();
  out.rms = n ? Eigen::VectorXd((out.press / double(n)).cwiseSqrt()) : Eigen::VectorXd::Zero(p);
  out.r.resize(p);
  for (Eigen::Index a = 0; a < p; ++a) {
    const Eigen::VectorXd u = measured.col(a).array() - measured.col(a).mean();
    const Eigen::VectorXd v = estimated.col(a).array() - estimated.col(a).mean();
    const double s = u.norm() * v.norm();
    out.r(a) = s > 0 ? u.dot(v) / s : 0.0;
  }
  return out;
}

unsigned BestBaseline(const ClsFit& fit) {
  const Eigen::Index n = fit.Samples(), m = fit.Variables(), p = fit.Pures();
  Eigen::VectorXd value(kBaselines);
  double tie = 0;
  for (int d = 0; d < kBaselines; ++d) {
    if (fit.validated) {
      value(d) = Errors(fit.c, fit.cVal[size_t(d)]).press.sum();
    } else {
      // Each polynomial costs one degree of freedom per spectrum: n = 10, p = 3, m = 100 and d = 2
      // give 7 * 98 = 686. With none left the order gets infinity and cannot beat a finite one.
      const double dof = double(n - p) * double(m - d);
      value(d) = dof > 0 ? fit.ess(d) / dof : std::numeric_limits<double>::infinity();
    }
  }
  tie = fit.validated ? 1e-9 * fit.c.squaredNorm() : 1e-9 * fit.x.squaredNorm() / std::max(1.0, double(n - p) * double(m));
  int best = 0;
  // A higher order must beat the current best by more than the tie, so rounding noise cannot buy a
  // more complex baseline. If none does, best stays 0 and the result is 1, no baseline.
  for (int d = 1; d < kBaselines; ++d)
    if (value(d) < value(best) - tie) best = d;
  return unsigned(best) + 1;
}

}  // namespace cls
