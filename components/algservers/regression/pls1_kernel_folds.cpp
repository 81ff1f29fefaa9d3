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

// The fold's centred kernel applied to training-space vectors, without forming it: the full
// kernel times the centred vector padded with zeros at the left-out rows, then centred again.
class FoldKernel {
 public:
  FoldKernel(const Eigen::MatrixXd& k, const std::vector<Eigen::Index>& keep, bool centre)
      : k_(k), keep_(keep), centre_(centre), padded_(Eigen::VectorXd::Zero(k.rows())) {}
  Eigen::VectorXd operator()(const Eigen::VectorXd& a) {
    const double mean = centre_ ? a.mean() : 0.0;
    for (size_t i = 0; i < keep_.size(); ++i) padded_(keep_[i]) = a(Eigen::Index(i)) - mean;
    const Eigen::VectorXd r = k_ * padded_;
    Eigen::VectorXd out = r(keep_);
    if (centre_) out.array() -= out.mean();
    return out;
  }

 private:
  const Eigen::MatrixXd& k_;
  const std::vector<Eigen::Index>& keep_;
  bool centre_;
  Eigen::VectorXd padded_;
};

// Training-space coefficients c of the regression vectors b_k = X~' c_k, k = 1..count, from
// the fold's centred kernel and centred y; one kernel product per factor.
Eigen::MatrixXd KernelCoefficients(FoldKernel& kc, const Eigen::VectorXd& y, double trace, Eigen::Index count) {
  const Eigen::Index nt = y.size();
  std::vector<Eigen::VectorXd> as, kas, us;  // v_j = X~' a_j, kas_j = K~ a_j, u_j explicit
  std::vector<double> alpha, beta;
  const double scale = std::sqrt(std::max(trace, 0.0)) * kBreakdown;
  Eigen::VectorXd a = y, ka = kc(a);
  double norm = std::sqrt(std::max(a.dot(ka), 0.0));
  if (norm <= scale * y.norm()) count = 0;
  while (Eigen::Index(as.size()) < std::min(count, nt) && (as.empty() || norm > scale)) {
    a /= norm;
    ka /= norm;
    if (!as.empty()) beta.push_back(norm);
    as.push_back(a);
    kas.push_back(ka);
    Eigen::VectorXd u = ka;
    if (!us.empty()) u -= beta.back() * us.back();
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : us) u -= b.dot(u) * b;
    const double al = u.norm();
    if (al <= scale) {
      as.pop_back();
      kas.pop_back();
      if (!beta.empty()) beta.pop_back();
      break;
    }
    u /= al;
    alpha.push_back(al);
    us.push_back(u);
    a = u - al * a;
    // Orthogonal in the metric of the kernel, as the right vectors are in the variables.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t j = 0; j < as.size(); ++j) a -= a.dot(kas[j]) * as[j];
    ka = kc(a);
    norm = std::sqrt(std::max(a.dot(ka), 0.0));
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
  const Eigen::VectorXd sums = k.colwise().sum().transpose();
  Eigen::MatrixXd pred = Eigen::MatrixXd::Zero(n, count);
  for (const Fold& fold : folds) {
    const std::vector<Eigen::Index> keep = Complement(n, fold);
    const double nt = double(keep.size());
    Eigen::VectorXd yt = y(keep);
    const double ymean = centre ? yt.mean() : 0.0;
    yt.array() -= ymean;
    // Trace of the centred training kernel: sum of K_jj less the grand sum over nt.
    const Eigen::MatrixXd kfold = k(fold, Eigen::all);
    const Eigen::VectorXd trainSums = (sums - kfold.colwise().sum().transpose())(keep);
    double trace = 0;
    for (Eigen::Index j : keep) trace += k(j, j);
    if (centre) trace -= trainSums.sum() / nt;
    FoldKernel kc(k, keep, centre);
    Eigen::MatrixXd d = KernelCoefficients(kc, yt, trace, count);
    // x~_i X~' c = x_i X_T' H c - m X_T' H c, m the training mean row.
    if (centre) d = d.rowwise() - d.colwise().mean();
    Eigen::MatrixXd p = kfold(Eigen::all, keep) * d;
    if (centre) p = p.rowwise() - (trainSums.transpose() * d) / nt;
    p.array() += ymean;
    for (size_t i = 0; i < fold.size(); ++i) pred.row(fold[i]) = p.row(Eigen::Index(i));
  }
  return pred;
}
