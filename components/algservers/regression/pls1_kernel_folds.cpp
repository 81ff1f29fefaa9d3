#include "components/algservers/regression/pls1_kernel_folds.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBreakdown = 1e-12;

std::vector<Eigen::Index> Complement(Eigen::Index n, const Fold& fold) {
  std::vector<Eigen::Index> keep;
  keep.reserve(size_t(n));
  size_t f = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (f < fold.size() && fold[f] == i)
      ++f;
    else
      keep.push_back(i);
  }
  return keep;
}

// Training-space coefficients c of the regression vectors b_k = X~' c_k, k = 1..count, from
// the centred kernel kc and centred y.
Eigen::MatrixXd KernelCoefficients(const Eigen::MatrixXd& kc, const Eigen::VectorXd& y, Eigen::Index count) {
  const Eigen::Index nt = kc.rows();
  std::vector<Eigen::VectorXd> as, us;  // v_j = X~' a_j; u_j explicit
  std::vector<double> alpha, beta;
  const double scale = std::sqrt(std::max(kc.trace(), 0.0)) * kBreakdown;
  Eigen::VectorXd a = y;
  double norm = std::sqrt(std::max(a.dot(kc * a), 0.0));
  if (norm <= scale * y.norm()) count = 0;
  while (Eigen::Index(as.size()) < std::min(count, nt) && (as.empty() || norm > scale)) {
    a /= norm;
    if (!as.empty()) beta.push_back(norm);
    as.push_back(a);
    Eigen::VectorXd u = kc * a;
    if (!us.empty()) u -= beta.back() * us.back();
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : us) u -= b.dot(u) * b;
    const double al = u.norm();
    if (al <= scale) {
      as.pop_back();
      if (!beta.empty()) beta.pop_back();
      break;
    }
    u /= al;
    alpha.push_back(al);
    us.push_back(u);
    a = u - al * a;
    // Orthogonal in the metric of the kernel, as the right vectors are in the variables.
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : as) a -= b.dot(kc * a) * b;
    norm = std::sqrt(std::max(a.dot(kc * a), 0.0));
  }
  const Eigen::Index k = Eigen::Index(as.size());
  Eigen::MatrixXd amat(nt, k), s = Eigen::MatrixXd::Zero(k, k);
  Eigen::VectorXd uy(k);
  for (Eigen::Index j = 0; j < k; ++j) {
    amat.col(j) = as[size_t(j)];
    s(j, j) = alpha[size_t(j)];
    if (j + 1 < k) s(j, j + 1) = beta[size_t(j)];
    uy(j) = us[size_t(j)].dot(y);
  }
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(nt, count);
  for (Eigen::Index j = 1; j <= std::min(k, count); ++j)
    c.col(j - 1) = amat.leftCols(j) * s.topLeftCorner(j, j).triangularView<Eigen::Upper>().solve(uy.head(j));
  for (Eigen::Index j = k + 1; j <= count && k > 0; ++j) c.col(j - 1) = c.col(k - 1);
  return c;
}

}  // namespace

Eigen::MatrixXd Pls1KernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                    const std::vector<Fold>& folds, Eigen::Index count) {
  const Eigen::Index n = x.rows();
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
  k.selfadjointView<Eigen::Lower>().rankUpdate(x);
  k.triangularView<Eigen::StrictlyUpper>() = k.transpose();
  Eigen::MatrixXd pred = Eigen::MatrixXd::Zero(n, count);
  for (const Fold& fold : folds) {
    const std::vector<Eigen::Index> keep = Complement(n, fold);
    Eigen::MatrixXd ktt = k(keep, keep), ktv = k(keep, fold);
    Eigen::VectorXd yt = y(keep);
    double ymean = 0;
    if (centre) {
      // H K H with H = I - 11'/nt, and the left-out rows' cross-kernel centred by the training means.
      const Eigen::VectorXd rowMean = ktt.rowwise().mean();
      const double all = rowMean.mean();
      ktv = ktv.rowwise() - ktv.colwise().mean();
      ktv = ktv.colwise() - rowMean;
      ktv.array() += all;
      ktt = ktt.colwise() - rowMean;
      ktt = ktt.rowwise() - rowMean.transpose();
      ktt.array() += all;
      ymean = yt.mean();
      yt.array() -= ymean;
    }
    const Eigen::MatrixXd c = KernelCoefficients(ktt, yt, count);
    const Eigen::MatrixXd p = (ktv.transpose() * c).array() + ymean;
    for (size_t i = 0; i < fold.size(); ++i) pred.row(fold[i]) = p.row(Eigen::Index(i));
  }
  return pred;
}
