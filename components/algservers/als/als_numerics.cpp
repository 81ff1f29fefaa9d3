/*
 * Splits a data matrix into amounts and profiles by alternating least squares. PureColumns picks
 * the starting columns or rows, InitialEstimates turns them into a first pair of factors, and
 * Resolve refines that pair until the lack of fit settles. Each half step forms the cross-products
 * of the factor held fixed, solves the other factor from them and then applies unimodality and
 * closure. The Step left by the last half step lets StepFit score the pair without building the
 * residual matrix.
 */
#include "components/algservers/als/als_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace als {

namespace {

// The purity of every column and the scale that turns a column into its correlation form.
void ColumnPurity(const Eigen::MatrixXd& x, Eigen::VectorXd& purity, Eigen::VectorXd& lambda) {
  const double n = double(std::max<Eigen::Index>(x.rows(), 1));
  const Eigen::VectorXd mean = x.colwise().sum().transpose() / n;
  const Eigen::VectorXd sd = ((x.colwise().squaredNorm().transpose() / n).array() - mean.array().square())
                                 .max(0.0).sqrt().matrix();
  // With a largest mean of 10 the offset is 0.5, so a column of mean 0.1 and sd 0.1 gets purity
  // 0.1 / 0.6 = 0.17 instead of 1.
  double offset = kPurityOffset * mean.cwiseAbs().maxCoeff();
  // Centred data have no useful mean: keep the quotient finite.
  if (offset <= 0) offset = std::max(kPurityOffset * sd.maxCoeff(), std::numeric_limits<double>::min());
  purity = (sd.array() / (mean.array().abs() + offset)).matrix();
  lambda = (mean.array().square() + (sd.array() + offset).square()).sqrt().matrix();
}

}  // namespace

// Greedy choice: each round takes the column with the largest product of purity and independence
// from the earlier picks. The pick order matters to callers, which use the first few picks for a
// smaller number of sources.
std::vector<Eigen::Index> PureColumns(const Eigen::MatrixXd& x, Eigen::Index count) {
  std::vector<Eigen::Index> picks;
  const Eigen::Index m = x.cols();
  if (m == 0 || x.rows() == 0) return picks;
  count = std::min(count, m);
  Eigen::VectorXd purity, lambda;
  ColumnPurity(x, purity, lambda);
  const double n = double(x.rows());
  // These are the r_jj, equal to (mean^2 + sd^2) / (mean^2 + (sd + offset)^2). A column that is
  // small against the offset therefore starts with a low weight.
  const Eigen::VectorXd diag = (x.colwise().squaredNorm().transpose().array() / (n * lambda.array().square())).matrix();
  Eigen::MatrixXd cross(m, 0);  // correlation of every column with each pick
  std::vector<bool> taken(size_t(m), false);
  for (Eigen::Index k = 0; k < count; ++k) {
    Eigen::VectorXd weight = diag;
    if (k > 0) {
      // det([R_pp r; r^T r_jj]) = det(R_pp) (r_jj - r^T R_pp^-1 r); det(R_pp) is common to all.
      Eigen::MatrixXd rpp(k, k);
      // Row picks[a] of cross holds that pick's correlations with all the picks so far, so R_pp
      // needs no new products with x.
      for (Eigen::Index a = 0; a < k; ++a) rpp.row(a) = cross.row(picks[size_t(a)]);
      const Eigen::MatrixXd solved = rpp.ldlt().solve(cross.transpose());  // k by m
      // What remains is the part of each column that the picks do not explain. An exact copy of
      // the first pick has r = r_jj = r_11, so its weight drops to r - r * r / r = 0.
      weight.array() -= (cross.array() * solved.transpose().array()).rowwise().sum();
    }
    Eigen::Index best = -1;
    double top = -std::numeric_limits<double>::infinity();
    for (Eigen::Index j = 0; j < m; ++j) {
      const double p = weight(j) * purity(j);
      // The strict comparison keeps the lowest index on a tie. All-zero data make lambda underflow
      // to 0 and the weights NaN; the finite test then rejects every column and the result is
      // empty.
      if (!taken[size_t(j)] && std::isfinite(p) && p > top) top = p, best = j;
    }
    if (best < 0) break;
    taken[size_t(best)] = true;
    picks.push_back(best);
    // The conservative resize keeps the correlations with earlier picks, which the next round
    // reads again.
    cross.conservativeResize(m, k + 1);
    cross.col(k) = (x.transpose() * x.col(best)).cwiseQuotient(lambda) / (n * lambda(best));
  }
  return picks;
}

