/*
 * Resolves a data matrix into two sources and applies the result to samples. Resolve takes two
 * leading factors, rotates their loadings to equal sums, places each sample on a line by its
 * normalized scores and stores four bounds along that line. ProfilesAt turns those bounds and a
 * fraction into two profiles, and AmountsOn fits samples to the profiles by least squares.
 * NormalizedScores serves both Resolve and later predictions, so new rows land on the same line as
 * the training samples.
 */
#include "components/algservers/mcr/mcr_numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/algservers/common/partial_decomposition.h"
#include "interfaces/algservers/mcr.h"

namespace mcr {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rotation taking the loadings' column sums (s1, s2) onto the diagonal, (c, c), c > 0.
Eigen::Matrix2d EqualSumRotation(double s1, double s2) {
  // The row of sums is turned from its own angle to 45 degrees, where both coordinates are equal.
  // Sums (1, 7) have length 7.07 and become (5, 5).
  const double theta = std::atan2(s2, s1) - M_PI / 4;
  Eigen::Matrix2d r;
  r << std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta);
  return r;
}

Eigen::MatrixXd EigenvalueTable(const Eigen::VectorXd& lambda, double total) {
  Eigen::MatrixXd t(lambda.size(), 3);
  double cumulative = 0;
  for (Eigen::Index k = 0; k < lambda.size(); ++k) {
    // Percentages are of the whole sum of squares, not of the factors kept. Eigenvalues 6 and 3 of
    // a total of 10 give 60 and 30, and the cumulative column ends at 90.
    const double percent = total > 0 ? 100.0 * lambda(k) / total : 0.0;
    cumulative += percent;
    t.row(k) << lambda(k), percent, cumulative;
  }
  return t;
}

// The interval of u where every profile entry alpha + beta u stays at or above -tolerance.
void NonNegativeInterval(const Eigen::VectorXd& alpha, const Eigen::VectorXd& beta, double tolerance, double& lo,
                         double& hi) {
  // Each entry limits u on one side, depending on the sign of its slope, and a zero slope sets no
  // limit. With alpha 0.2, beta -0.5 and tolerance 0.05, u may go up to 0.5. A side that no entry
  // limits stays infinite, which Resolve handles.
  lo = -std::numeric_limits<double>::infinity();
  hi = std::numeric_limits<double>::infinity();
  for (Eigen::Index j = 0; j < alpha.size(); ++j) {
    if (beta(j) > 0)
      lo = std::max(lo, -(alpha(j) + tolerance) / beta(j));
    else if (beta(j) < 0)
      hi = std::min(hi, (alpha(j) + tolerance) / -beta(j));
  }
}

// The unit-area profile at u on the line: W (u, 1/c - u).
Eigen::VectorXd ProfileAt(const Eigen::MatrixXd& w, double c, double u) {
  return w.col(0) * u + w.col(1) * (1.0 / c - u);
}

}  // namespace

double NegativeTolerance(double residualSS, double totalSS) {
  if (!(totalSS > 0)) return 0.01;
  // A residual share of 1e-6 gives 3 * 0.001 = 0.003; the 1% cap takes over from a share of about
  // 1.1e-5.
  return std::min(0.01, 3.0 * std::sqrt(std::max(residualSS, 0.0) / totalSS));
}

// Position 1 gives 0, 11 gives 0.5 and 21 gives 1. The subtraction is unsigned, so q must be at
// least 1.
double PositionFraction(unsigned q) { return double(q - 1) / double(kMCRPositions - 1); }

Eigen::MatrixXd NormalizedScores(const Eigen::MatrixXd& x, const Eigen::MatrixXd& nLoadings) {
  const Eigen::MatrixXd a = ThinProduct(x, nLoadings);
  const Eigen::RowVectorXd sums = nLoadings.colwise().sum();
  Eigen::MatrixXd z(a.rows(), 2);
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    // A reconstructed row sums to its coordinates times the loadings' column sums. When both sums
    // are c, dividing by this makes z1 + z2 = 1/c.
    const double intensity = a.row(i).dot(sums);
    if (intensity > 0)
      z.row(i) = a.row(i) / intensity;
    else
      z.row(i).setConstant(kNaN);
  }
  return z;
}

