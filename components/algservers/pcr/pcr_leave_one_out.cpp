#include "components/algservers/pcr/pcr_leave_one_out.h"

#include <lapacke.h>

#include "components/algservers/pcr/rank_one_downdate.h"

namespace {

// Eigenvalues (descending) and vectors of symmetric a by divide and conquer.
bool Eigenpairs(Eigen::MatrixXd a, Eigen::VectorXd& values, Eigen::MatrixXd& vectors) {
  const lapack_int n = lapack_int(a.rows());
  Eigen::VectorXd w(n);
  if (LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'U', n, a.data(), n, w.data()) != 0) return false;
  values = w.reverse();
  vectors = a.rowwise().reverse();
  return true;
}

// Directions whose eigenvalue is rounding of the largest carry no variation of any fold.
Eigen::Index Kept(const Eigen::VectorXd& values) {
  Eigen::Index r = 0;
  while (r < values.size() && values(r) > 1e-13 * values(0)) ++r;
  return r;
}

}  // namespace

bool PcrLeaveOneOut::Prepare(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, bool centre, Eigen::Index count) {
  const Eigen::Index n = x.rows();
  if (n < 3) return false;
  centre_ = centre;
  count_ = count;
  kappa_ = centre ? double(n) / double(n - 1) : 1.0;
  Eigen::MatrixXd xc = x;
  yc_ = y;
  ySum_ = y.colwise().sum();
  if (centre) {
    xc.rowwise() -= x.colwise().mean();
    yc_.rowwise() -= y.colwise().mean();
  }
  Eigen::VectorXd values;
  Eigen::MatrixXd vectors;
  // The smaller cross-product: scores are X_c V = U sqrt(lambda) either way.
  if (n <= x.cols()) {
    if (!Eigenpairs(xc * xc.transpose(), values, vectors)) return false;
    const Eigen::Index r = Kept(values);
    if (r <= count) return false;
    lambda_ = values.head(r);
    scores_ = vectors.leftCols(r) * lambda_.cwiseSqrt().asDiagonal();
  } else {
    if (!Eigenpairs(xc.transpose() * xc, values, vectors)) return false;
    const Eigen::Index r = Kept(values);
    if (r <= count) return false;
    lambda_ = values.head(r);
    scores_ = xc * vectors.leftCols(r);
  }
  vty_ = scores_.transpose() * yc_;
  return true;
}

bool PcrLeaveOneOut::Fold(Eigen::Index i, PcrFoldFactors& out) const {
  const Eigen::Index n = scores_.rows();
  const Eigen::VectorXd z = scores_.row(i).transpose();
  Downdated e;
  if (!LeadingDowndated(lambda_, z, kappa_, count_, e)) return false;
  out.lambda = e.values;
  // The left-out row against the fold's mean is kappa d (d itself without centring).
  out.scores = kappa_ * (z.transpose() * e.vectors);
  const Eigen::MatrixXd g = vty_ - kappa_ * z * yc_.row(i);
  out.coef = (e.vectors.transpose() * g).array().colwise() / e.values.array();
  out.yMean = centre_ ? Eigen::RowVectorXd((ySum_ - yc_.row(i) - ySum_ / double(n)) / double(n - 1))
                      : Eigen::RowVectorXd::Zero(yc_.cols());
  return true;
}