// Variables enter a passive set one at a time and are solved there without bounds, while the
// others stay at 0. With ata = [1 0.5; 0.5 1] and atb = (1, -1) the unbounded solution is (2, -2).
// Here variable 0 enters alone, z becomes (1, 0), the gradient of variable 1 is -1.5 and the loop
// ends. Clipping the unbounded solution would have given (2, 0), a worse fit.
Eigen::VectorXd FastNnls(const Eigen::MatrixXd& ata, const Eigen::VectorXd& atb, double tolerance) {
  const Eigen::Index s = atb.size();
  Eigen::VectorXd z = Eigen::VectorXd::Zero(s);
  if (s == 0) return z;
  // The default threshold follows the size of ata and its rounding error, so that noise around
  // zero does not count as a positive gradient or value.
  if (tolerance <= 0)
    tolerance = 10 * std::numeric_limits<double>::epsilon() * ata.cwiseAbs().colwise().sum().maxCoeff() * double(s);
  std::vector<bool> passive(size_t(s), false);
  // Solves the normal equations restricted to the passive variables and scatters the result back,
  // with zeros for the rest.
  auto solvePassive = [&](Eigen::VectorXd& out) {
    std::vector<Eigen::Index> p;
    for (Eigen::Index i = 0; i < s; ++i)
      if (passive[size_t(i)]) p.push_back(i);
    const Eigen::Index k = Eigen::Index(p.size());
    Eigen::MatrixXd a(k, k);
    Eigen::VectorXd b(k);
    for (Eigen::Index r = 0; r < k; ++r) {
      b(r) = atb(p[size_t(r)]);
      for (Eigen::Index c = 0; c < k; ++c) a(r, c) = ata(p[size_t(r)], p[size_t(c)]);
    }
    const Eigen::VectorXd solved = a.ldlt().solve(b);
    out.setZero(s);
    for (Eigen::Index r = 0; r < k; ++r) out(p[size_t(r)]) = solved(r);
  };
  // The gradient atb - ata * z equals atb while z is zero.
  Eigen::VectorXd w = atb;
  Eigen::VectorXd trial(s);
  // Rounding could make variables enter and leave in a cycle; the cap on both loops guarantees an
  // end.
  for (Eigen::Index outer = 0; outer < 3 * s + 3; ++outer) {
    Eigen::Index j = -1;
    double top = tolerance;
    for (Eigen::Index i = 0; i < s; ++i)
      if (!passive[size_t(i)] && w(i) > top) top = w(i), j = i;
    if (j < 0) break;
    passive[size_t(j)] = true;
    solvePassive(trial);
    // Walks from the feasible z toward trial and stops where the first passive variable reaches
    // zero, which then leaves the set. With z = 2 and trial = -2, alpha is 2 / 4 = 0.5 and the
    // variable lands on 0. The loop repeats because the smaller set has a new solution that may
    // again break the bound.
    for (Eigen::Index inner = 0; inner < 3 * s + 3; ++inner) {
      double alpha = 1;
      bool blocked = false;
      for (Eigen::Index i = 0; i < s; ++i)
        if (passive[size_t(i)] && trial(i) <= tolerance) {
          blocked = true;
          // The lower limit on the divisor covers a variable that has just entered with z = 0 and
          // a trial value within tolerance: alpha becomes 0 rather than a division by zero or a
          // negative step.
          alpha = std::min(alpha, z(i) / std::max(z(i) - trial(i), std::numeric_limits<double>::min()));
        }
      if (!blocked) break;
      z += alpha * (trial - z);
      for (Eigen::Index i = 0; i < s; ++i)
        if (passive[size_t(i)] && z(i) <= tolerance) passive[size_t(i)] = false, z(i) = 0;
      solvePassive(trial);
    }
    z = trial;
    w = atb - ata * z;
  }
  // If the inner loop ran into its cap, trial may still hold a negative entry.
  return z.cwiseMax(0.0);
}