bool Resolve(const Eigen::MatrixXd& x, Resolution& out, std::string& error) {
  if (x.rows() < 2 || x.cols() < 2) {
    error = "MCR needs at least two samples and two variables.";
    return false;
  }
  if (!x.allFinite()) {
    error = "The X block holds missing values.";
    return false;
  }
  LeadingFactors f;
  if (!FitLeadingFactors(x, kMCRSources, f, error)) return false;
  const double total = x.squaredNorm();
  // Written as a negated comparison so that an all-zero block, where both sides are 0, is refused
  // too.
  if (!(f.lambda(1) > 1e-24 * total)) {
    error = "The X block has fewer than two independent sources.";
    return false;
  }
  const Eigen::RowVectorXd sums = f.loadings.colwise().sum();
  if (sums.norm() < 1e-12 * std::sqrt(double(x.cols()))) {
    error = "The loadings sum to zero; the sources cannot be normalized.";
    return false;
  }
  Resolution r;
  r.eigenvalues = EigenvalueTable(f.lambda, total);
  r.scores = f.scores;
  r.loadings = f.loadings;
  r.nLoadings = f.loadings * EqualSumRotation(sums(0), sums(1));
  r.nScores = NormalizedScores(x, r.nLoadings);
  // After the rotation both columns have this sum, so either one would do.
  const double c = r.nLoadings.col(0).sum();

  double umin = std::numeric_limits<double>::infinity(), umax = -umin;
  int positive = 0;
  for (Eigen::Index i = 0; i < r.nScores.rows(); ++i) {
    if (std::isnan(r.nScores(i, 0))) continue;
    umin = std::min(umin, r.nScores(i, 0));
    umax = std::max(umax, r.nScores(i, 0));
    ++positive;
  }
  if (positive < 2) {
    error = "Fewer than two samples have a positive intensity.";
    return false;
  }
  const double residual = std::max(total - f.lambda.sum(), 0.0);
  // The tolerance is a share of a peak height, so it is scaled by the larger peak of the two inner
  // profiles.
  const double tolerance = NegativeTolerance(residual, total) *
                           std::max(ProfileAt(r.nLoadings, c, umin).maxCoeff(), ProfileAt(r.nLoadings, c, umax).maxCoeff());
  double lo = 0, hi = 0;
  // W (u, 1/c - u) rearranged as a line in u: the second column over c, plus u times the
  // difference of the columns.
  NonNegativeInterval(r.nLoadings.col(1) / c, r.nLoadings.col(0) - r.nLoadings.col(1), tolerance, lo, hi);
  // An outer bound never lies inside its inner bound.
  lo = std::isfinite(lo) ? std::min(lo, umin) : umin;
  hi = std::isfinite(hi) ? std::max(hi, umax) : umax;
  r.bounds.resize(4, 2);
  // ProfilesAt depends on this row order: outer and inner for the first source, then inner and
  // outer for the second.
  const double us[4] = {lo, umin, umax, hi};
  for (int k = 0; k < 4; ++k) r.bounds.row(k) << us[k], 1.0 / c - us[k];
  out = std::move(r);
  return true;
}

Eigen::MatrixXd ProfilesAt(const Eigen::MatrixXd& nLoadings, const Eigen::MatrixXd& bounds, double t) {
  const double c = nLoadings.col(0).sum();
  Eigen::MatrixXd p(nLoadings.rows(), 2);
  // With the outer bound at 0 and the inner at 0.2, t = 0.5 gives u = 0.1.
  p.col(0) = ProfileAt(nLoadings, c, bounds(1, 0) + t * (bounds(0, 0) - bounds(1, 0)));
  p.col(1) = ProfileAt(nLoadings, c, bounds(2, 0) + t * (bounds(3, 0) - bounds(2, 0)));
  return p;
}

Eigen::MatrixXd AmountsOn(const Eigen::MatrixXd& x, const Eigen::MatrixXd& profiles) {
  const Eigen::Matrix2d gram = profiles.transpose() * profiles;
  // Collinear profiles leave the amounts undefined.
  const double det = gram.determinant();
  // The determinant is compared with the squared trace, so the test does not depend on the scale
  // of the profiles.
  if (!(std::abs(det) > 1e-14 * gram.trace() * gram.trace())) return Eigen::MatrixXd::Constant(x.rows(), 2, kNaN);
  return ThinProduct(x, profiles) * gram.inverse();
}

}  // namespace mcr
