/*
 * Measures how far each row lies from a mean, in units set by an inverse covariance. Mdist1 and
 * Mdist2 build that inverse from centred data through inverseCovariance, while Mdist3 inverts the
 * caller's matrix in place. All three then pass centred rows and the inverse to distances, which
 * works in double, and the results are rounded to float on output.
 */
#include "ondrel/numerics/mahalanobis.h"

#include <Eigen/Core>
#include <memory>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"

namespace me = matrix_eigen;

namespace ondrel {
namespace {

Eigen::RowVectorXd columnMeans(const Eigen::MatrixXd& x) {
  // Rounded to float as the stored means are.
  return x.colwise().mean().cast<float>().cast<double>();
}

Eigen::RowVectorXd fromVector(Vector& v) {
  Eigen::RowVectorXd r(v.Size());
  for (ULONG i = 1; i <= v.Size(); ++i) r(i - 1) = v.Get(i);
  return r;
}

// Row sums of (X - m) C^-1 ∘ (X - m), X read as it is rather than centred and restored.
Eigen::VectorXd distances(const Eigen::MatrixXd& centred, const Matrix& inverse) {
  const Eigen::MatrixXd z = centred * me::ToDouble(inverse);
  // Multiplying elementwise and summing by row yields only the diagonal of z times the transpose
  // of centred, so no matrix of rows by rows is ever formed.
  return z.cwiseProduct(centred).rowwise().sum();
}

// The covariance (over n - 1) of the centred rows, inverted by the numerics' own inversion so a
// singular one is declared as there.
bool inverseCovariance(const Eigen::MatrixXd& centred, Matrix& inverse) {
  // A single row would make the divisor n - 1 zero; this failure comes without a declaration.
  if (centred.rows() < 2 || centred.cols() == 0) return false;
  Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(centred.cols(), centred.cols());
  // Only the lower triangle is computed here; the self-adjoint view on the next line mirrors it
  // into the full matrix that is stored.
  cov.selfadjointView<Eigen::Lower>().rankUpdate(centred.transpose(), 1.0 / double(centred.rows() - 1));
  return me::Store(inverse, cov.selfadjointView<Eigen::Lower>()) && inverse.Invert();
}

bool store(const Eigen::VectorXd& values, Vector* d) {
  const ULONG n = static_cast<ULONG>(values.size());
  if (!d->Resize(n)) return false;
  for (ULONG i = 1; i <= n; ++i) d->Set(i, static_cast<float>(values(i - 1)));
  return true;
}

}  // namespace

bool Mdist1(Matrix* X, Vector* d) {
  if (!X || !d) return false;
  const Eigen::MatrixXd x = me::ToDouble(*X);
  const Eigen::MatrixXd centred = x.rowwise() - columnMeans(x);
  Matrix inverse;
  return inverseCovariance(centred, inverse) && store(distances(centred, inverse), d);
}

bool Mdist2(Matrix* R, Matrix* T, Vector* d) {
  if (!R || !T || !d || R->GetCols() != T->GetCols()) return false;
  const Eigen::MatrixXd r = me::ToDouble(*R);
  const Eigen::RowVectorXd means = columnMeans(r);
  Matrix inverse;
  // The reference means centre both sets, so a test row equal to them gets distance 0.
  if (!inverseCovariance(r.rowwise() - means, inverse)) return false;
  return store(distances(me::ToDouble(*T).rowwise() - means, inverse), d);
}

Matrix* Mdist3(Vector* m, Matrix* X, Matrix* C) {
  // Invert comes last in the chain, so C is left untouched when the shapes do not fit.
  if (!m || !X || !C || C->GetCols() != X->GetCols() || !C->Invert()) return nullptr;
  const ULONG p = X->GetCols();
  if (m->Size() != p) {
    const Eigen::RowVectorXd own = columnMeans(me::ToDouble(*X));
    if (!m->Resize(p)) return nullptr;
    for (ULONG j = 1; j <= p; ++j) m->Set(j, static_cast<float>(own(j - 1)));
  }
  // The means are read back from m, so computed ones enter with the same float rounding the caller
  // sees.
  const Eigen::VectorXd values = distances(me::ToDouble(*X).rowwise() - fromVector(*m), *C);
  auto result = std::make_unique<Matrix>(1, X->GetRows());
  for (ULONG i = 1; i <= X->GetRows(); ++i) result->Set(1, i, static_cast<float>(values(i - 1)));
  return result.release();
}

}  // namespace ondrel
