/*
 * Finds the orthogonal turn that gives leading PCA loadings a simple structure and applies it to
 * scores and loadings alike. RotateFactors prepares a basis, weighted if asked, and
 * VarimaxRotation turns a copy of it pair by pair while collecting the same turns in a matrix.
 * Weights and row scales steer only the angles, since that matrix is then applied to the plain
 * loadings and scores.
 */
#include "components/algservers/pca/varimax.h"

#include <algorithm>
#include <cmath>

namespace pca {

namespace {

// Kaiser's angle for the pair of columns j, k of a: the planar turn that maximises the varimax
// criterion of the two.
double PairAngle(const Eigen::MatrixXd& a, Eigen::Index j, Eigen::Index k) {
  const Eigen::ArrayXd x = a.col(j).array(), y = a.col(k).array();
  const Eigen::ArrayXd u = x.square() - y.square(), v = 2.0 * x * y;
  const double p = double(a.rows());
  const double A = u.sum(), B = v.sum(), C = (u.square() - v.square()).sum(), D = 2.0 * (u * v).sum();
  // The quarter keeps the turn within 45 degrees either way. For rows (0.866, -0.5) and (0.5,
  // 0.866), A and B are 0, C is -1 and D is -1.732, so atan2 gives -120 degrees and the angle is
  // -30, which turns the rows into (1, 0) and (0, 1).
  return 0.25 * std::atan2(D - 2.0 * A * B / p, C - (A * A - B * B) / p);
}

void Turn(Eigen::MatrixXd& m, Eigen::Index j, Eigen::Index k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Both columns are copied first, as each new column needs the old values of the two.
  const Eigen::VectorXd x = m.col(j), y = m.col(k);
  m.col(j) = c * x + s * y;
  m.col(k) = -s * x + c * y;
}

}  // namespace

Eigen::MatrixXd VarimaxRotation(const Eigen::MatrixXd& loadings, bool normalise) {
  const Eigen::Index p = loadings.rows(), r = loadings.cols();
  Eigen::MatrixXd a = loadings;
  if (normalise) {
    for (Eigen::Index i = 0; i < p; ++i) {
      const double w = a.row(i).norm();
      // A row of zeros has no direction to normalise and stays zero, which avoids a division by
      // zero.
      if (w > 0) a.row(i) /= w;
    }
  }
  Eigen::MatrixXd rotation = Eigen::MatrixXd::Identity(r, r);
  // Sweeps of planar turns over every pair until none moves.
  for (int sweep = 0; sweep < 200; ++sweep) {
    double largest = 0;
    for (Eigen::Index j = 0; j + 1 < r; ++j)
      for (Eigen::Index k = j + 1; k < r; ++k) {
        const double angle = PairAngle(a, j, k);
        largest = std::max(largest, std::fabs(angle));
        Turn(a, j, k, angle);
        Turn(rotation, j, k, angle);
      }
    if (largest < 1e-12) break;
  }
  return rotation;
}

Rotated RotateFactors(const Eigen::MatrixXd& scores, const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lambda,
                      ROTATING kind, Eigen::Index count) {
  Rotated out{scores, loadings, lambda};
  count = std::min<Eigen::Index>(count, loadings.cols());
  if (kind == ROTATING_NONE || kind > ROTATING_WEIGHTED_NORMAL || count < 2) return out;
  Eigen::MatrixXd basis = loadings.leftCols(count);
  if (kind == ROTATING_WEIGHTED || kind == ROTATING_WEIGHTED_NORMAL)
    basis = basis * lambda.head(count).cwiseMax(0.0).cwiseSqrt().asDiagonal();
  const bool normalise = kind == ROTATING_NORMAL || kind == ROTATING_WEIGHTED_NORMAL;
  const Eigen::MatrixXd rotation = VarimaxRotation(basis, normalise);
  out.loadings.leftCols(count) = loadings.leftCols(count) * rotation;
  out.scores.leftCols(count) = scores.leftCols(count) * rotation;
  // Recomputed from the turned scores, so the values need not fall from factor to factor any more;
  // the columns are not sorted again.
  out.lambda.head(count) = out.scores.leftCols(count).colwise().squaredNorm().transpose();
  return out;
}

}  // namespace pca
