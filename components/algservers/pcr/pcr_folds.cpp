#include "components/algservers/pcr/pcr_folds.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>

namespace {

// An orthonormal basis of the columns of z (as many columns as z).
Eigen::MatrixXd Orthonormal(const Eigen::MatrixXd& z) {
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(z);
  return qr.householderQ() * Eigen::MatrixXd::Identity(z.rows(), z.cols());
}

LeadingEigen Dense(const Eigen::MatrixXd& a, Eigen::Index count) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(a);
  LeadingEigen out;
  out.values = es.eigenvalues().reverse().head(count);
  out.vectors = es.eigenvectors().rowwise().reverse().leftCols(count);
  out.iterations = -1;
  return out;
}

// The training rows of fold (ascending) as positions.
std::vector<Eigen::Index> Training(Eigen::Index n, const Fold& fold) {
  std::vector<Eigen::Index> keep;
  keep.reserve(size_t(n) - fold.size());
  size_t f = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (f < fold.size() && fold[f] == i) {
      ++f;
      continue;
    }
    keep.push_back(i);
  }
  return keep;
}

struct FoldFactors {
  Eigen::VectorXd lambda;  // count
  Eigen::MatrixXd scores;  // left-out rows x count: (x - mu) v_a
  Eigen::MatrixXd coef;    // count x ny: v_a' X_c' y_c / lambda_a
  Eigen::RowVectorXd yMean;
};

// The sample-kernel form: eigenvectors u_a of the centred training kernel, scores of a left-out
// row k_c' u_a / s_a, coefficients s_a^-1 u_a' y_c.
FoldFactors KernelFold(const Eigen::MatrixXd& g, const Eigen::MatrixXd& y, bool centre, const Fold& fold,
                       const std::vector<Eigen::Index>& keep, Eigen::Index count, const Eigen::MatrixXd& wholeU) {
  const Eigen::Index nt = Eigen::Index(keep.size()), nl = Eigen::Index(fold.size());
  Eigen::MatrixXd gt(nt, nt), gl(nt, nl), yt(nt, y.cols()), start(nt, wholeU.cols());
  for (Eigen::Index j = 0; j < nt; ++j) {
    for (Eigen::Index i = 0; i < nt; ++i) gt(i, j) = g(keep[i], keep[j]);
    for (Eigen::Index c = 0; c < nl; ++c) gl(j, c) = g(keep[j], fold[c]);
    yt.row(j) = y.row(keep[j]);
    start.row(j) = wholeU.row(keep[j]);
  }
  FoldFactors f;
  f.yMean = Eigen::RowVectorXd::Zero(y.cols());
  if (centre) {
    const Eigen::VectorXd r = gt.rowwise().mean();
    const double all = r.mean();
    const Eigen::RowVectorXd cl = gl.colwise().mean();
    gt.colwise() -= r;
    gt.rowwise() -= r.transpose();
    gt.array() += all;
    gl.colwise() -= r;
    gl.rowwise() -= cl;
    gl.array() += all;
    f.yMean = yt.colwise().mean();
    yt.rowwise() -= f.yMean;
  }
  const LeadingEigen e = LeadingEigenpairs(gt, count, start);
  f.lambda = e.values;
  const Eigen::ArrayXd s = e.values.array().max(0.0).sqrt();
  f.scores = (gl.transpose() * e.vectors).array().rowwise() / s.transpose();
  f.coef = (e.vectors.transpose() * yt).array().colwise() / s;
  return f;
}

