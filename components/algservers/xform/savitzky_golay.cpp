#include <Eigen/QR>

#include "components/algservers/xform/transforms.h"

namespace xform {

namespace {

// The weights that give the output at offset t from the centre of a window of half-width h,
// from the quadratic least-squares fit over offsets -h..h.
Eigen::RowVectorXd Weights(const Eigen::MatrixXd& fit, double t, SgOutput output) {
  Eigen::RowVector3d basis;
  switch (output) {
    case SgOutput::Smooth:
      basis << 1.0, t, t * t;
      break;
    case SgOutput::First:
      basis << 0.0, 1.0, 2.0 * t;
      break;
    case SgOutput::Second:
      basis << 0.0, 0.0, 2.0;
      break;
  }
  return basis * fit;
}

// The fit operator: polynomial coefficients (3 rows) from the window's values.
Eigen::MatrixXd FitOperator(Eigen::Index h) {
  const Eigen::Index w = 2 * h + 1;
  Eigen::MatrixXd v(w, 3);
  for (Eigen::Index i = 0; i < w; ++i) {
    const double t = double(i - h);
    v.row(i) << 1.0, t, t * t;
  }
  return v.householderQr().solve(Eigen::MatrixXd::Identity(w, w));
}

// out.col(j) = Σ_k weights(k) · x.col(first + k).
void Combine(const Eigen::MatrixXd& x, Eigen::Index first, const Eigen::RowVectorXd& weights,
             Eigen::Ref<Eigen::VectorXd> out) {
  out = weights(0) * x.col(first);
  for (Eigen::Index k = 1; k < weights.size(); ++k) out += weights(k) * x.col(first + k);
}

}  // namespace

bool SgWindowFits(Eigen::Index window, Eigen::Index length) { return window >= 3 && window % 2 == 1 && window <= length; }

void SavitzkyGolay(Eigen::MatrixXd& x, Eigen::Index window, SgOutput output) {
  const Eigen::Index n = x.cols(), h = window / 2;
  const Eigen::MatrixXd fit = FitOperator(h);
  const Eigen::RowVectorXd centre = Weights(fit, 0.0, output);
  Eigen::MatrixXd out(x.rows(), n);
  for (Eigen::Index j = h; j < n - h; ++j) Combine(x, j - h, centre, out.col(j));
  for (Eigen::Index j = 0; j < h; ++j) {
    Combine(x, 0, Weights(fit, double(j - h), output), out.col(j));
    Combine(x, n - window, Weights(fit, double(h - j), output), out.col(n - 1 - j));
  }
  x.swap(out);
}

}  // namespace xform
