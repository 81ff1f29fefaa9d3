#include "ondrel/numerics/mahalanobis.h"

#include <Eigen/Core>
#include <memory>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"

namespace me = matrix_eigen;

namespace ondrel {
namespace {

// Row sums of (X - m) C^-1 ∘ (X - m), with X read in place rather than centred and restored.
Eigen::VectorXd distances(const Matrix& X, const Eigen::RowVectorXd& means, const Matrix& inverse) {
  Eigen::MatrixXd centred = me::ToDouble(X);
  centred.rowwise() -= means;
  const Eigen::MatrixXd z = centred * me::ToDouble(inverse);
  return z.cwiseProduct(centred).rowwise().sum();
}

Eigen::RowVectorXd columnMeans(const Matrix& X) {
  // Rounded to float as the stored means are.
  return me::ToDouble(X).colwise().mean().cast<float>().cast<double>();
}

Eigen::RowVectorXd fromVector(Vector& v) {
  Eigen::RowVectorXd r(v.Size());
  for (ULONG i = 1; i <= v.Size(); ++i) r(i - 1) = v.Get(i);
  return r;
}

bool inverseCovariance(Matrix* data, Matrix& inverse) {
  return inverse.ColCov(data) && inverse.GetCols() != 0 && inverse.Invert();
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
  Matrix inverse;
  if (!inverseCovariance(X, inverse)) return false;
  return store(distances(*X, columnMeans(*X), inverse), d);
}

bool Mdist2(Matrix* R, Matrix* T, Vector* d) {
  if (!R || !T || !d || R->GetCols() != T->GetCols()) return false;
  Matrix inverse;
  if (!inverseCovariance(R, inverse)) return false;
  return store(distances(*T, columnMeans(*R), inverse), d);
}

Matrix* Mdist3(Vector* m, Matrix* X, Matrix* C) {
  if (!m || !X || !C || C->GetCols() != X->GetCols() || !C->Invert()) return nullptr;
  const ULONG p = X->GetCols();
  if (m->Size() != p) {
    const Eigen::RowVectorXd own = columnMeans(*X);
    if (!m->Resize(p)) return nullptr;
    for (ULONG j = 1; j <= p; ++j) m->Set(j, static_cast<float>(own(j - 1)));
  }
  const Eigen::VectorXd values = distances(*X, fromVector(*m), *C);
  auto result = std::make_unique<Matrix>(1, X->GetRows());
  for (ULONG i = 1; i <= X->GetRows(); ++i) result->Set(1, i, static_cast<float>(values(i - 1)));
  return result.release();
}

}  // namespace ondrel
