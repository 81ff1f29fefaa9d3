/*
 * Predicts each target from a small regression fitted only to its nearest training samples.
 * PredictLocal checks the input, scales training rows and targets by whole-training statistics
 * just to choose neighbours with NearestRows, then hands each target's unscaled neighbour rows to
 * PredictOne. That rescales them by their own statistics, fits through FitPcr or FitPls and writes
 * one row of LwrOutcome. Both fits return the same U, S, V form, so the steps after the fit are
 * shared. LocalCutoffs and YFit work on finished predictions and need the same scaling and
 * variable count.
 */
#include "components/algservers/lwr/lwr_local.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/regression/pls1_bidiag.h"
#include "components/algservers/regression/regression_diagnostics.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace lwr {

namespace {

// Input of this magnitude or more counts as missing; the F ratio and its probability take the same
// value where they cannot be computed.
constexpr double kMissing = 1e38;
// Bounds the distance matrix held at one time to 256 by n, however many targets there are.
constexpr Eigen::Index kTargetBlock = 256;
// Extra candidates beyond q that are ranked on exact distances, so a row that rounding pushed just
// past place q can still be chosen.
constexpr Eigen::Index kRankMargin = 8;

bool Centres(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO; }
bool Spreads(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_VARIANCE || s == SCALING_PARETO; }

int Reduce(SCALING s, Eigen::Index q, Eigen::Index m) { return int(CompsReduce(s, unsigned(q), unsigned(m))); }

// A local factor model: X V = U S with U orthonormal (q by k), S upper triangular, uy = U' y.
struct LocalModel {
  Eigen::MatrixXd v, s, u;
  Eigen::VectorXd uy;
};

// The eigenvectors of X X' are the left singular vectors of X and its eigenvalues the squared
// singular values, so a q by q problem replaces one in m variables. Fewer than k columns come back
// when the rank runs out.
LocalModel FitPcr(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index k) {
  // The few leading singular triplets from the small Gram matrix of the q local samples.
  const Eigen::MatrixXd gram = x * x.transpose();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(gram);
  const Eigen::Index q = x.rows();
  // The solver returns eigenvalues in increasing order, so the largest is the last and the loops
  // count back from q - 1.
  const double top = std::max(eig.eigenvalues()(q - 1), 0.0);
  // Eigenvalues below 1e-12 of the largest, that is singular values below 1e-6 of it, are dropped,
  // since dividing by them would magnify rounding noise. If all rows are zero, top is 0 and
  // nothing is kept.
  Eigen::Index kept = 0;
  while (kept < k && eig.eigenvalues()(q - 1 - kept) > top * 1e-12 && eig.eigenvalues()(q - 1 - kept) > 0) ++kept;
  LocalModel out;
  out.u.resize(q, kept);
  out.s = Eigen::MatrixXd::Zero(kept, kept);
  for (Eigen::Index a = 0; a < kept; ++a) {
    out.u.col(a) = eig.eigenvectors().col(q - 1 - a);
    out.s(a, a) = std::sqrt(eig.eigenvalues()(q - 1 - a));
  }
  // V = X' U divided by S column by column, which makes X V = U S hold. The divisors are positive
  // because only positive eigenvalues were kept.
  out.v = x.transpose() * out.u;
  for (Eigen::Index a = 0; a < kept; ++a) out.v.col(a) /= out.s(a, a);
  out.uy = out.u.transpose() * y;
  return out;
}

LocalModel FitPls(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index k) {
  Pls1Factors f = FitPls1(x, y, k);
  return LocalModel{std::move(f.v), std::move(f.s), std::move(f.u), std::move(f.uy)};
}

struct Local {
  Eigen::MatrixXd x;  // q by m, the neighbours in transformed units
  Eigen::VectorXd y;
};

// Fits the local model of one target and writes its row of the outcome.
void PredictOne(const LwrSettings& s, const Local& local, const Eigen::RowVectorXd& target, Eigen::Index k,
                Eigen::Index row, LwrOutcome& out) {
  const Eigen::Index q = local.x.rows(), m = local.x.cols();
  Eigen::RowVectorXd xOff, xFac, yOff, yFac;
  // Statistics of these q rows alone. A column that is flat among them gets divisor 1 instead of
  // 0.
  LenientScaling(s.scaling, local.x, xOff, xFac);
  LenientScaling(s.scaling, local.y, yOff, yFac);
  const Eigen::MatrixXd xs = (local.x.rowwise() - xOff).array().rowwise() / xFac.array();
  const Eigen::VectorXd ys = (local.y.array() - yOff(0)) / yFac(0);
  const Eigen::RowVectorXd ts = (target - xOff).array() / xFac.array();
  // With no factors both fits are bypassed and the empty matrices keep the products below valid;
  // the prediction is then yOff alone.
  const LocalModel f = k == 0 ? LocalModel{Eigen::MatrixXd(m, 0), Eigen::MatrixXd(0, 0), Eigen::MatrixXd(q, 0),
                                           Eigen::VectorXd(0)}
                     : s.method == kLocalPcr ? FitPcr(xs, ys, k)
                                             : FitPls(xs, ys, k);
  // A fit may return fewer columns than the k asked for, so the sums and degrees of freedom below
  // go by what it returned.
  const Eigen::Index used = f.u.cols();
  // The target's coordinates on U: t' V = u' S.
  Eigen::RowVectorXd ut(used);
  // Transposed, t V = u S reads S' u' = V' t'. S' is lower triangular, so one forward substitution
  // gives u without an inverse.
  if (used) ut = f.s.transpose().triangularView<Eigen::Lower>().solve((ts * f.v).transpose()).transpose();
  const Eigen::MatrixXd loadings = f.u.transpose() * xs;  // k by m
  const Eigen::RowVectorXd recon = used ? Eigen::RowVectorXd(ut * loadings) : Eigen::RowVectorXd::Zero(m);
  const Eigen::VectorXd yResid = ys - f.u * f.uy;
  // U is orthonormal, so the neighbours' residual sum of squares is what U leaves of |X|^2.
  const double qt = (ts - recon).squaredNorm(), qsum = std::max(0.0, xs.squaredNorm() - loadings.squaredNorm());
  const double h2 = used ? ut.squaredNorm() : 0.0;
  // Centring adds 1/q for the estimated mean. With q = 12 and h2 = 0.25 the leverage is 0.333, and
  // the first diagnostic is 11 * 0.25 = 2.75.
  const double h = (Centres(s.scaling) ? 1.0 / double(q) : 0.0) + h2;
  const long d = long(q) - long(used) - Reduce(s.scaling, q, m);
  // Target's squared residual over the neighbours' mean one: q = 10, qt = 2 and qsum = 5 give 4.
  // Where the neighbours leave no residual, a target that also leaves none gets 0 and any other
  // stays missing, as it does without degrees of freedom.
  double ratio = kMissing;
  if (d > 0) ratio = qsum > 0 ? double(q) * qt / qsum : (qt > 0 ? kMissing : 0.0);
  out.predicted(row) = (used ? ut.dot(f.uy) : 0.0) * yFac(0) + yOff(0);
  out.rmsec(row) = std::sqrt((yResid * yFac(0)).squaredNorm() / double(q));
  out.leverage(row) = h;
  out.diagnostics(row, 0) = double(q - 1) * h2;
  out.diagnostics(row, 1) = ratio;
  out.diagnostics(row, 2) = ratio < kMissing ? 1.0 - Fdist(1.0f, float(d), float(std::min(ratio, 1e30))) : kMissing;
  out.diagnostics(row, 3) = h;
  out.reconstructed.row(row) = recon.cwiseProduct(xFac) + xOff;
  // Taken against the unscaled target, so reconstruction plus residual gives the target back up to
  // rounding.
  out.residuals.row(row) = target - out.reconstructed.row(row);
}

}  // namespace

