/*
 * Calibrates a principal component regression: checks the blocks, scales them, extracts factors
 * and derives the regression vectors, fit, error tables and best factor count per Y. Without
 * orthogonal signal correction one decomposition of X serves every Y; with it each Y gets factors
 * of its own corrected X. Validation runs between the factors and the tables, because the error
 * table and the choice of the best count read its predictions.
 */
#include <algorithm>
#include <cmath>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/common/validation_folds.h"
#include "components/algservers/pcr/pcr_folds.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_tables.h"
#include "components/algservers/regression/regression_validation.h"
#include "interfaces/algservers/pcr.h"

namespace pcr {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Zero when there are no folds, as in a run without validation.
Eigen::Index LargestFold(const std::vector<Fold>& folds) {
  size_t largest = 0;
  for (const Fold& f : folds) largest = std::max(largest, f.size());
  return Eigen::Index(largest);
}

// Catches NaN and infinities as well as the large finite marker for a missing value.
bool HoldsMissing(const Eigen::MatrixXd& m) { return !m.allFinite() || (m.array().abs() >= 1e38).any(); }

// The leading count factors; fewer where the data have no further direction (a singular value
// at rounding level of the first), as a least-squares fit of the space reached.
bool Factors(const Eigen::MatrixXd& x, Eigen::Index count, Eigen::MatrixXd& u, Eigen::VectorXd& s,
             Eigen::MatrixXd& v, std::string& error) {
  LeadingFactors f;
  if (!FitLeadingFactors(x, count, f, error)) return false;
  // The eigenvalues are squared singular values; a tiny negative one from rounding is clipped so
  // that the root stays real.
  const Eigen::VectorXd sv = f.lambda.array().max(0.0).sqrt();
  // Relative to the first value: if that is 50, anything at or below 5e-9 is dropped. For an
  // all-zero X the floor is 0 and the strict comparison keeps nothing, which leads to the refusal
  // below.
  const double floor = sv.size() ? sv(0) * 1e-10 : 0.0;
  Eigen::Index k = 0;
  while (k < sv.size() && sv(k) > floor) ++k;
  if (k == 0) return Refuse(error, "The preprocessed X holds no variation.");
  s = sv.head(k);
  v = f.loadings.leftCols(k);
  // Scores divided by their singular values give U; the floor has already removed the values that
  // would divide by zero.
  u = f.scores.leftCols(k).array().rowwise() / s.transpose().array();
  return true;
}

// Regression vectors b_k for k = 1..count; counts past the factors reached repeat the last.
Eigen::MatrixXd Vectors(const Eigen::MatrixXd& v, const Eigen::VectorXd& s, const Eigen::VectorXd& uy,
                        Eigen::Index count) {
  // Each factor adds v * uy / s to a running sum. With s = (4, 2) and uy = (8, 1) the steps are 2
  // and 0.5, so b_1 = 2 v_1 and b_2 = 2 v_1 + 0.5 v_2; a third column would repeat b_2.
  Eigen::MatrixXd b(v.rows(), count);
  Eigen::VectorXd sum = Eigen::VectorXd::Zero(v.rows());
  for (Eigen::Index a = 0; a < count; ++a) {
    if (a < v.cols()) sum += v.col(a) * (uy(a) / s(a));
    b.col(a) = sum;
  }
  return b;
}

// A fold's refit: its leading factors, none where its rows hold no variation.
FoldFactors FoldFit(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count) {
  Eigen::MatrixXd u, v;
  Eigen::VectorXd s;
  std::string error;
  FoldFactors f;
  // The count is capped by the fold's own size, as its refit has fewer rows than the whole run. A
  // failure yields zero factors and its message is dropped, so one flat fold does not end the
  // validation.
  if (!Factors(x, std::min<Eigen::Index>(count, std::min(x.rows(), x.cols())), u, s, v, error)) {
    f.v = Eigen::MatrixXd::Zero(x.cols(), 0);
    f.s.resize(0, 0);
    return f;
  }
  f.uy = u.transpose() * y;
  f.v = std::move(v);
  f.s = s.asDiagonal();
  return f;
}

// Without divisors or OSC a fold's preprocessing is its centring, which the kernel takes
// implicitly for every Y at once; otherwise each fold is refitted, its distances from its own
// factors as in the kernel.
bool Validate(const PcrRun& run, const std::vector<Fold>& folds, const Eigen::MatrixXd& u, const Eigen::MatrixXd& v,
              std::vector<PcrY>& ys, std::string& error) {
  const Settings& st = run.settings;
  const SCALING sc = st.scaling;
  if (st.oscComponents == 0 && (sc == SCALING_NONE || sc == SCALING_MEAN_CENTER)) {
    // The first Y's factor count stands for all, which holds because FitRun gives every Y the same
    // factors when there is no OSC. u and v may be wider than that count; they are the starting
    // block.
    PcrFoldResults r = PcrKernelValidated(run.transformed, run.y, sc == SCALING_MEAN_CENTER, folds,
                                          ys[0].Factors(), u, v);
    for (size_t j = 0; j < ys.size(); ++j) {
      ys[j].validated = std::move(r.predicted[j]);
      ys[j].mahal = std::move(r.mahal[j]);
    }
    return true;
  }
  const OscSetting osc{Eigen::Index(st.oscComponents), st.oscTolerance};
  for (size_t j = 0; j < ys.size(); ++j) {
    Pls1Validated out;
    // Takes the transformed X and the scaling kind, not the scaled X, whose offsets and divisors
    // already come from all samples, the left-out ones included.
    if (!RefitValidated(run.transformed, run.y.col(Eigen::Index(j)), sc, folds, ys[j].Factors(), osc, FoldFit, out,
                        error))
      return false;
    ys[j].validated = std::move(out.predicted);
    ys[j].mahal = std::move(out.mahalanobis);
  }
  return true;
}

// Y j's own factors of its OSC-corrected X.
bool FitOscY(const PcrRun& run, const Eigen::VectorXd& ys, unsigned count, PcrY& r, std::string& error) {
  // ys must be the scaled Y, since the correction and uy are both computed against the scaled X.
  const Settings& st = run.settings;
  r.osc = FitDirectOsc(run.scaled, ys, st.oscComponents, st.oscTolerance);
  r.corrected = ApplyDirectOsc(r.osc, run.scaled);
  Eigen::VectorXd s;
  if (!Factors(r.corrected, count, r.u, s, r.v, error)) return false;
  r.s = s.asDiagonal();
  r.uy = r.u.transpose() * ys;
  return true;
}

}  // namespace

