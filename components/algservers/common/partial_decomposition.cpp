#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/common/bdc_svd.h"

#include <algorithm>

#include <Spectra/SymEigsSolver.h>

#include "components/algservers/common/big_buffers.h"

namespace {

// v -> G v with G the cross-product of the smaller side, never formed. The products run on a
// single-precision copy of x, which halves the memory each step streams; the factors are then
// taken back to double precision through the scores (X V in double).
class CrossProduct {
 public:
  using Scalar = double;
  CrossProduct(const Eigen::MatrixXd& x, bool variables) : variables_(variables) {
    xf_.resize(x.rows(), x.cols());
    AdviseHugePages(xf_.data(), size_t(xf_.size()) * sizeof(float));
    xf_ = x.cast<float>();
  }
  Eigen::Index rows() const { return variables_ ? xf_.cols() : xf_.rows(); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* in, double* out) const {
    const Eigen::VectorXf v = Eigen::Map<const Eigen::VectorXd>(in, rows()).cast<float>();
    Eigen::Map<Eigen::VectorXd> w(out, rows());
    if (variables_) {
      inner_.noalias() = xf_ * v;
      w = (xf_.transpose() * inner_).cast<double>();
    } else {
      inner_.noalias() = xf_.transpose() * v;
      w = (xf_ * inner_).cast<double>();
    }
  }

 private:
  Eigen::MatrixXf xf_;
  bool variables_;
  mutable Eigen::VectorXf inner_;
};

// Rayleigh-Ritz in double precision on the subspace of loadings: the k x k problem of the
// scores' cross-product turns the single-precision vectors into the best ones they span.
void Refine(const Eigen::MatrixXd& x, Eigen::MatrixXd& loadings) {
  const Eigen::MatrixXd scores = ThinProduct(x, loadings);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(scores.transpose() * scores);
  loadings = loadings * small.eigenvectors().rowwise().reverse();
}

constexpr Eigen::Index kRowBlock = 256;

void FixSigns(LeadingFactors& out) {
  for (Eigen::Index a = 0; a < out.loadings.cols(); ++a) {
    Eigen::Index at = 0;
    out.loadings.col(a).cwiseAbs().maxCoeff(&at);
    if (out.loadings(at, a) < 0) out.loadings.col(a) *= -1.0;
  }
}

// Scores from the data; lambda their squared norms.
void Finish(const Eigen::MatrixXd& x, LeadingFactors& out) {
  FixSigns(out);
  out.scores = ThinProduct(x, out.loadings);
  out.lambda = out.scores.colwise().squaredNorm().transpose();
}

bool CountFits(const Eigen::MatrixXd& x, Eigen::Index count, std::string& error) {
  if (count >= 1 && count <= std::min(x.rows(), x.cols())) return true;
  error = "The factor count does not fit the data.";
  return false;
}

bool Lanczos(const Eigen::MatrixXd& x, Eigen::Index count, LeadingFactors& out) {
  const bool variables = x.cols() <= x.rows();
  CrossProduct op(x, variables);
  const Eigen::Index side = op.rows();
  const Eigen::Index ncv = std::min<Eigen::Index>(side, std::max<Eigen::Index>(2 * count + 1, 20));
  Spectra::SymEigsSolver<CrossProduct> solver(op, count, ncv);
  solver.init();
  solver.compute(Spectra::SortRule::LargestAlge, 1000, 1e-10);
  if (solver.info() != Spectra::CompInfo::Successful) return false;
  const Eigen::MatrixXd vectors = solver.eigenvectors();
  // Sample-side vectors u give loadings along X^T u; either way an orthonormal basis for the
  // refinement.
  const Eigen::MatrixXd basis = variables ? vectors : ThinTransposedProduct(x, vectors);
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(basis);
  if (qr.rank() < count) return false;
  out.loadings = qr.householderQ() * Eigen::MatrixXd::Identity(basis.rows(), count);
  Refine(x, out.loadings);
  out.spectrum.resize(0);
  Finish(x, out);
  return true;
}

}  // namespace

Eigen::MatrixXd ThinProduct(const Eigen::MatrixXd& x, const Eigen::MatrixXd& v) {
  Eigen::MatrixXd out(x.rows(), v.cols());
  for (Eigen::Index r = 0; r < x.rows(); r += kRowBlock) {
    const Eigen::Index b = std::min(kRowBlock, x.rows() - r);
    out.middleRows(r, b).noalias() = x.middleRows(r, b) * v;
  }
  return out;
}

Eigen::MatrixXd ThinTransposedProduct(const Eigen::MatrixXd& x, const Eigen::MatrixXd& u) {
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(x.cols(), u.cols());
  for (Eigen::Index r = 0; r < x.rows(); r += kRowBlock) {
    const Eigen::Index b = std::min(kRowBlock, x.rows() - r);
    out.noalias() += x.middleRows(r, b).transpose() * u.middleRows(r, b);
  }
  return out;
}

bool FitLeadingFactorsDense(const Eigen::MatrixXd& x, Eigen::Index count, LeadingFactors& out, std::string& error) {
  if (!CountFits(x, count, error)) return false;
  Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinV);
  if (svd.info() != Eigen::Success) {
    error = "The decomposition did not converge.";
    return false;
  }
  LeadingFactors fit;
  fit.loadings = svd.matrixV().leftCols(count);
  fit.spectrum = svd.singularValues().array().square().matrix();
  Finish(x, fit);
  out = std::move(fit);
  return true;
}

bool FitLeadingFactors(const Eigen::MatrixXd& x, Eigen::Index count, LeadingFactors& out, std::string& error) {
  if (!CountFits(x, count, error)) return false;
  const Eigen::Index side = std::min(x.rows(), x.cols());
  if (side > kDenseSide && double(count) <= kLanczosShare * double(side)) {
    LeadingFactors fit;
    if (Lanczos(x, count, fit)) {
      out = std::move(fit);
      return true;
    }
  }
  return FitLeadingFactorsDense(x, count, out, error);
}
