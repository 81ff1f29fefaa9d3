/*
 * Draws the confidence region of a class as three outlines in score space. ClassEllipsoid centres
 * the scores, finds their principal axes by SVD and scales the deviation along each by an F
 * quantile. EllipsePoints then traces an outline for each pair of axes, and the points are rotated
 * back and moved to the class mean. The output is assigned on success and left alone on failure.
 */
#include "components/algservers/simca/simca_ellipsoid.h"

#include <algorithm>
#include <cmath>

#include "velmar/numerics/distributions.h"

namespace simca {

namespace {

// A value a hair below 0 under the root is rounding; a divisor of 0 leaves no term.
float Root(float r) { return r < 0 && r > -1e-6f ? 0.0f : r; }
float Term(float x, float axis) { return axis != 0 ? x * x / (axis * axis) : 0.0f; }

double Deviation(const Eigen::VectorXd& c) {
  if (c.size() < 2) return 0;
  return std::sqrt((c.array() - c.mean()).square().sum() / double(c.size() - 1));
}

}  // namespace

bool EllipsePoints(float a, float b, float c, unsigned n, Eigen::MatrixXd& out) {
  Eigen::MatrixXd points = Eigen::MatrixXd::Zero(n, 3);
  const unsigned h = n / 2;
  double g = -1;
  // Each pass writes a point and its mirror image half the rows further on. With n = 8, x runs -a,
  // -a/2, 0, a/2 and then a, a/2, 0, -a/2 with y negated, which goes once round. An odd n leaves
  // the last row at the origin.
  for (unsigned i = 0; i < h; ++i) {
    const float x = static_cast<float>(a * g);
    g += 2.0 / h;
    points(i, 0) = x;
    points(h + i, 0) = -x;
    float y = 0;
    if (b > 0) {
      y = b * std::sqrt(std::max(0.0f, Root(1 - Term(x, a))));
      points(i, 1) = y;
      points(h + i, 1) = -y;
    }
    if (c > 0) {
      // With b above 0, y has already used up what x left, so r is about 0; with b = 0 the whole
      // height goes into z.
      const float r = Root(1 - Term(x, a) - Term(y, b));
      if (r < 0) return false;
      const float z = c * std::sqrt(r);
      points(i, 2) = z;
      points(h + i, 2) = -z;
    }
  }
  out = std::move(points);
  return true;
}

bool ClassEllipsoid(const Eigen::MatrixXd& scores, unsigned n, float p, Eigen::MatrixXd& out) {
  const Eigen::Index rows = scores.rows(), cols = scores.cols();
  if (rows < 1) return false;
  const Eigen::RowVectorXd mean = scores.colwise().mean();
  if (rows <= 2) {
    out = mean.replicate(3 * n, 1);
    return true;
  }
  const Eigen::MatrixXd centred = scores.rowwise() - mean;
  // Centring costs one dimension, so 3 samples span at most 2 axes; the semi-axes past d stay 0.
  const Eigen::Index d = std::min<Eigen::Index>({rows - 1, 3, cols});
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::MatrixXd t = svd.matrixU().leftCols(d) * svd.singularValues().head(d).asDiagonal();
  const float fn = static_cast<float>(rows);
  const double f = FTabl(2, unsigned(rows - 2), p);
  if (!std::isfinite(f) || f >= 1e38) return false;
  // For 10 samples the factor beside F is 2 * 99 / (10 * 8) = 2.475. At least 3 rows remain here,
  // so fn - 2 is not 0.
  const double k = std::sqrt(float(f) * 2 * (fn * fn - 1) / (fn * (fn - 2)));
  float axis[3] = {0, 0, 0};
  for (Eigen::Index a = 0; a < d; ++a) axis[a] = static_cast<float>(k * Deviation(t.col(a)));
  Eigen::MatrixXd e1, e2, e3;
  if (!EllipsePoints(axis[0], axis[1], axis[2], n, e1) || !EllipsePoints(axis[0], axis[2], axis[1], n, e2) ||
      !EllipsePoints(axis[2], axis[1], axis[0], n, e3))
    return false;
  // The second and third outlines were drawn with their axes exchanged; the swaps put each
  // coordinate back in its own axis column before the rotation.
  e2.col(1).swap(e2.col(2));
  e3.col(0).swap(e3.col(2));
  Eigen::MatrixXd stacked(3 * Eigen::Index(n), 3);
  stacked << e1, e2, e3;
  out = stacked.leftCols(d) * svd.matrixV().leftCols(d).transpose();
  out.rowwise() += mean;
  return true;
}

}  // namespace simca
