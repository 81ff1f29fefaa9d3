#include "components/algservers/pcr/rank_one_downdate.h"

#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Eigenvalues>

extern "C" {
// LAPACK's root of the secular equation of diag(d) + rho z z' (d ascending, |z| = 1, rho > 0):
// the i-th eigenvalue (1-based) and delta_j = d_j - lambda_i, accurate even where they are tiny.
void dlaed4_(const int* n, const int* i, const double* d, const double* z, double* delta, const double* rho,
             double* lambda, int* info);
}

namespace {

// One root: eigenvalue and unit vector over the kept positions, from ascending a = -d of them.
bool Root(const Eigen::VectorXd& a, const Eigen::VectorXd& zk, double rho, int i, double& value,
          Eigen::VectorXd& vector) {
  const int n = int(a.size()), one = i + 1;
  Eigen::VectorXd delta(n);
  double lambda = 0;
  int info = 0;
  dlaed4_(&n, &one, a.data(), zk.data(), delta.data(), &rho, &lambda, &info);
  if (info != 0 || !std::isfinite(lambda)) return false;
  value = -lambda;
  vector = zk.cwiseQuotient(delta);
  const double norm = vector.norm();
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  vector /= norm;
  return true;
}

// A Rayleigh-Ritz step on the found vectors restores orthogonality lost to close roots; the
// residuals then say whether they are eigenvectors.
bool Polish(const Eigen::VectorXd& d, const Eigen::VectorXd& z, double rho, Downdated& out) {
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(out.vectors);
  const Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(d.size(), out.vectors.cols());
  const Eigen::VectorXd qz = q.transpose() * z;
  const Eigen::MatrixXd h = q.transpose() * d.asDiagonal() * q - rho * qz * qz.transpose();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(h);
  out.values = small.eigenvalues().reverse();
  out.vectors = q * small.eigenvectors().rowwise().reverse();
  const Eigen::MatrixXd r = d.asDiagonal() * out.vectors - rho * z * (z.transpose() * out.vectors) -
                            out.vectors * out.values.asDiagonal();
  const double scale = std::max(d(0), rho * z.squaredNorm());
  return r.colwise().norm().maxCoeff() <= 1e-12 * scale;
}

}  // namespace

bool LeadingDowndated(const Eigen::VectorXd& d, const Eigen::VectorXd& z, double rho, Eigen::Index count,
                      Downdated& out) {
  const Eigen::Index r = d.size();
  const double eps = std::numeric_limits<double>::epsilon();
  const double nz = z.norm();
  const double tol = 8 * eps * std::max(d(0), rho * nz * nz);
  // Positions where z vanishes keep their eigenpair; the rest enter the secular equation.
  std::vector<Eigen::Index> kept, still;
  for (Eigen::Index j = 0; j < r; ++j) (rho * nz * std::abs(z(j)) <= tol ? still : kept).push_back(j);
  const Eigen::Index nk = Eigen::Index(kept.size());
  Eigen::VectorXd a(nk), zk(nk);
  for (Eigen::Index k = 0; k < nk; ++k) {
    a(k) = -d(kept[size_t(k)]);
    zk(k) = z(kept[size_t(k)]);
    if (k > 0 && a(k) - a(k - 1) <= tol) return false;
  }
  const double norm = zk.norm();
  if (nk > 0) zk /= norm;
  const double rhok = rho * norm * norm;
  // Merge, largest first, the roots (one below each kept d) with the eigenvalues that stay.
  out.values.resize(count);
  out.vectors = Eigen::MatrixXd::Zero(r, count);
  size_t s = 0;
  int root = 0;
  double value = 0;
  Eigen::VectorXd vector;
  bool pending = false;
  for (Eigen::Index c = 0; c < count; ++c) {
    if (!pending && root < nk) {
      if (!Root(a, zk, rhok, root, value, vector)) return false;
      pending = true;
    }
    if (pending && (s >= still.size() || value >= d(still[s]))) {
      out.values(c) = value;
      for (Eigen::Index k = 0; k < nk; ++k) out.vectors(kept[size_t(k)], c) = vector(k);
      pending = false;
      ++root;
    } else if (s < still.size()) {
      out.values(c) = d(still[s]);
      out.vectors(still[s++], c) = 1.0;
    } else {
      return false;
    }
  }
  return Polish(d, z, rho, out);
}
