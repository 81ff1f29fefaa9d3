/*
 * Cross-validates PLS1 from one n x n kernel of the rows, so a fold never goes back to the
 * variables. Each batch of folds is built, given its noise scale, stepped through Pad and Take
 * until no fold is pending, and then finished into the shared result. SetScale must run before the
 * first Take and before Finish, because both read what it sets. When rows outnumber columns, the
 * entry point uses the cross-product form instead.
 */
#include "components/algservers/regression/pls1_kernel_folds.h"

#include <algorithm>
#include <cmath>

#include "components/algservers/regression/fold_batches.h"

namespace {

constexpr double kBreakdown = 1e-12;

// One pass over both lists, so the fold must be ascending without repeats: with n = 5, {1, 3}
// leaves {0, 2, 4}, while {3, 1} would skip only row 3 and keep row 1.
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

Eigen::MatrixXd Columns(const std::vector<Eigen::VectorXd>& cols, Eigen::Index rows) {
  Eigen::MatrixXd out(rows, Eigen::Index(cols.size()));
  for (size_t i = 0; i < cols.size(); ++i) out.col(Eigen::Index(i)) = cols[i];
  return out;
}

// One fold's bidiagonalisation on its centred training kernel K~ = H K_tt H, with v_j = X~'a_j
// kept as training-space coefficients a_j, so the only work on the kernel is K~ a once a step.
class KernelFold {
 public:
  KernelFold(const Fold& fold, Eigen::Index n, const Eigen::VectorXd& y, bool centre, Eigen::Index count)
      : fold_(fold), keep_(Complement(n, fold)), centre_(centre), limit_(count) {
    yt_ = y(keep_);
    ymean_ = centre ? yt_.mean() : 0.0;
    yt_.array() -= ymean_;
    a_ = yt_;
    pending_ = limit_ > 0 && Eigen::Index(keep_.size()) > 0;
    limit_ = std::min<Eigen::Index>(limit_, Eigen::Index(keep_.size()));
  }

  void SetScale(const Eigen::MatrixXd& k, const Eigen::VectorXd& sums) {
    // The trace of the centred training kernel: sum of K_jj less the grand sum over n_t.
    double trace = 0;
    for (Eigen::Index j : keep_) trace += k(j, j);
    if (centre_) {
      trainSums_ = sums;
      for (Eigen::Index f : fold_) trainSums_ -= k.row(f).transpose();
      // The explicit temporary finishes reading the old vector before the assignment resizes it.
      trainSums_ = Eigen::VectorXd(trainSums_(keep_));
      trace -= trainSums_.sum() / double(keep_.size());
    }
    // The root of the trace is the norm of the centred training X, which puts the threshold in the
    // units of alpha and beta.
    scale_ = std::sqrt(std::max(trace, 0.0)) * kBreakdown;
  }

  bool Pending() const { return pending_; }

  // Writes H a with zeros at the left-out rows, so the product with the full kernel, read at the
  // training rows, is K_tt H a; Take then applies the second H by removing the mean.
  void Pad(Eigen::Ref<Eigen::VectorXd> col) const {
    col.setZero();
    const double mean = centre_ ? a_.mean() : 0.0;
    for (size_t i = 0; i < keep_.size(); ++i) col(keep_[i]) = a_(Eigen::Index(i)) - mean;
  }