namespace {

// Pool-adjacent-violators on y[from, to) for a non-decreasing (rising) or non-increasing fit.
void Monotone(Eigen::VectorXd& y, Eigen::Index from, Eigen::Index to, bool rising) {
  std::vector<double> level;
  std::vector<Eigen::Index> width;
  for (Eigen::Index i = from; i < to; ++i) {
    level.push_back(y(i));
    width.push_back(1);
    // A merge lowers or raises the joined block, so it may now clash with the one before it; hence
    // a loop. Rising (2, 3, 0) first joins 3 and 0 to 1.5, then 2 with that block to (2 * 1 + 1.5
    // * 2) / 3 = 5/3 for all three.
    while (level.size() > 1) {
      const size_t b = level.size() - 1;
      const bool violates = rising ? level[b - 1] > level[b] : level[b - 1] < level[b];
      if (!violates) break;
      const double w = double(width[b - 1] + width[b]);
      level[b - 1] = (level[b - 1] * double(width[b - 1]) + level[b] * double(width[b])) / w;
      width[b - 1] += width[b];
      level.pop_back();
      width.pop_back();
    }
  }
  // The widths add up to to - from, so this rewrites exactly the range that was read.
  Eigen::Index i = from;
  for (size_t b = 0; b < level.size(); ++b)
    for (Eigen::Index k = 0; k < width[b]; ++k) y(i++) = level[b];
}

}  // namespace

// Fits the two sides of the maximum separately. For (1, 3, 2, 5, 1, 2) the peak is 5 at index 3,
// the rising part becomes (1, 2.5, 2.5, 5) and the falling part (1.5, 1.5). One or two points are
// unimodal as they stand.
Eigen::VectorXd UnimodalFit(const Eigen::VectorXd& y) {
  Eigen::VectorXd out = y;
  if (y.size() < 3) return out;
  Eigen::Index peak = 0;
  y.maxCoeff(&peak);
  // The rising part ends at the maximum itself (no mean of a run ending there exceeds it), and
  // the falling part starts at or below it.
  Monotone(out, 0, peak + 1, true);
  Monotone(out, peak + 1, y.size(), false);
  return out;
}

// A row (1, 3) becomes (0.25, 0.75). A row whose sum is zero or not finite has no usable scale and
// is left alone.
void CloseAmounts(Eigen::MatrixXd& amounts) {
  for (Eigen::Index r = 0; r < amounts.rows(); ++r) {
    const double sum = amounts.row(r).sum();
    if (sum != 0 && std::isfinite(sum)) amounts.row(r) /= sum;
  }
}

// Moving the norm from one factor to the other leaves amounts * profiles^T unchanged: a profile
// (3, 4) becomes (0.6, 0.8), and its amount 2 becomes 10.
void CloseProfiles(Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts) {
  for (Eigen::Index c = 0; c < profiles.cols(); ++c) {
    const double norm = profiles.col(c).norm();
    if (norm == 0 || !std::isfinite(norm)) continue;
    profiles.col(c) /= norm;
    amounts.col(c) *= norm;
  }
}

// A residual sum of squares of 1 against a total of 100 gives 10, since the root is taken before
// scaling to percent. All-zero data count as fitted, which avoids 0 / 0.
double LackOfFit(const Eigen::MatrixXd& x, const Eigen::MatrixXd& amounts, const Eigen::MatrixXd& profiles) {
  const double total = x.squaredNorm();
  if (total == 0) return 0;
  return 100 * std::sqrt((x - amounts * profiles.transpose()).squaredNorm() / total);
}

