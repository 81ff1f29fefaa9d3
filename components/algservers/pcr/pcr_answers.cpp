// The result matrices of a PCR run, per Y.
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_diagnostics.h"
#include "interfaces/algservers/pcr.h"
#include "velmar/numerics/factor_tests.h"

namespace pcr {

namespace {

// Stands in for a value that does not exist; the check on the input in FitRun treats magnitudes
// from 1e38 up as missing too.
constexpr double kMissing = 1e38;

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool Centres(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO; }

// Projects X on the first k left vectors. As these are orthonormal, this equals the rank-k product
// of U, S and V without needing S or V. The inner product is formed first, so the intermediate is
// k by variables rather than samples by samples.
Eigen::MatrixXd Reconstructed(const PcrRun& run, const PcrY& r, unsigned k) {
  const Eigen::MatrixXd u = r.u.leftCols(k);
  return u * (u.transpose() * run.XOf(r));
}

// The columns are measured, fitted and validated Y, one row per sample. k counts from 1 and reads
// column k - 1, so it must already be resolved from 0; a run without validation gets the missing
// marker in the third column.
Eigen::MatrixXd YFit(const PcrRun& run, const PcrY& r, unsigned y, unsigned k) {
  Eigen::MatrixXd out(run.y.rows(), 3);
  out.col(0) = run.y.col(y);
  out.col(1) = r.fitted.col(k - 1);
  out.col(2) = r.validated.size() ? Eigen::VectorXd(r.validated.col(k - 1))
                                  : Eigen::VectorXd::Constant(run.y.rows(), kMissing);
  return out;
}

// Diagnostics and thresholds both take this number, so that they are judged on the same degrees of
// freedom.
int Reduce(const PcrRun& run) {
  return int(CompsReduce(run.settings.scaling, unsigned(run.scaled.rows()), unsigned(run.scaled.cols())));
}

// Passes on two residuals at k factors: e in the original units of Y, as the fitted values are
// already scaled back, and q, the sum of squares each row of X leaves unexplained.
Eigen::MatrixXd Diagnostics(const PcrRun& run, const PcrY& r, unsigned y, unsigned k) {
  const Eigen::VectorXd e = run.y.col(y) - r.fitted.col(k - 1);
  const Eigen::VectorXd q = (run.XOf(r) - Reconstructed(run, r, k)).rowwise().squaredNorm();
  return OutlierDiagnostics(r.u.leftCols(k), e, q, Centres(run.settings.scaling), Reduce(run));
}

// Centres the columns itself, so the result does not depend on whether the scaling did. A constant
// X column or a constant Y has zero norm and gets correlation 0 instead of a division by zero.
Eigen::VectorXd Correlations(const PcrRun& run, unsigned y) {
  const Eigen::MatrixXd xc = run.scaled.rowwise() - run.scaled.colwise().mean();
  const Eigen::VectorXd yc = run.y.col(y).array() - run.y.col(y).mean();
  Eigen::VectorXd out(run.scaled.cols());
  for (Eigen::Index j = 0; j < out.size(); ++j) {
    const double d = xc.col(j).norm() * yc.norm();
    out(j) = d > 0 ? xc.col(j).dot(yc) / d : 0.0;
  }
  return out;
}

// The items that need no count.
bool Whole(const PcrRun& run, const PcrY& r, unsigned which, Eigen::MatrixXd& out) {
  // False means only that the item is not one of these, not that it failed, so no error text is
  // set and RunMatrix goes on to the other groups.
  switch (which) {
    case PCR_MAT_EIGENVALUES: out = r.variance; return true;
    case PCR_MAT_ERRORS: out = r.errors; return true;
    case PCR_MAT_RES_SUM_SQUARES: out = r.rss; return true;
    case PCR_MAT_SCORES: out = r.u * r.s; return true;
    case PCR_MAT_V: out = r.v; return true;
    case PCR_MAT_S: out = r.s; return true;
    case PCR_MAT_U: out = r.u; return true;
    case PCR_MAT_UY: out = r.uy; return true;
    case PCR_MAT_TRANSFORMED_X: out = run.transformed; return true;
    case PCR_MAT_PREPROCESSED_X: out = run.scaled; return true;
    default: return false;
  }
}

// RunMatrix passes only the items from validated Y to validated Mahalanobis distances, so the last
// branches serve the distances. These may be absent even when the predictions exist, hence their
// own refusal.
bool Validated(const PcrRun& run, const PcrY& r, unsigned which, unsigned y, Eigen::MatrixXd& out,
               std::string& error) {
  if (!r.validated.size()) return Refuse(error, "The PCR run was not validated.");
  if (which == PCR_MAT_VALIDATED_Y)
    out = r.validated;
  else if (which == PCR_MAT_VALIDATED_ESS)
    out = (r.validated.colwise() - run.y.col(y)).array().square();
  else if (r.mahal.size())
    out = r.mahal;
  else
    return Refuse(error, "The validated Mahalanobis distances are not available in this run.");
  return true;
}

// A correction without weight columns counts as none. The default case serves the corrected X, the
// remaining item of the range RunMatrix sends here.
bool Osc(const PcrY& r, unsigned which, Eigen::MatrixXd& out, std::string& error) {
  if (!r.osc.weights.cols()) return Refuse(error, "The PCR run has no orthogonal signal correction.");
  switch (which) {
    case PCR_MAT_OSC_WEIGHTS: out = r.osc.weights; break;
    case PCR_MAT_OSC_LOADINGS: out = r.osc.loadings; break;
    case PCR_MAT_OSC_SCORES: out = r.osc.scores; break;
    default: out = r.corrected; break;
  }
  return true;
}

}  // namespace

// Answers in stages: first items without a factor count, then validation and OSC items, and last
// those for k factors. The early stages ignore k, so an excessive k is refused only for the last.
// y counts from 0, while the messages count from 1.
bool RunMatrix(PcrRun& run, unsigned which, unsigned y, unsigned k, Eigen::MatrixXd& out, std::string& error) {
  if (run.Empty()) return Refuse(error, "Nothing has been calibrated.");
  if (y >= run.ys.size()) return Refuse(error, "The PCR run has no Y " + std::to_string(y + 1) + ".");
  PcrY& r = run.ys[y];
  if (r.Factors() == 0) return Refuse(error, "Y " + std::to_string(y + 1) + " has not been reloaded.");
  if (Whole(run, r, which, out)) return true;
  if (which >= PCR_MAT_VALIDATED_Y && which <= PCR_MAT_VALIDATED_MAHAL) return Validated(run, r, which, y, out, error);
  if (which >= PCR_MAT_OSC_WEIGHTS && which <= PCR_MAT_X_OSC) return Osc(r, which, out, error);
  const unsigned count = unsigned(r.Factors());
  // Zero asks for the chosen count: with best at 4, the fit is read from column 3. This must come
  // before the lookups, which all use k - 1 or the first k columns.
  if (k == 0) k = r.best;
  if (k > count) return Refuse(error, "The PCR run computed " + std::to_string(count) + " factors.");
  switch (which) {
    // The one request that changes the run: later requests with k = 0 then use this count.
    case PCR_MAT_FACTOR_SELECT: r.best = k; out = r.errors; return true;
    case PCR_MAT_Y_FIT: out = YFit(run, r, y, k); return true;
    case PCR_MAT_OUTLIER_DIAGNOSTICS: out = Diagnostics(run, r, y, k); return true;
    case PCR_MAT_OUTLIER_THRESHOLDS:
      out = OutlierThresholds(run.scaled.rows(), k, Reduce(run), run.settings.probability);
      return true;
    case PCR_MAT_X_RESIDUALS: out = run.XOf(r) - Reconstructed(run, r, k); return true;
    case PCR_MAT_X_RECONSTRUCTED: out = Reconstructed(run, r, k); return true;
    case PCR_MAT_REGRESSION: out = r.b.col(k - 1); return true;
    case PCR_MAT_CORRELATION: out = Correlations(run, y); return true;
    // Each X column is multiplied by its weight in factor k, so the entries of a row add up to
    // that sample's score on the factor.
    case PCR_MAT_CONTRIBUTION_SCORES: out = run.XOf(r) * r.v.col(k - 1).asDiagonal(); return true;
    default: return Refuse(error, "The PCR run has no such matrix.");
  }
}

}  // namespace pcr
