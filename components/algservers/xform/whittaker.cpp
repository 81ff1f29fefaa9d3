/*
 * Estimates a smooth baseline under each row of a matrix by asymmetric least squares and subtracts
 * it in place. The smoothness penalty is built once for a row, then banded solves alternate with a
 * new weighting of the points by the side of the curve they lie on. Every solve reads the weights
 * left by the round before it and overwrites the same curve and factor vectors.
 */
#include <vector>

#include "components/algservers/xform/transforms.h"

namespace xform {

namespace {

constexpr int kReweightings = 10;

// The three lower bands of λ DᵀD for second differences over n points.
struct Bands {
  std::vector<double> diag, sub1, sub2;
};

Bands SmoothnessBands(Eigen::Index n, double lambda) {
  Bands b{std::vector<double>(size_t(n), 0.0), std::vector<double>(size_t(n), 0.0), std::vector<double>(size_t(n), 0.0)};
  // Each r adds λ times the outer product of (1, -2, 1) with itself. With n = 5 and λ = 1 the
  // diagonal becomes 1, 5, 6, 5, 1; with n below 3 the bands stay zero.
  for (Eigen::Index r = 0; r + 2 < n; ++r) {
    const size_t i = size_t(r);
    b.diag[i] += lambda;
    b.diag[i + 1] += 4.0 * lambda;
    b.diag[i + 2] += lambda;
    b.sub1[i + 1] -= 2.0 * lambda;
    b.sub1[i + 2] -= 2.0 * lambda;
    b.sub2[i + 2] += lambda;
  }
  return b;
}

// Solves (diag(w) + λ DᵀD) z = w·y by a banded LDLᵀ factorisation: linear in n.
void SolveBanded(const Bands& s, const std::vector<double>& w, const Eigen::VectorXd& y, Eigen::VectorXd& z,
                 std::vector<double>& d, std::vector<double>& l1, std::vector<double>& l2) {
  const size_t n = w.size();
  for (size_t i = 0; i < n; ++i) {
    // The order matters: l1[i] uses l2[i], and d[i] uses both. The tests on i drop the neighbours
    // that the first two rows lack.
    l2[i] = i >= 2 ? s.sub2[i] / d[i - 2] : 0.0;
    l1[i] = i >= 1 ? (s.sub1[i] - (i >= 2 ? l2[i] * l1[i - 1] * d[i - 2] : 0.0)) / d[i - 1] : 0.0;
    d[i] = s.diag[i] + w[i] - (i >= 1 ? l1[i] * l1[i] * d[i - 1] : 0.0) - (i >= 2 ? l2[i] * l2[i] * d[i - 2] : 0.0);
  }
  for (size_t i = 0; i < n; ++i)
    z(Eigen::Index(i)) = w[i] * y(Eigen::Index(i)) - (i >= 1 ? l1[i] * z(Eigen::Index(i - 1)) : 0.0) -
                         (i >= 2 ? l2[i] * z(Eigen::Index(i - 2)) : 0.0);
  for (size_t i = 0; i < n; ++i) z(Eigen::Index(i)) /= d[i];
  // Back-substitution runs from the last row up, as z[k] needs the finished z[k + 1] and z[k + 2].
  for (size_t k = n; k-- > 0;) {
    double v = z(Eigen::Index(k));
    if (k + 1 < n) v -= l1[k + 1] * z(Eigen::Index(k + 1));
    if (k + 2 < n) v -= l2[k + 2] * z(Eigen::Index(k + 2));
    z(Eigen::Index(k)) = v;
  }
}

}  // namespace

Eigen::VectorXd WhittakerRowBaseline(const Eigen::VectorXd& row, double lambda, double p) {
  const Eigen::Index n = row.size();
  const Bands s = SmoothnessBands(n, lambda);
  const size_t count = size_t(n);
  std::vector<double> w(count, 1.0), d(count), l1(count), l2(count);
  Eigen::VectorXd z(n);
  for (int it = 0; it < kReweightings; ++it) {
    SolveBanded(s, w, row, z, d, l1, l2);
    // With p = 0.01 a point above the curve weighs 0.01 and one on or below it 0.99, so peaks
    // hardly pull the curve up.
    for (Eigen::Index i = 0; i < n; ++i) w[size_t(i)] = row(i) > z(i) ? p : 1.0 - p;
  }
  // The loop ends by changing the weights, so one more solve applies them.
  SolveBanded(s, w, row, z, d, l1, l2);
  return z;
}

void WhittakerBaseline(Eigen::MatrixXd& x, double lambda, double p) {
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const Eigen::VectorXd row = x.row(i).transpose();
    x.row(i) -= WhittakerRowBaseline(row, lambda, p).transpose();
  }
}

}  // namespace xform