// The picks must be valid positions in x: columns when fromColumns is set, rows otherwise. No
// constraint is applied yet, so the fitted factor may hold negative values.
void InitialEstimates(const Eigen::MatrixXd& x, const std::vector<Eigen::Index>& picks, bool fromColumns,
                      Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts) {
  const Eigen::Index s = Eigen::Index(picks.size());
  if (fromColumns) {
    amounts.resize(x.rows(), s);
    for (Eigen::Index k = 0; k < s; ++k) amounts.col(k) = x.col(picks[size_t(k)]);
    // This decomposition gives the least-norm solution when the picked columns are linearly
    // dependent, where the normal equations would be singular.
    profiles = amounts.completeOrthogonalDecomposition().solve(x).transpose();
  } else {
    profiles.resize(x.cols(), s);
    for (Eigen::Index k = 0; k < s; ++k) profiles.col(k) = x.row(picks[size_t(k)]).transpose();
    amounts = profiles.completeOrthogonalDecomposition().solve(x.transpose()).transpose();
  }
}

Eigen::MatrixXd NnlsRows(const Eigen::MatrixXd& gram, const Eigen::MatrixXd& products) {
  // A strictly positive unconstrained solution is already the constrained one, so only rows
  // with a non-positive entry go through the active-set method.
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(gram);
  // With a singular or badly conditioned gram the direct solution cannot be relied on, so every
  // row then takes the active-set route.
  const bool regular = ldlt.info() == Eigen::Success && ldlt.isPositive() && ldlt.rcond() > 1e-12;
  Eigen::MatrixXd out = regular ? Eigen::MatrixXd(ldlt.solve(products.transpose()).transpose())
                                : Eigen::MatrixXd::Zero(products.rows(), products.cols());
  for (Eigen::Index r = 0; r < out.rows(); ++r)
    if (!regular || !(out.row(r).array() > 0).all()) out.row(r) = FastNnls(gram, products.row(r).transpose()).transpose();
  return out;
}

namespace {

// One factor given the other: row r of the result fits row r of the products with the other
// factor's cross-products, under non-negativity or not; then unimodality along each column.
Eigen::MatrixXd SolveFactor(const Eigen::MatrixXd& gram, const Eigen::MatrixXd& products, bool nonNeg, bool unimodal) {
  Eigen::MatrixXd out = nonNeg ? NnlsRows(gram, products)
                               : Eigen::MatrixXd(gram.completeOrthogonalDecomposition().solve(products.transpose()).transpose());
  // Unimodality is imposed after the fit, not jointly with it. Its block means of non-negative
  // values stay non-negative, so this order does not undo the bound.
  if (unimodal)
    for (Eigen::Index c = 0; c < out.cols(); ++c) out.col(c) = UnimodalFit(out.col(c));
  return out;
}

// Each step leaves the cross-products it solved from, so the fit of the new pair costs
// O((n + m) s^2): sum E^2 = sum X^2 - 2 sum(F .* P) + sum(G_F .* G_other).
struct Step {
  // gram is s by s, from the factor held fixed; products has one row per row of the factor that
  // was solved. Both are overwritten by the next half step.
  Eigen::MatrixXd products, gram;
};

void SolveProfiles(const Eigen::MatrixXd& x, const Constraints& k, Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts,
                   Step& step) {
  step.gram = amounts.transpose() * amounts;
  step.products.noalias() = x.transpose() * amounts;
  profiles = SolveFactor(step.gram, step.products, k.nonNegProfiles, k.unimodProfiles);
  if (k.closure == kClosureProfiles) {
    // The norms are read before CloseProfiles, which leaves unit columns behind and so loses the
    // scale.
    const Eigen::RowVectorXd norms = profiles.colwise().norm();
    CloseProfiles(profiles, amounts);
    // The products and the gram follow the amounts' new scale.
    for (Eigen::Index c = 0; c < norms.size(); ++c)
      if (norms(c) != 0 && std::isfinite(norms(c))) {
        // For a norm of 5 the product column grows by 5 and the gram's diagonal entry by 25, once
        // through its row and once through its column. StepFit depends on this when the profiles
        // are solved last.
        step.products.col(c) *= norms(c);
        step.gram.row(c) *= norms(c);
        step.gram.col(c) *= norms(c);
      }
  }
}

void SolveAmounts(const Eigen::MatrixXd& x, const Constraints& k, Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts,
                  Step& step) {
  step.gram = profiles.transpose() * profiles;
  step.products.noalias() = x * profiles;
  amounts = SolveFactor(step.gram, step.products, k.nonNegAmounts, k.unimodAmounts);
  if (k.closure == kClosureAmounts) CloseAmounts(amounts);
}

// The identity holds for any solved factor, not just the least-squares one, so it stays valid
// after bounds, unimodality and closure. With x = 2, a fixed factor of 1 and a solved value of
// 1.5, e = 4 - 2 * 3 + 2.25 = 0.25, which is (2 - 1.5)^2. Rounding can push e slightly below zero,
// hence the clamp before the root.
double StepFit(double total, const Eigen::MatrixXd& solved, const Step& step) {
  if (total == 0) return 0;
  const double e = total - 2 * solved.cwiseProduct(step.products).sum() +
                   (solved.transpose() * solved).cwiseProduct(step.gram).sum();
  return 100 * std::sqrt(std::max(e, 0.0) / total);
}

}  // namespace