  void Take(const Eigen::Ref<const Eigen::VectorXd>& product) {
    pending_ = false;
    Eigen::VectorXd ka = product(keep_);
    if (centre_) ka.array() -= ka.mean();
    // a'K~a is |X~'a|^2, the squared length of the right vector; rounding can push it just below
    // zero, hence the clamp.
    const double norm = std::sqrt(std::max(a_.dot(ka), 0.0));
    if (norm <= (as_.empty() ? scale_ * yt_.norm() : scale_)) return;
    a_ /= norm;
    ka /= norm;
    if (!as_.empty()) beta_.push_back(norm);
    Eigen::VectorXd u = ka;
    if (!us_.empty()) u -= beta_.back() * us_.back();
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : us_) u -= b.dot(u) * b;
    const double al = u.norm();
    if (al <= scale_) {
      // This beta led to a direction that is now refused, so it goes too and S stays square.
      if (!beta_.empty()) beta_.pop_back();
      return;
    }
    as_.push_back(a_);
    kas_.push_back(ka);
    u /= al;
    alpha_.push_back(al);
    us_.push_back(u);
    if (Eigen::Index(as_.size()) >= limit_) return;
    // In coefficients X~'u - alpha v is simply u - alpha a, so no kernel product is needed until
    // the next Take.
    a_ = u - al * a_;
    // Orthogonal in the metric of the kernel, as the right vectors are in the variables.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t j = 0; j < as_.size(); ++j) a_ -= a_.dot(kas_[j]) * as_[j];
    pending_ = true;
  }

  // x~_i X~'A for the left-out rows: x_i X_T'H A less the training mean's share.
  void Finish(const Eigen::MatrixXd& k, Pls1Validated& out) {
    const Eigen::Index nk = Eigen::Index(as_.size());
    const double nt = double(keep_.size());
    Eigen::MatrixXd a = Columns(as_, Eigen::Index(keep_.size())), s = Eigen::MatrixXd::Zero(nk, nk);
    Eigen::VectorXd uy(nk);
    for (Eigen::Index j = 0; j < nk; ++j) {
      s(j, j) = alpha_[size_t(j)];
      if (j + 1 < nk) s(j, j + 1) = beta_[size_t(j)];
      uy(j) = us_[size_t(j)].dot(yt_);
    }
    if (centre_) a = a.rowwise() - a.colwise().mean();
    Eigen::MatrixXd g = k(fold_, keep_) * a;
    if (centre_) g = g.rowwise() - (trainSums_.transpose() * a) / nt;
    StoreFold(fold_, g, s, uy, nt, ymean_, 1.0, out);
    as_.clear();
    kas_.clear();
    us_.clear();
  }

 private:
  // Refers to the caller's fold, which must outlive this object.
  const Fold& fold_;
  std::vector<Eigen::Index> keep_;
  bool centre_;
  Eigen::Index limit_;
  Eigen::VectorXd yt_, a_, trainSums_;
  double ymean_ = 0, scale_ = 0;
  bool pending_ = false;
  std::vector<Eigen::VectorXd> as_, kas_, us_;
  std::vector<double> alpha_, beta_;
};

}  // namespace

Pls1Validated Pls1SampleKernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                        const std::vector<Fold>& folds, Eigen::Index count) {
  const Eigen::Index n = x.rows();
  // Centring all rows first changes no fold's centred kernel and keeps its entries small.
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
  if (centre)
    k.selfadjointView<Eigen::Lower>().rankUpdate(x.rowwise() - x.colwise().mean());
  else
    k.selfadjointView<Eigen::Lower>().rankUpdate(x);
  k.triangularView<Eigen::StrictlyUpper>() = k.transpose();
  const Eigen::VectorXd sums = k.colwise().sum().transpose();
  const double yshift = centre ? y.mean() : 0.0;
  const Eigen::VectorXd yc = y.array() - yshift;
  Pls1Validated out = EmptyValidated(n, count);
  for (size_t first = 0; first < folds.size(); first += kFoldBatch) {
    std::vector<KernelFold> batch;
    batch.reserve(kFoldBatch);
    for (size_t f = first; f < std::min(folds.size(), first + kFoldBatch); ++f) {
      batch.emplace_back(folds[f], n, yc, centre, count);
      batch.back().SetScale(k, sums);
    }
    StepTogether(k, batch);
    for (KernelFold& f : batch) f.Finish(k, out);
  }
  // Adds the shift once for the whole table; a row that is in no fold ends at yshift with distance
  // 0.
  out.predicted.array() += yshift;
  return out;
}

Pls1Validated Pls1KernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                  const std::vector<Fold>& folds, Eigen::Index count) {
  return x.rows() > x.cols() ? Pls1CrossProductValidated(x, y, centre, folds, count)
                             : Pls1SampleKernelValidated(x, y, centre, folds, count);
}
