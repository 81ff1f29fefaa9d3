/*
 * Fits each row as offset plus slope times the ideal vector, over the masked columns or all of
 * them, then corrects the full row. For ideal 1, 2, 3 and row 3, 5, 7 the slope is 2, the offset 1
 * and the result 1, 2, 3.
 */
#include "components/algservers/xform/transforms.h"

namespace xform {

Eigen::Index Msc(Eigen::MatrixXd& x, const Eigen::RowVectorXd& ideal, const std::vector<Eigen::Index>& mask) {
  Eigen::VectorXd slope, offset;
  if (mask.empty()) {
    const double idealMean = ideal.mean();
    const Eigen::RowVectorXd centred = ideal.array() - idealMean;
    const double spread = centred.squaredNorm();
    // A constant ideal vector gives no row a slope, so the first row is reported.
    if (!(spread > 0.0)) return x.rows() ? 0 : kNoRow;
    // Σ (x − x̄)(m − m̄) = Σ x (m − m̄): one product gives every row's slope.
    slope = x * (centred.transpose() / spread);
    offset = x.rowwise().mean() - slope * idealMean;
  } else {
    const Eigen::Index k = Eigen::Index(mask.size());
    Eigen::MatrixXd xm(x.rows(), k);
    Eigen::RowVectorXd mm(k);
    for (Eigen::Index c = 0; c < k; ++c) {
      xm.col(c) = x.col(mask[size_t(c)]);
      mm(c) = ideal(mask[size_t(c)]);
    }
    const double idealMean = mm.mean();
    const Eigen::RowVectorXd centred = mm.array() - idealMean;
    const double spread = centred.squaredNorm();
    if (!(spread > 0.0)) return x.rows() ? 0 : kNoRow;
    slope = xm * (centred.transpose() / spread);
    offset = xm.rowwise().mean() - slope * idealMean;
  }
  // Slopes are tested before x is written, so a refusal leaves it unchanged.
  for (Eigen::Index i = 0; i < slope.size(); ++i)
    if (!(slope(i) != 0.0)) return i;
  x = (x.colwise() - offset).array().colwise() / slope.array();
  return kNoRow;
}

}  // namespace xform
