/*
 * Fits a PLS run: one separate single-Y model for each Y column over a shared X block. FitRun
 * checks the input, scales copies of X and Y, lays out the validation folds and caps the factor
 * count, then calls FitY per column. FitY optionally filters X by OSC, fits, validates through
 * Validate and derives the error, variance and optimal-factor tables. The work is done in a local
 * run that replaces the caller's at the very end, so a refusal leaves the earlier run in place.
 */
#include "components/algservers/pls/pls_run.h"

#include <algorithm>
#include <cmath>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/validation_folds.h"
#include "components/algservers/regression/pls1_kernel_folds.h"
#include "components/algservers/regression/regression_diagnostics.h"
#include "components/algservers/regression/regression_tables.h"
#include "components/algservers/regression/regression_validation.h"
#include "interfaces/algservers/pls.h"
#include "velmar/numerics/factor_tests.h"

namespace pls {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Gives 0 when there are no folds, which is what FactorCount then receives for a run without
// validation.
Eigen::Index LargestFold(const std::vector<Fold>& folds) {
  size_t largest = 0;
  for (const Fold& f : folds) largest = std::max(largest, f.size());
  return Eigen::Index(largest);
}

// Works on the transformed but unscaled X and the raw Y. The scaling of the full run has seen the
// left-out samples, so using it here would let them influence their own prediction. out is written
// only on success.
bool Validate(const PlsRun& run, Eigen::Index j, const std::vector<Fold>& folds, unsigned count, PlsY& out,
              std::string& error) {
  const Settings& s = run.settings;
  Pls1Validated v;
  // Without divisors or OSC a fold's preprocessing is its centring, which the kernel takes
  // implicitly; otherwise each fold is refitted.
  if (s.oscComponents == 0 && (s.scaling == SCALING_NONE || s.scaling == SCALING_MEAN_CENTER))
    v = Pls1KernelValidated(run.transformed, run.y.col(j), s.scaling == SCALING_MEAN_CENTER, folds, count);
  else if (!Pls1RefitValidated(run.transformed, run.y.col(j), s.scaling, folds, count,
                               OscSetting{Eigen::Index(s.oscComponents), s.oscTolerance}, v, error))
    return false;
  out.validated = std::move(v.predicted);
  out.mahal = std::move(v.mahalanobis);
  return true;
}

bool FitY(const PlsRun& run, Eigen::Index j, const std::vector<Fold>& folds, unsigned count, PlsY& out,
          std::string& error) {
  const Settings& s = run.settings;
  // Y is fitted in scaled units and brought back below. With offset 10 and factor 2, a measured 14
  // becomes 2, and a fitted 2 returns as 2 * 2 + 10 = 14.
  const Eigen::VectorXd ys = (run.y.col(j).array() - run.yOffset(j)) / run.yFactor(j);
  if (s.oscComponents > 0) {
    out.osc = FitDirectOsc(run.scaled, ys, s.oscComponents, s.oscTolerance);
    out.corrected = ApplyDirectOsc(out.osc, run.scaled);
  }
  // Taken after the OSC step because XOf looks at out, whose corrected block is filled there.
  const Eigen::MatrixXd& x = run.XOf(out);
  out.f = FitPls1(x, ys, count);
  out.b = Pls1RegressionVectors(out.f, count);
  out.fitted = ((x * out.b) * run.yFactor(j)).array() + run.yOffset(j);
  if (!folds.empty() && !Validate(run, j, folds, count, out, error)) return false;
  // Needs the fitted values and, when there are folds, the validated ones, so it follows both.
  out.errors = ErrorsTable(run.y.col(j), out.fitted, out.validated);
  // The deflations are orthogonal in sample space, so each factor takes |X'u_a|^2 of the total.
  const double total = x.squaredNorm();
  // Starts at zero and is filled only as far as there are score columns, so factors the fit did
  // not deliver count as capturing nothing.
  Eigen::VectorXd captured = Eigen::VectorXd::Zero(count);
  captured.head(out.f.u.cols()) = (x.transpose() * out.f.u).colwise().squaredNorm().transpose();
  out.variance = VarianceTable(captured, total);
  out.rss.resize(count);
  double sum = 0;
  // What is left of the total after each factor: a total of 10 with 6, 3 and 0.5 captured gives 4,
  // 1 and 0.5. The floor at 0 stops rounding from giving a tiny negative sum.
  for (unsigned a = 0; a < count; ++a) out.rss(a) = std::max(0.0, total - (sum += captured(a)));
  out.best = OptimalFactors(unsigned(x.rows()), unsigned(x.cols()), s.scaling, s.probability, out.errors,
                            !folds.empty(), captured, total);
  return true;
}

// A NaN compares false with the limit, so the test for finite values is needed beside it.
bool HoldsMissing(const Eigen::MatrixXd& m) { return !m.allFinite() || (m.array().abs() >= 1e38).any(); }

}  // namespace

