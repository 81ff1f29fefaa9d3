#include "components/algservers/regression/direct_osc.h"
#include "components/algservers/common/bdc_svd.h"

#include <algorithm>

namespace {

// Relative size below which a singular value or component counts as none.
constexpr double kNegligible = 1e-12;

// The pseudo-inverse of x applied to b, with singular values below tolerance * largest dropped;
// also hands back the projection of b's columns on the column space kept.
struct Pinv {
  Eigen::MatrixXd u, v;
  Eigen::VectorXd s;
};

Pinv Truncated(const Eigen::MatrixXd& x, double tolerance) {
  Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::VectorXd& s = svd.singularValues();
  const double floor = std::max(tolerance, kNegligible) * (s.size() ? s(0) : 0.0);
  Eigen::Index r = 0;
  while (r < s.size() && s(r) > floor) ++r;
  return Pinv{svd.matrixU().leftCols(r), svd.matrixV().leftCols(r), s.head(r)};
}

}  // namespace

DirectOsc FitDirectOsc(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index components,
                       double tolerance) {
  const Pinv p = Truncated(x, tolerance);
  const Eigen::VectorXd yhat = p.u * (p.u.transpose() * y);
  Eigen::MatrixXd a = x;
  const double yy = yhat.squaredNorm();
  if (yy > 0) a -= yhat * ((yhat.transpose() * x) / yy);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU);
  const Eigen::VectorXd& sa = svd.singularValues();
  Eigen::Index c = std::min<Eigen::Index>(components, sa.size());
  while (c > 0 && sa(c - 1) <= kNegligible * sa(0)) --c;
  const Eigen::MatrixXd t0 = svd.matrixU().leftCols(c) * sa.head(c).asDiagonal();
  DirectOsc osc;
  osc.weights = p.v * (p.s.cwiseInverse().asDiagonal() * (p.u.transpose() * t0));
  for (Eigen::Index j = 0; j < c; ++j) {
    Eigen::Index at = 0;
    osc.weights.col(j).cwiseAbs().maxCoeff(&at);
    if (osc.weights(at, j) < 0) osc.weights.col(j) *= -1.0;
  }
  osc.scores = x * osc.weights;
  const Eigen::MatrixXd tt = osc.scores.transpose() * osc.scores;
  // LDLT leaves the share of a vanished score at zero.
  osc.loadings = tt.ldlt().solve(osc.scores.transpose() * x).transpose();
  return osc;
}

Eigen::MatrixXd ApplyDirectOsc(const DirectOsc& osc, const Eigen::MatrixXd& x) {
  if (!osc.weights.cols()) return x;
  return x - (x * osc.weights) * osc.loadings.transpose();
}
