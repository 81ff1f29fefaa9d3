#include "components/algservers/pcr/pcr_folds.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>

#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/pcr/pcr_leave_one_out.h"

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

// A factor without variation in the fold's training rows (repeated samples) adds nothing,
// rather than a division by the rounding the cross-products leave in its eigenvalue (about
// 1e-16 of the largest).
void DropEmptyFactors(PcrFoldFactors& f) {
  const double floor = f.lambda.size() ? 1e-12 * std::max(f.lambda(0), 0.0) : 0.0;
  for (Eigen::Index a = 0; a < f.lambda.size(); ++a)
    if (!(f.lambda(a) > floor)) {
      f.lambda(a) = 0;
      f.scores.col(a).setZero();
      f.coef.row(a).setZero();
    }
}

// The sample-kernel form: eigenvectors u_a of the centred training kernel, scores of a left-out
// row k_c' u_a / s_a, coefficients s_a^-1 u_a' y_c.
PcrFoldFactors KernelFold(const Eigen::MatrixXd& g, const Eigen::MatrixXd& y, bool centre, const Fold& fold,
                       const std::vector<Eigen::Index>& keep, Eigen::Index count, const Eigen::MatrixXd& wholeU) {
  const Eigen::Index nt = Eigen::Index(keep.size()), nl = Eigen::Index(fold.size());
  Eigen::MatrixXd gt(nt, nt), gl(nt, nl), yt(nt, y.cols()), start(nt, wholeU.cols());
  for (Eigen::Index j = 0; j < nt; ++j) {
    for (Eigen::Index i = 0; i < nt; ++i) gt(i, j) = g(keep[i], keep[j]);
    for (Eigen::Index c = 0; c < nl; ++c) gl(j, c) = g(keep[j], fold[c]);
    yt.row(j) = y.row(keep[j]);
    start.row(j) = wholeU.row(keep[j]);
  }
  PcrFoldFactors f;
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
PcrFoldFactors CrossFold(const Eigen::MatrixXd& x, const Eigen::MatrixXd& c, const Eigen::MatrixXd& xty,
                      const Eigen::MatrixXd& y, bool centre, const Fold& fold, Eigen::Index count,
                      const Eigen::MatrixXd& wholeV) {
  const Eigen::Index n = x.rows(), nl = Eigen::Index(fold.size()), nt = n - nl;
  const Eigen::MatrixXd xl = FoldRows(x, fold), yl = FoldRows(y, fold);
  Eigen::MatrixXd ct = c;
  ct.noalias() -= xl.transpose() * xl;
  Eigen::MatrixXd g = xty - xl.transpose() * yl;
  PcrFoldFactors f;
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

// The active columns (from locked on) of the Ritz block q (z = a q) through the Chebyshev
// polynomial that damps [0, theta_last] and grows what lies above it, of the degree that grows
// the largest active Ritz value at most 1e6 times as much as the count-th; the locked columns
// stay and the filtered ones are made orthonormal to them. Without a damped interval (theta_last
// at or below 0) one plain step.
Eigen::MatrixXd Filtered(const Eigen::MatrixXd& a, const Eigen::MatrixXd& q, const Eigen::MatrixXd& z,
                         const Eigen::VectorXd& theta, Eigen::Index locked, Eigen::Index count, double& used) {
  const Eigen::Index b = q.cols(), active = b - locked;
  const double cut = theta(b - 1);
  const Eigen::MatrixXd kept = q.leftCols(locked);
  // The locked directions are taken out after every product: grown by the polynomial, their
  // rounding would swamp the active columns.
  auto deflate = [&](Eigen::MatrixXd& y) {
    if (locked > 0) y -= kept * (kept.transpose() * y);
  };
  Eigen::MatrixXd y1 = z.rightCols(active);
  deflate(y1);
  if (cut > 0 && theta(count - 1) > cut) {
    const double e = cut / 2, c = cut / 2;
    const double top = std::acosh((theta(locked) - c) / e), kth = std::acosh((theta(count - 1) - c) / e);
    int degree = 1;
    while (degree < 16 && (degree + 1) * (top - kth) <= std::log(1e6)) ++degree;
    Eigen::MatrixXd y0 = q.rightCols(active);
    y1 = (y1 - c * y0) / e;
    for (int d = 2; d <= degree; ++d) {
      Eigen::MatrixXd ay = a * y1;
      deflate(ay);
      Eigen::MatrixXd y2 = (2.0 / e) * (ay - c * y1) - y0;
      used += double(active);
      y0.swap(y1);
      y1.swap(y2);
    }
  }
  deflate(y1);
  Eigen::MatrixXd next(q.rows(), b);
  next << kept, Orthonormal(y1);
  return next;
}

}  // namespace

LeadingEigen LeadingEigenpairs(const Eigen::MatrixXd& a, Eigen::Index count, const Eigen::MatrixXd& start,
                               double tolerance) {
  const Eigen::Index p = a.rows(), b = std::min<Eigen::Index>(std::max(count, start.cols()), p);
  // A small side costs less by the dense solver than by the products of a single sweep.
  if (b >= p || count >= p || p <= kDenseSide) return Dense(a, count);
  Eigen::MatrixXd q = Orthonormal(start.leftCols(std::min(b, start.cols())));
  if (q.cols() < b) {
    // Too narrow a start: widen it with the operator's own directions.
    Eigen::MatrixXd wide(p, b);
    wide << q, a * Eigen::MatrixXd::Random(p, b - q.cols());
    q = Orthonormal(wide);
  }
  // Past this many column products the dense solver is the cheaper one.
  const double budget = 6.0 * double(p);
  double used = 0;
  LeadingEigen out;
  for (int it = 1;; ++it) {
    Eigen::MatrixXd z = a * q;
    used += double(b);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> small(q.transpose() * z);
    const Eigen::MatrixXd w = small.eigenvectors().rowwise().reverse();
    const Eigen::VectorXd theta = small.eigenvalues().reverse();
    q = q * w;
    z = z * w;
    const double scale = std::max(std::abs(theta(0)), 1e-300);
    const Eigen::ArrayXd r = (z - q * theta.asDiagonal()).colwise().norm().transpose().array();
    Eigen::Index locked = 0;
    while (locked < count && r(locked) <= tolerance * scale) ++locked;
    if (locked == count) {
      out.values = theta.head(count);
      out.vectors = q.leftCols(count);
      out.iterations = it;
      return out;
    }
    if (used > budget) break;
    q = Filtered(a, q, z, theta, locked, count, used);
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
  const bool single = std::all_of(folds.begin(), folds.end(), [](const Fold& f) { return f.size() == 1; });
  PcrLeaveOneOut loo;
  const bool downdate = single && loo.Prepare(x, y, centre, count);
  // The cross-products the general folds cut from, formed on the first fold that needs them.
  Eigen::MatrixXd g, c, xty;
  auto general = [&](const Fold& fold, const std::vector<Eigen::Index>& keep) {
    if (cross && c.size() == 0) {
      c = x.transpose() * x;
      xty = x.transpose() * y;
    } else if (!cross && g.size() == 0) {
      g = x * x.transpose();
    }
    return cross ? CrossFold(x, c, xty, y, centre, fold, count, wholeV)
                 : KernelFold(g, y, centre, fold, keep, count, wholeU);
  };
  for (const Fold& fold : folds) {
    const std::vector<Eigen::Index> keep = Training(n, fold);
    PcrFoldFactors f;
    if (!(downdate && loo.Fold(fold[0], f))) f = general(fold, keep);
    DropEmptyFactors(f);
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