// The smaller of the count asked for and the limit: 20 asked with a limit of 9 gives 9.
unsigned FactorCount(const Settings& s, Eigen::Index samples, Eigen::Index variables, Eigen::Index largestFold) {
  const ULONG limit = FactorLimit(s.scaling, ULONG(samples), ULONG(variables), ULONG(largestFold));
  return std::min<unsigned>(s.factors, unsigned(limit));
}

bool FitRun(Eigen::MatrixXd transformed, const Eigen::MatrixXd& y, const Eigen::VectorXd& classes,
            const Settings& settings, PlsRun& run, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (n < 2 || m < 1) return Refuse(error, "A PLS run needs at least two samples and one X variable.");
  if (y.rows() != n || y.cols() < 1) return Refuse(error, "A PLS run needs at least one included Y variable.");
  if (HoldsMissing(transformed) || HoldsMissing(y)) return Refuse(error, "The X or Y block holds missing values.");
  if (settings.factors < 1 || settings.factors > kPLSMaxFactors)
    return Refuse(error, "The maximum number of factors must lie between 1 and 255.");
  // Written as a negated range so that a NaN is refused too; the probability below is tested the
  // same way.
  if (settings.oscComponents > 0 && !(settings.oscTolerance > 0 && settings.oscTolerance < 1))
    return Refuse(error, "The OSC tolerance must lie between 0 and 1.");
  // With 10 samples and 4 variables at most 3 components pass.
  if (Eigen::Index(settings.oscComponents) >= std::min(n, m))
    return Refuse(error, "The number of OSC components must be below the numbers of samples and X variables.");
  if (!(settings.probability > 0 && settings.probability < 1))
    return Refuse(error, "The probability threshold must lie between 0 and 1.");
  PlsRun fit;
  fit.settings = settings;
  // Copied before transformed is moved away further down; the run keeps both the scaled and the
  // unscaled X.
  fit.scaled = transformed;
  fit.y = y;
  // A scratch copy: only the offsets and factors found on it are kept, and FitY scales its own
  // column from them.
  Eigen::MatrixXd ys = y;
  if (!FitColumnScaling(settings.scaling, fit.scaled, fit.xOffset, fit.xFactor, error) ||
      !FitColumnScaling(settings.scaling, ys, fit.yOffset, fit.yFactor, error))
    return false;
  fit.transformed = std::move(transformed);
  std::vector<Fold> folds;
  if (settings.validation != VALIDATING_NONE &&
      !ValidationFolds(settings.validation, n, settings.leaveOut, classes, folds, error))
    return false;
  // Counted after the folds are laid out, as the limit takes the largest of them into account. One
  // count serves all Ys.
  const unsigned count = FactorCount(settings, n, m, LargestFold(folds));
  if (count == 0) return Refuse(error, "Too few samples or variables for one PLS factor.");
  fit.ys.resize(size_t(y.cols()));
  for (Eigen::Index j = 0; j < y.cols(); ++j)
    if (!FitY(fit, j, folds, count, fit.ys[size_t(j)], error)) return false;
  run = std::move(fit);
  return true;
}

}  // namespace pls