// The requested count, lowered to what the data and the largest fold allow. It can be 0, which
// FitRun refuses.
unsigned FactorCount(const Settings& s, Eigen::Index samples, Eigen::Index variables, Eigen::Index largestFold) {
  const ULONG limit = FactorLimit(s.scaling, ULONG(samples), ULONG(variables), ULONG(largestFold));
  return std::min<unsigned>(s.factors, unsigned(limit));
}

// Needs the factors and uy of Y j in place, and the validated predictions if there are any, since
// the error table is built from them.
void FillTables(const PcrRun& run, Eigen::Index j, bool validated, PcrY& r) {
  const Settings& st = run.settings;
  const Eigen::Index count = r.Factors();
  const Eigen::VectorXd sv = r.s.diagonal();
  r.b = Vectors(r.v, sv, r.uy, count);
  const Eigen::MatrixXd& x = run.XOf(r);
  // The product is in scaled units and is brought back to those of Y: a scaled 1.5 with factor 2
  // and offset 10 becomes 13.
  r.fitted = ((x * r.b) * run.yFactor(j)).array() + run.yOffset(j);
  // An error table that is already filled is kept rather than rebuilt.
  if (!r.errors.size()) r.errors = ErrorsTable(run.y.col(j), r.fitted, r.validated);
  const double total = x.squaredNorm();
  const Eigen::VectorXd captured = sv.array().square();
  r.variance = VarianceTable(captured, total);
  r.rss.resize(count);
  double sum = 0;
  // What is left after each factor: a total of 100 with 60 and 30 captured gives 40, then 10. The
  // sum grows inside the expression, and the clip stops rounding from giving a negative remainder.
  for (Eigen::Index a = 0; a < count; ++a) r.rss(a) = std::max(0.0, total - (sum += captured(a)));
  r.best = OptimalFactors(unsigned(x.rows()), unsigned(x.cols()), st.scaling, st.probability,
                          r.errors, validated, captured, total);
}

