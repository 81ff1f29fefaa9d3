#pragma once
// Data and plain reference arithmetic the regression, PCR and PLS tests share: a NIR-like set, a textbook
// NIPALS PLS1 and the column preprocessing written out.
#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace regtest {

// n spectra of p points: four Gaussian bands whose heights vary by sample, a sloped baseline
// and seeded noise; y is a mix of two band heights with a little noise of its own.
inline void NirLike(Eigen::Index n, Eigen::Index p, Eigen::MatrixXd& x, Eigen::VectorXd& y, unsigned seed = 7) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double centres[4] = {0.2, 0.4, 0.55, 0.8}, widths[4] = {0.05, 0.08, 0.04, 0.1};
  x.resize(n, p);
  y.resize(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    double h[4];
    for (double& v : h) v = 0.2 + unit(gen);
    const double slope = 0.3 * unit(gen), offset = 0.1 * unit(gen);
    for (Eigen::Index j = 0; j < p; ++j) {
      const double w = double(j) / double(p - 1);
      double s = offset + slope * w;
      for (int b = 0; b < 4; ++b) s += h[b] * std::exp(-0.5 * std::pow((w - centres[b]) / widths[b], 2));
      x(i, j) = s + 0.002 * noise(gen);
    }
    y(i) = 2.0 * h[1] + 0.5 * h[2] + 0.01 * noise(gen);
  }
}

// Textbook NIPALS PLS1 on centred (or otherwise preprocessed) x and y: weights from the
// deflated X' y, scores, loadings, and b_k = W_k (P_k' W_k)^-1 q_k.
struct Nipals {
  Eigen::MatrixXd w, t, p, b;
};
inline Nipals NipalsPls1(Eigen::MatrixXd x, Eigen::VectorXd y, Eigen::Index k) {
  Nipals r;
  r.w.resize(x.cols(), k);
  r.t.resize(x.rows(), k);
  r.p.resize(x.cols(), k);
  r.b.resize(x.cols(), k);
  Eigen::VectorXd q(k);
  for (Eigen::Index a = 0; a < k; ++a) {
    Eigen::VectorXd w = x.transpose() * y;
    w.normalize();
    const Eigen::VectorXd t = x * w;
    const double tt = t.squaredNorm();
    const Eigen::VectorXd p = x.transpose() * t / tt;
    q(a) = y.dot(t) / tt;
    x -= t * p.transpose();
    y -= q(a) * t;
    r.w.col(a) = w;
    r.t.col(a) = t;
    r.p.col(a) = p;
    const Eigen::MatrixXd pw = r.p.leftCols(a + 1).transpose() * r.w.leftCols(a + 1);
    r.b.col(a) = r.w.leftCols(a + 1) * pw.lu().solve(q.head(a + 1));
  }
  return r;
}

inline Eigen::RowVectorXd Means(const Eigen::MatrixXd& x) { return x.colwise().mean(); }
inline Eigen::RowVectorXd Sds(const Eigen::MatrixXd& x) {
  const Eigen::MatrixXd c = x.rowwise() - Means(x);
  return (c.colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
}

// Direct OSC as published, step by step with Eigen's Jacobi SVD: project y on X, take X's part
// orthogonal to that projection, its leading principal-component scores, weights reproducing
// them from X by the truncated pseudo-inverse, and loadings by least squares.
struct Textbook {
  Eigen::MatrixXd w, t, p, corrected;
};
inline Eigen::MatrixXd Pinv(const Eigen::MatrixXd& x, double tol) {
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  Eigen::VectorXd s = svd.singularValues();
  const double floor = tol * s(0);
  for (Eigen::Index i = 0; i < s.size(); ++i) s(i) = s(i) > floor ? 1.0 / s(i) : 0.0;
  return svd.matrixV() * s.asDiagonal() * svd.matrixU().transpose();
}
inline Textbook Dosc(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index c, double tol) {
  const Eigen::MatrixXd xp = Pinv(x, tol);
  const Eigen::VectorXd yhat = x * (xp * y);
  const Eigen::MatrixXd a = x - yhat * (yhat.transpose() * x) / yhat.squaredNorm();
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU);
  const Eigen::MatrixXd t0 = svd.matrixU().leftCols(c) * svd.singularValues().head(c).asDiagonal();
  Textbook r;
  r.w = xp * t0;
  r.t = x * r.w;
  r.p = x.transpose() * r.t * (r.t.transpose() * r.t).inverse();
  r.corrected = x - r.t * r.p.transpose();
  return r;
}

}  // namespace regtest