void LenientScaling(SCALING kind, const Eigen::MatrixXd& x, Eigen::RowVectorXd& offset, Eigen::RowVectorXd& factor) {
  const Eigen::Index p = x.cols(), n = x.rows();
  offset = Eigen::RowVectorXd::Zero(p);
  factor = Eigen::RowVectorXd::Ones(p);
  // No rows have no mean or minimum, so offset 0 and divisor 1 stand.
  if (n == 0) return;
  if (Centres(kind)) offset = x.colwise().mean();
  if (kind == SCALING_RANGE) {
    offset = x.colwise().minCoeff();
    factor = x.colwise().maxCoeff() - offset;
  } else if (Spreads(kind) && n > 1) {
    const Eigen::RowVectorXd mean = x.colwise().mean();
    factor = ((x.rowwise() - mean).colwise().squaredNorm() / double(n - 1)).cwiseSqrt();
  }
  // The negated test also catches NaN, which fails every comparison. It comes before the Pareto
  // root, so a flat column ends at 1 there too, while a deviation of 9 becomes a divisor of 3.
  for (Eigen::Index c = 0; c < p; ++c)
    if (!(factor(c) > 1e-30)) factor(c) = 1.0;
  if (kind == SCALING_PARETO) factor = factor.cwiseSqrt();
}

