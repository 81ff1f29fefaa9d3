#include <Eigen/QR>

#include "components/algservers/xform/transforms.h"

namespace xform {

namespace {

// Powers 0..order of the column positions, centred and scaled to [-1, 1] so the fit stays well
// conditioned for long rows; the baseline itself does not depend on that choice.
Eigen::MatrixXd Powers(const Eigen::VectorXd& positions, int order, double centre, double half) {
  Eigen::MatrixXd v(positions.size(), order + 1);
  const Eigen::VectorXd t = (positions.array() - centre) / half;
  v.col(0).setOnes();
  for (int k = 1; k <= order; ++k) v.col(k) = v.col(k - 1).cwiseProduct(t);
  return v;
}

}  // namespace

void SubtractPolynomialBaseline(Eigen::MatrixXd& x, int order, const std::vector<Eigen::Index>& mask) {
  const Eigen::Index n = x.cols();
  const double centre = 0.5 * double(n + 1), half = n > 1 ? 0.5 * double(n - 1) : 1.0;
  const Eigen::VectorXd all = Eigen::VectorXd::LinSpaced(n, 1.0, double(n));
  const Eigen::Index k = mask.empty() ? n : Eigen::Index(mask.size());
  Eigen::VectorXd fitted(k);
  Eigen::MatrixXd values(k, x.rows());
  for (Eigen::Index c = 0; c < k; ++c) {
    const Eigen::Index col = mask.empty() ? c : mask[size_t(c)];
    fitted(c) = double(col + 1);
    values.row(c) = x.col(col).transpose();
  }
  const Eigen::MatrixXd coefficients = Powers(fitted, order, centre, half).colPivHouseholderQr().solve(values);
  x -= (Powers(all, order, centre, half) * coefficients).transpose();
}

}  // namespace xform