// The cross-product form: eigenvectors v_a of the centred training cross-product.
FoldFactors CrossFold(const Eigen::MatrixXd& x, const Eigen::MatrixXd& c, const Eigen::MatrixXd& xty,
                      const Eigen::MatrixXd& y, bool centre, const Fold& fold, Eigen::Index count,
                      const Eigen::MatrixXd& wholeV) {
  const Eigen::Index n = x.rows(), nl = Eigen::Index(fold.size()), nt = n - nl;
  const Eigen::MatrixXd xl = FoldRows(x, fold), yl = FoldRows(y, fold);
  Eigen::MatrixXd ct = c;
  ct.noalias() -= xl.transpose() * xl;
  Eigen::MatrixXd g = xty - xl.transpose() * yl;
  FoldFactors f;
  Eigen::RowVectorXd mu = Eigen::RowVectorXd::Zero(x.cols());
  f.yMean = Eigen::RowVectorXd::Zero(y.cols());
  if (centre) {
    mu = (x.colwise().sum() - xl.colwise().sum()) / double(nt);
    f.yMean = (y.colwise().sum() - yl.colwise().sum()) / double(nt);
    ct.noalias() -= double(nt) * mu.transpose() * mu;
    g.noalias() -= double(nt) * mu.transpose() * f.yMean;
  }
  const LeadingEigen e = LeadingEigenpairs(ct, count, wholeV);
  f.lambda = e.values;
  f.scores = (xl.rowwise() - mu) * e.vectors;
  f.coef = (e.vectors.transpose() * g).array().colwise() / e.values.array();
  return f;
}

}  // namespace

LeadingEigen LeadingEigenpairs(const Eigen::MatrixXd& a, Eigen::Index count, const Eigen::MatrixXd& start,
                               double tolerance) {
  const Eigen::Index p = a.rows(), b = std::min<Eigen::Index>(std::max(count, start.cols()), p);
  if (b >= p || count >= p) return Dense(a, count);
  Eigen::MatrixXd q = Orthonormal(start.leftCols(std::min(b, start.cols())));
  if (q.cols() < b) {
    // Too narrow a start: widen it with the operator's own directions.
    Eigen::MatrixXd wide(p, b);
    wide << q, a * Eigen::MatrixXd::Random(p, b - q.cols());
    q = Orthonormal(wide);
  }
  // Past this many products the dense solver is the cheaper one.
  const int cap = int(std::max<Eigen::Index>(20, 4 * p / b));
  LeadingEigen out;
  for (int it = 1; it <= cap; ++it) {
    Eigen::MatrixXd z = a * q;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(q.transpose() * z);
    const Eigen::MatrixXd w = small.eigenvectors().rowwise().reverse();
    const Eigen::VectorXd theta = small.eigenvalues().reverse();
    q = q * w;
    z = z * w;
    const double scale = std::max(std::abs(theta(0)), 1e-300);
    const Eigen::MatrixXd r = z.leftCols(count) - q.leftCols(count) * theta.head(count).asDiagonal();
    if (r.colwise().norm().maxCoeff() <= tolerance * scale) {
      out.values = theta.head(count);
      out.vectors = q.leftCols(count);
      out.iterations = it;
      return out;
    }
    q = Orthonormal(z);
  }
  return Dense(a, count);
}

PcrFoldResults PcrKernelValidated(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, bool centre,
                                  const std::vector<Fold>& folds, Eigen::Index count, const Eigen::MatrixXd& wholeU,
                                  const Eigen::MatrixXd& wholeV) {
  const Eigen::Index n = x.rows(), ny = y.cols();
  PcrFoldResults out;
  out.predicted.assign(size_t(ny), Eigen::MatrixXd::Zero(n, count));
  out.mahal.assign(size_t(ny), Eigen::MatrixXd::Zero(n, count));
  const bool cross = n > x.cols();
  Eigen::MatrixXd g, c, xty;
  if (cross) {
    c = x.transpose() * x;
    xty = x.transpose() * y;
  } else {
    g = x * x.transpose();
  }
  for (const Fold& fold : folds) {
    const std::vector<Eigen::Index> keep = Training(n, fold);
    const FoldFactors f = cross ? CrossFold(x, c, xty, y, centre, fold, count, wholeV)
                                : KernelFold(g, y, centre, fold, keep, count, wholeU);
    const double nt = double(keep.size());
    for (size_t r = 0; r < fold.size(); ++r) {
      for (Eigen::Index j = 0; j < ny; ++j) {
        double sum = f.yMean(j), t2 = 0;
        for (Eigen::Index a = 0; a < count; ++a) {
          const double t = f.scores(Eigen::Index(r), a);
          sum += t * f.coef(a, j);
          t2 += f.lambda(a) > 0 ? t * t / f.lambda(a) : 0.0;
          out.predicted[size_t(j)](fold[r], a) = sum;
          out.mahal[size_t(j)](fold[r], a) = (nt - 1) * t2;
        }
      }
    }
  }
  return out;
}