// Expects the initial estimates in out and works on copies, so a refusal leaves out unchanged and
// success keeps the starting pair beside the result.
bool Resolve(const Eigen::MatrixXd& x, bool fromColumns, const Constraints& constraints, const StopRule& stop,
             Solution& out, std::string& error) {
  const Eigen::Index s = out.initialAmounts.cols();
  if (s < 1 || out.initialProfiles.cols() != s || out.initialAmounts.rows() != x.rows() ||
      out.initialProfiles.rows() != x.cols()) {
    error = "The initial estimates do not fit the data.";
    return false;
  }
  if (!x.allFinite()) {
    error = "The data hold a missing value; curve resolution needs complete data.";
    return false;
  }
  Eigen::MatrixXd amounts = out.initialAmounts, profiles = out.initialProfiles;
  const double total = x.squaredNorm();
  double previous = LackOfFit(x, amounts, profiles);
  unsigned iterations = 0;
  double change = 0;
  // At least one pass runs even when the caller asks for zero iterations.
  const unsigned limit = std::max(stop.maxIterations, 1u);
  Step step;
  while (iterations < limit) {
    double fit = 0;
    // The factor taken straight from the data is held fixed first, and the fit uses the factor
    // solved last because step belongs to that one.
    if (fromColumns) {
      SolveProfiles(x, constraints, profiles, amounts, step);
      SolveAmounts(x, constraints, profiles, amounts, step);
      fit = StepFit(total, amounts, step);
    } else {
      SolveAmounts(x, constraints, profiles, amounts, step);
      SolveProfiles(x, constraints, profiles, amounts, step);
      fit = StepFit(total, profiles, step);
    }
    ++iterations;
    // Near an exact fit the short form loses its digits to cancellation.
    if (fit < 1e-3) fit = LackOfFit(x, amounts, profiles);
    // Constraints can make the fit worse from one pass to the next, so the size of the change
    // counts, not its sign. With a tolerance of 0.1 percent and a fit of 5, a change of 0.005 or
    // less ends the loop.
    const double delta = std::fabs(previous - fit);
    change = fit > 0 ? delta / fit : 0;
    previous = fit;
    // An exact fit has no relative change left to measure.
    if (fit < 1e-10 || delta <= stop.tolerancePercent / 100 * fit) break;
  }
  out.profiles = std::move(profiles);
  out.amounts = std::move(amounts);
  out.iterations = iterations;
  out.convergence = change;
  out.lackOfFit = LackOfFit(x, out.amounts, out.profiles);
  return true;
}

}  // namespace als