// Ranks in two passes: distances expanded as |t|^2 - 2 t.s + |s|^2 pick the candidates quickly,
// then exact differences order them. The result has min(q, n) columns.
Eigen::MatrixXi NearestRows(const Eigen::MatrixXd& space, const Eigen::MatrixXd& targets, Eigen::Index q) {
  const Eigen::Index n = space.rows();
  q = std::min(q, n);
  Eigen::MatrixXi out(targets.rows(), q);
  const Eigen::VectorXd norms = space.rowwise().squaredNorm();
  std::vector<int> order(static_cast<size_t>(n));
  std::vector<std::pair<double, int>> exact;
  for (Eigen::Index first = 0; first < targets.rows(); first += kTargetBlock) {
    const Eigen::Index count = std::min(kTargetBlock, targets.rows() - first);
    const auto block = targets.middleRows(first, count);
    // Squared distances; the cross term as one product for the whole block.
    Eigen::MatrixXd dist = -2.0 * (block * space.transpose());
    dist.colwise() += block.rowwise().squaredNorm();
    dist.rowwise() += norms.transpose();
    for (Eigen::Index t = 0; t < count; ++t) {
      std::iota(order.begin(), order.end(), 0);
      const auto row = dist.row(t);
      // The product form rounds; the few nearest are ranked again on their exact distances, so
      // equal distances go by sample order.
      const Eigen::Index candidates = std::min(n, q + kRankMargin);
      // Only the leading places are put in order, which is cheaper than a full sort: 23 places for
      // q = 15.
      std::partial_sort(order.begin(), order.begin() + candidates, order.end(), [&](int a, int b) {
        return row(a) < row(b) || (row(a) == row(b) && a < b);
      });
      exact.clear();
      for (Eigen::Index j = 0; j < candidates; ++j) {
        const int i = order[size_t(j)];
        exact.push_back({(space.row(i) - block.row(t)).squaredNorm(), i});
      }
      // Pairs compare by distance and then by index, which gives the tie rule without a
      // comparator.
      std::sort(exact.begin(), exact.end());
      for (Eigen::Index j = 0; j < q; ++j) out(first + t, j) = exact[size_t(j)].second;
    }
  }
  return out;
}

Eigen::Index LocalFactors(const LwrSettings& s, Eigen::Index q, Eigen::Index m) {
  return std::min<Eigen::Index>(s.factors, FactorLimit(s.scaling, ULONG(q), ULONG(m), 0));
}

