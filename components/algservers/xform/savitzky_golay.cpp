#include <algorithm>
#include <vector>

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

// Rows are worked in blocks: a block is copied aside and its output written over x, so no matrix
// of x's size is allocated (first touches of fresh pages cost more than the arithmetic), and a
// window of column pieces stays in the first-level cache while the window slides along the row.
constexpr Eigen::Index kRowBlock = 128;

// x(r0 + i, j) = Σ_k weights(k) · block(i, first + k) for the block's rows.
void Combine(const Eigen::MatrixXd& block, Eigen::Index first, const Eigen::RowVectorXd& weights, Eigen::MatrixXd& x,
             Eigen::Index j, Eigen::Index r0) {
  const Eigen::Index count = block.rows();
  double* o = x.data() + j * x.rows() + r0;
  const double* base = block.data() + first * count;
  const double w0 = weights(0);
  for (Eigen::Index i = 0; i < count; ++i) o[i] = w0 * base[i];
  for (Eigen::Index k = 1; k < weights.size(); ++k) {
    const double wk = weights(k);
    const double* c = base + k * count;
    for (Eigen::Index i = 0; i < count; ++i) o[i] += wk * c[i];
  }
}

}  // namespace

bool SgWindowFits(Eigen::Index window, Eigen::Index length) { return window >= 3 && window % 2 == 1 && window <= length; }

void SavitzkyGolay(Eigen::MatrixXd& x, Eigen::Index window, SgOutput output) {
  const Eigen::Index n = x.cols(), h = window / 2;
  const Eigen::MatrixXd fit = FitOperator(h);
  const Eigen::RowVectorXd centre = Weights(fit, 0.0, output);
  std::vector<Eigen::RowVectorXd> first, last;
  for (Eigen::Index j = 0; j < h; ++j) {
    first.push_back(Weights(fit, double(j - h), output));
    last.push_back(Weights(fit, double(h - j), output));
  }
  Eigen::MatrixXd block;
  for (Eigen::Index r0 = 0; r0 < x.rows(); r0 += kRowBlock) {
    block = x.middleRows(r0, std::min(kRowBlock, x.rows() - r0));
    for (Eigen::Index j = 0; j < h; ++j) Combine(block, 0, first[size_t(j)], x, j, r0);
    for (Eigen::Index j = h; j < n - h; ++j) Combine(block, j - h, centre, x, j, r0);
    for (Eigen::Index j = 0; j < h; ++j) Combine(block, n - window, last[size_t(j)], x, n - 1 - j, r0);
  }
}

}  // namespace xform
