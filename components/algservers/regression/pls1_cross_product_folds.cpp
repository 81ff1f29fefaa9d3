// Validated PLS1 in variable space: the fold's centred cross-product is the full one less the
// left-out rows and the rank-one term of its training mean, applied without being formed.
#include <algorithm>
#include <cmath>

#include "components/algservers/regression/fold_batches.h"
#include "components/algservers/regression/pls1_kernel_folds.h"

namespace {

// Below this fraction of the trace a Lanczos step or Cholesky pivot is rounding noise.
constexpr double kBreakdown = 1e-14;

// The weights v_j of PLS1 are the Lanczos vectors of C~ = X~'X~ started from X~'y~, and the
// tridiagonal V'C~V is S'S with S the upper bidiagonal of the bidiagonalisation, so its Cholesky
// factor gives S, and U'y~ = S^-T V'X~'y~ = |X~'y~| S^-T e_1.
class CrossProductFold {
 public:
  CrossProductFold(const Fold& fold, const Eigen::MatrixXd& x, const Eigen::VectorXd& y, const Eigen::MatrixXd& c,
                   const Eigen::VectorXd& xy, const Eigen::RowVectorXd& sums, double ysum, double ysq, bool centre,
                   Eigen::Index count)
      : fold_(fold), centre_(centre) {
    const Eigen::Index n = x.rows();
    nt_ = double(n) - double(fold.size());
    xf_ = x(fold, Eigen::all);
    const Eigen::VectorXd yf = y(fold);
    Eigen::VectorXd s = xy - xf_.transpose() * yf;
    mean_ = Eigen::RowVectorXd::Zero(x.cols());
    if (centre) {
      mean_ = (sums - xf_.colwise().sum()) / nt_;
      ymean_ = (ysum - yf.sum()) / nt_;
      s -= nt_ * ymean_ * mean_.transpose();
    }
    double trace = c.trace() - xf_.squaredNorm();
    if (centre) trace -= nt_ * mean_.squaredNorm();
    scale_ = std::max(trace, 0.0) * kBreakdown;
    limit_ = std::min<Eigen::Index>(count, std::min<Eigen::Index>(Eigen::Index(nt_), x.cols()));
    start_ = s.norm();
    // No factor where X~'y~ is rounding noise against |X~| |y~|.
    double yy = ysq - yf.squaredNorm();
    if (centre) yy -= nt_ * ymean_ * ymean_;
    pending_ = limit_ > 0 && start_ > 1e-12 * std::sqrt(std::max(trace, 0.0) * std::max(yy, 0.0));
    if (pending_) v_ = s / start_;
  }

  bool Pending() const { return pending_; }
  void Pad(Eigen::Ref<Eigen::VectorXd> col) const { col = v_; }

  void Take(const Eigen::Ref<const Eigen::VectorXd>& product) {
    pending_ = false;
    Eigen::VectorXd w = product - xf_.transpose() * (xf_ * v_);
    if (centre_) w -= (nt_ * mean_.dot(v_)) * mean_.transpose();
    const double a = v_.dot(w);
    // Cholesky of the tridiagonal so far: S(j-1, j) = beta / S(j-1, j-1), S(j, j)^2 = a - that^2.
    const double e = vs_.empty() ? 0.0 : beta_.back() / diag_.back();
    const double d2 = a - e * e;
    if (d2 <= scale_) return;
    vs_.push_back(v_);
    diag_.push_back(std::sqrt(d2));
    if (vs_.size() > 1) upper_.push_back(e);
    if (Eigen::Index(vs_.size()) >= limit_) return;
    w -= a * v_;
    if (vs_.size() > 1) w -= beta_.back() * vs_[vs_.size() - 2];
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : vs_) w -= b.dot(w) * b;
    const double beta = w.norm();
    if (beta <= scale_) return;
    beta_.push_back(beta);
    v_ = w / beta;
    pending_ = true;
  }

  void Finish(Pls1Validated& out) {
    const Eigen::Index k = Eigen::Index(vs_.size());
    Eigen::MatrixXd s = Eigen::MatrixXd::Zero(k, k), v(xf_.cols(), k);
    for (Eigen::Index j = 0; j < k; ++j) {
      s(j, j) = diag_[size_t(j)];
      if (j + 1 < k) s(j, j + 1) = upper_[size_t(j)];
      v.col(j) = vs_[size_t(j)];
    }
    Eigen::VectorXd uy = Eigen::VectorXd::Zero(k);
    if (k) {
      uy(0) = start_;
      s.transpose().triangularView<Eigen::Lower>().solveInPlace(uy);
    }
    const Eigen::MatrixXd g = (xf_.rowwise() - mean_) * v;
    StoreFold(fold_, g, s, uy, nt_, ymean_, 1.0, out);
    vs_.clear();
  }

 private:
  const Fold& fold_;
  bool centre_;
  double nt_ = 0, ymean_ = 0, scale_ = 0, start_ = 0;
  Eigen::Index limit_ = 0;
  Eigen::MatrixXd xf_;
  Eigen::RowVectorXd mean_;
  Eigen::VectorXd v_;
  bool pending_ = false;
  std::vector<Eigen::VectorXd> vs_;
  std::vector<double> diag_, upper_, beta_;
};

}  // namespace

Pls1Validated Pls1CrossProductValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                        const std::vector<Fold>& folds, Eigen::Index count) {
  // Centring all rows first changes no fold's centred cross-product and keeps the downdates small.
  const Eigen::MatrixXd x0 = centre ? Eigen::MatrixXd(x.rowwise() - x.colwise().mean()) : x;
  const double yshift = centre ? y.mean() : 0.0;
  const Eigen::VectorXd y0 = y.array() - yshift;
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(x.cols(), x.cols());
  c.selfadjointView<Eigen::Lower>().rankUpdate(x0.transpose());
  c.triangularView<Eigen::StrictlyUpper>() = c.transpose();
  const Eigen::VectorXd xy = x0.transpose() * y0;
  const Eigen::RowVectorXd sums = x0.colwise().sum();
  Pls1Validated out = EmptyValidated(x.rows(), count);
  for (size_t first = 0; first < folds.size(); first += kFoldBatch) {
    std::vector<CrossProductFold> batch;
    batch.reserve(kFoldBatch);
    for (size_t f = first; f < std::min(folds.size(), first + kFoldBatch); ++f)
      batch.emplace_back(folds[f], x0, y0, c, xy, sums, y0.sum(), y0.squaredNorm(), centre, count);
    StepTogether(c, batch);
    for (CrossProductFold& f : batch) f.Finish(out);
  }
  out.predicted.array() += yshift;
  return out;
}