// Everything is built in a local run that replaces the caller's only at the end, so a refusal at
// any step leaves the previous run as it was.
bool FitRun(Eigen::MatrixXd transformed, const Eigen::MatrixXd& y, const Eigen::VectorXd& classes,
            const Settings& settings, PcrRun& run, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (n < 2 || m < 1) return Refuse(error, "A PCR run needs at least two samples and one X variable.");
  if (y.rows() != n || y.cols() < 1) return Refuse(error, "A PCR run needs at least one included Y variable.");
  if (HoldsMissing(transformed) || HoldsMissing(y)) return Refuse(error, "The X or Y block holds missing values.");
  if (settings.factors < 1 || settings.factors > kPCRMaxFactors)
    return Refuse(error, "The maximum number of factors must lie between 1 and 255.");
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (settings.oscComponents > 0 && !(settings.oscTolerance > 0 && settings.oscTolerance < 1))
    return Refuse(error, "The OSC tolerance must lie between 0 and 1.");
  if (Eigen::Index(settings.oscComponents) >= std::min(n, m))
    return Refuse(error, "The number of OSC components must be below the numbers of samples and X variables.");
  if (!(settings.probability > 0 && settings.probability < 1))
    return Refuse(error, "The probability threshold must lie between 0 and 1.");
  PcrRun fit;
  fit.settings = settings;
  fit.scaled = transformed;
  fit.y = y;
  // The scaled Y serves the fitting only; fit.y keeps the original units for the errors and the
  // fit.
  Eigen::MatrixXd ys = y;
  if (!FitColumnScaling(settings.scaling, fit.scaled, fit.xOffset, fit.xFactor, error) ||
      !FitColumnScaling(settings.scaling, ys, fit.yOffset, fit.yFactor, error))
    return false;
  fit.transformed = std::move(transformed);
  std::vector<Fold> folds;
  if (settings.validation != VALIDATING_NONE &&
      !ValidationFolds(settings.validation, n, settings.leaveOut, classes, folds, error))
    return false;
  // The folds have to exist by now, because the largest one limits how many factors a refit can
  // support.
  const unsigned count = FactorCount(settings, n, m, LargestFold(folds));
  if (count == 0) return Refuse(error, "Too few samples or variables for one PCR factor.");
  fit.ys.resize(size_t(y.cols()));
  Eigen::MatrixXd u, v;
  if (settings.oscComponents > 0) {
    for (Eigen::Index j = 0; j < y.cols(); ++j)
      if (!FitOscY(fit, ys.col(j), count, fit.ys[size_t(j)], error)) return false;
  } else {
    // The folds start from a block wider than the count, which speeds the subspace iteration.
    const Eigen::Index block = std::min<Eigen::Index>(std::min(n, m) - 1, 2 * Eigen::Index(count) + 2);
    Eigen::VectorXd s;
    // For 60 samples, 401 variables and 10 factors the block is min(59, 22) = 22. The outer
    // maximum keeps it from falling below the count, and without folds exactly the count is
    // computed.
    if (!Factors(fit.scaled, std::max<Eigen::Index>(count, folds.empty() ? count : block), u, s, v, error))
      return false;
    // Fewer factors than asked remain when X runs out of directions. Each Y keeps only these k,
    // while the wider u and v go on to Validate.
    const Eigen::Index k = std::min<Eigen::Index>(count, s.size());
    for (Eigen::Index j = 0; j < y.cols(); ++j) {
      PcrY& r = fit.ys[size_t(j)];
      r.u = u.leftCols(k);
      r.v = v.leftCols(k);
      r.s = s.head(k).asDiagonal();
      r.uy = r.u.transpose() * ys.col(j);
    }
  }
  if (!folds.empty() && !Validate(fit, folds, u, v, fit.ys, error)) return false;
  for (Eigen::Index j = 0; j < y.cols(); ++j) FillTables(fit, j, !folds.empty(), fit.ys[size_t(j)]);
  run = std::move(fit);
  return true;
}

}  // namespace pcr