// All checks run before out is touched, so a refusal sets error and leaves out as it was.
bool PredictLocal(const LwrTraining& training, const Eigen::MatrixXd& targets, LwrOutcome& out, std::string& error) {
  const LwrSettings& s = training.settings;
  const Eigen::Index n = training.x.rows(), m = training.x.cols();
  if (n < 2 || m == 0 || training.y.size() != n) {
    error = "The LWR model needs at least two training samples with one Y value each.";
    return false;
  }
  if (targets.cols() != m) {
    error = "The data have " + std::to_string(targets.cols()) + " model X variables; the model has " +
            std::to_string(m) + ".";
    return false;
  }
  if (s.neighbours < 2 || s.factors < 1 || (s.method != kLocalPls && s.method != kLocalPcr) || s.scaling > SCALING_PARETO) {
    error = "The LWR model's settings cannot make a local model.";
    return false;
  }
  // The finite test is needed beside the magnitude test, because NaN >= kMissing is false and
  // would pass.
  if (!training.x.allFinite() || !training.y.allFinite() || !targets.allFinite() ||
      (training.x.array().abs() >= kMissing).any() || (training.y.array().abs() >= kMissing).any() ||
      (targets.array().abs() >= kMissing).any()) {
    error = "LWR cannot predict with missing X or Y values.";
    return false;
  }
  const Eigen::Index q = std::min<Eigen::Index>(s.neighbours, n), nt = targets.rows();
  const Eigen::Index k = LocalFactors(s, q, m);
  Eigen::RowVectorXd off, fac;
  LenientScaling(s.scaling, training.x, off, fac);
  const Eigen::MatrixXd space = (training.x.rowwise() - off).array().rowwise() / fac.array();
  const Eigen::MatrixXd scaledTargets = (targets.rowwise() - off).array().rowwise() / fac.array();
  const Eigen::MatrixXi near = NearestRows(space, scaledTargets, q);
  out.predicted.resize(nt);
  out.rmsec.resize(nt);
  out.leverage.resize(nt);
  out.diagnostics.resize(nt, 4);
  out.reconstructed.resize(nt, m);
  out.residuals.resize(nt, m);
  out.neighbours = q;
  out.factors = k;
  // One buffer refilled for each target; the rows copied in are unscaled, since PredictOne applies
  // its own scaling.
  Local local{Eigen::MatrixXd(q, m), Eigen::VectorXd(q)};
  for (Eigen::Index t = 0; t < nt; ++t) {
    for (Eigen::Index j = 0; j < q; ++j) {
      local.x.row(j) = training.x.row(near(t, j));
      local.y(j) = training.y(near(t, j));
    }
    PredictOne(s, local, targets.row(t), k, t, out);
  }
  return true;
}

// Entry 1 of the thresholds is passed over; the four taken line up with the columns of
// LwrOutcome::diagnostics.
Eigen::MatrixXd LocalCutoffs(SCALING scaling, Eigen::Index q, Eigen::Index k, Eigen::Index m, float p) {
  const Eigen::VectorXd t = OutlierThresholds(q, k, Reduce(scaling, q, m), p);
  Eigen::MatrixXd out(1, 4);
  out << t(0), t(2), t(3), t(4);
  return out;
}

Eigen::MatrixXd YFit(const LwrOutcome& o, const Eigen::VectorXd* measured, SCALING scaling, Eigen::Index m, float p) {
  const Eigen::Index nt = o.predicted.size();
  const long d = long(o.neighbours) - long(o.factors) - Reduce(scaling, o.neighbours, m);
  const double t = d > 0 ? Ttabl(unsigned(d), p) : 0.0;
  // With t = 2, rmsec = 0.5 and leverage 0.44 the half width is 2 * 0.5 * 1.2 = 1.2. Without
  // degrees of freedom t is 0 and both limits fall on the prediction.
  const Eigen::VectorXd half = t * o.rmsec.cwiseProduct((1.0 + o.leverage.array()).sqrt().matrix());
  Eigen::MatrixXd out(nt, measured ? 5 : 3);
  if (measured)
    out << *measured, o.predicted, *measured - o.predicted, o.predicted + half, o.predicted - half;
  else
    out << o.predicted, o.predicted + half, o.predicted - half;
  return out;
}

Eigen::MatrixXd ErrorAnalysis(const Eigen::VectorXd& y, const Eigen::VectorXd& yhat, Eigen::Index factors) {
  const Eigen::Index n = y.size();
  // Predicted minus measured, so a positive bias means predictions run high; the residual in YFit
  // has the opposite sign.
  const Eigen::VectorXd e = yhat - y;
  const double bias = n ? e.mean() : 0.0, my = n ? y.mean() : 0.0, mh = n ? yhat.mean() : 0.0;
  const Eigen::VectorXd dy = y.array() - my, dh = yhat.array() - mh;
  const double sy = dy.squaredNorm(), sh = dh.squaredNorm(), sxy = dy.dot(dh);
  // Constant measured values give slope 0, and the intercept below is then the mean prediction.
  const double slope = sy > 0 ? sxy / sy : 0.0;
  Eigen::MatrixXd out(8, 1);
  out << (n ? std::sqrt(e.squaredNorm() / double(n)) : 0.0),
      (n > 1 ? std::sqrt((e.array() - bias).square().sum() / double(n - 1)) : 0.0), bias, e.squaredNorm(),
      (sy > 0 && sh > 0 ? sxy / std::sqrt(sy * sh) : 0.0), double(factors), slope, mh - slope * my;
  return out;
}

}  // namespace lwr
