#include "components/algservers/regression/pls1_bidiag.h"

#include <algorithm>
#include <vector>

namespace {

// Below this fraction of the start's size a new direction is taken as rounding noise.
constexpr double kBreakdown = 1e-12;

// Full reorthogonalisation (twice is enough) keeps U and V orthonormal in floating point.
void Reorthogonalise(Eigen::VectorXd& z, const std::vector<Eigen::VectorXd>& basis) {
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& b : basis) z -= b.dot(z) * b;
}

Eigen::MatrixXd Columns(const std::vector<Eigen::VectorXd>& cols, Eigen::Index rows) {
  Eigen::MatrixXd out(rows, Eigen::Index(cols.size()));
  for (size_t i = 0; i < cols.size(); ++i) out.col(Eigen::Index(i)) = cols[i];
  return out;
}

}  // namespace

Pls1Factors FitPls1(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index factors) {
  const Eigen::Index n = x.rows(), m = x.cols();
  factors = std::max<Eigen::Index>(0, std::min({factors, n, m}));
  std::vector<Eigen::VectorXd> us, vs;
  std::vector<double> alpha, beta;
  Eigen::VectorXd v = x.transpose() * y;
  // The start carries the units of x times y, later directions those of x.
  const double scale = x.norm() * kBreakdown;
  double norm = v.norm();
  if (norm <= scale * y.norm()) factors = 0;
  while (Eigen::Index(vs.size()) < factors && (vs.empty() || norm > scale)) {
    v /= norm;
    if (!vs.empty()) beta.push_back(norm);
    vs.push_back(v);
    Eigen::VectorXd u = x * v;
    if (!us.empty()) u -= beta.back() * us.back();
    Reorthogonalise(u, us);
    const double a = u.norm();
    if (a <= scale) {
      vs.pop_back();
      if (!beta.empty()) beta.pop_back();
      break;
    }
    u /= a;
    alpha.push_back(a);
    us.push_back(u);
    // The next step only matters while y still has a part outside U.
    v = x.transpose() * u - a * v;
    Reorthogonalise(v, vs);
    norm = v.norm();
  }
  const Eigen::Index k = Eigen::Index(vs.size());
  Pls1Factors f;
  f.v = Columns(vs, m);
  f.u = Columns(us, n);
  f.s = Eigen::MatrixXd::Zero(k, k);
  for (Eigen::Index i = 0; i < k; ++i) {
    f.s(i, i) = alpha[size_t(i)];
    if (i + 1 < k) f.s(i, i + 1) = beta[size_t(i)];
  }
  f.uy = f.u.transpose() * y;
  return f;
}

Eigen::MatrixXd Pls1RegressionVectors(const Pls1Factors& f, Eigen::Index count) {
  const Eigen::Index m = f.v.rows(), k = f.v.cols();
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(m, std::max<Eigen::Index>(count, 0));
  // S is upper bidiagonal, so S_j^-1 UY_j is a back substitution; each count has its own.
  for (Eigen::Index j = 1; j <= std::min(k, count); ++j) {
    const Eigen::VectorXd c = f.s.topLeftCorner(j, j).triangularView<Eigen::Upper>().solve(f.uy.head(j));
    b.col(j - 1) = f.v.leftCols(j) * c;
  }
  for (Eigen::Index j = k + 1; j <= count && k > 0; ++j) b.col(j - 1) = b.col(k - 1);
  return b;
}

Eigen::MatrixXd Pls1NipalsScores(const Pls1Factors& f) { return f.u * f.s.diagonal().asDiagonal(); }

Eigen::MatrixXd Pls1NipalsLoadings(const Pls1Factors& f, const Eigen::MatrixXd& x) {
  return (x.transpose() * f.u) * f.s.diagonal().cwiseInverse().asDiagonal();
}
