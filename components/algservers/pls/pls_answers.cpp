// The result matrices of a PLS run, per Y.
#include <cmath>

#include "components/algservers/pls/pls_run.h"
#include "components/algservers/regression/regression_diagnostics.h"
#include "interfaces/algservers/pls.h"
#include "velmar/numerics/factor_tests.h"

namespace pls {

namespace {

constexpr double kMissing = 1e38;

// Stores the message and returns false, so that a caller can refuse in a single return statement.
bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Tells the outlier diagnostics whether the scaling removed the column means.
bool Centres(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO; }

// The factors of the bidiagonalisation that take part at k (fewer where it stopped early).
Eigen::Index Reached(const PlsY& r, unsigned k) { return std::min<Eigen::Index>(k, r.f.u.cols()); }

// Projects X onto the span of the first k columns of u, which relies on those columns being
// orthonormal. Multiplying u' by X first keeps the intermediate at k rows instead of forming a
// samples by samples matrix.
Eigen::MatrixXd Reconstructed(const PlsRun& run, const PlsY& r, unsigned k) {
  const Eigen::MatrixXd u = r.f.u.leftCols(Reached(r, k));
  return u * (u.transpose() * run.XOf(r));
}

// Measured, [validated prediction and residual,] fitted prediction and residual: the columns
// the Y-fit plot names.
Eigen::MatrixXd YFit(const PlsRun& run, const PlsY& r, unsigned y, unsigned k) {
  // An unvalidated run gives three columns and a validated one five, so the fitted pair moves from
  // columns 1 and 2 to columns 3 and 4.
  const bool validated = r.validated.size() > 0;
  // k counts from 1 here and in the other helpers, so it must not be 0; RunMatrix replaces a 0
  // before calling.
  const Eigen::VectorXd measured = run.y.col(y), fitted = r.fitted.col(k - 1);
  Eigen::MatrixXd out(run.y.rows(), validated ? 5 : 3);
  out.col(0) = measured;
  Eigen::Index c = 1;
  if (validated) {
    out.col(c++) = r.validated.col(k - 1);
    out.col(c++) = measured - r.validated.col(k - 1);
  }
  out.col(c++) = fitted;
  out.col(c) = measured - fitted;
  return out;
}

// The diagnostics and their thresholds both take this value, so that they stay comparable.
int Reduce(const PlsRun& run) {
  return int(CompsReduce(run.settings.scaling, unsigned(run.scaled.rows()), unsigned(run.scaled.cols())));
}

// Hands over two residuals at k factors: e is the error of the fitted y, and q is each sample's
// sum of squares in X that the factors leave unexplained.
Eigen::MatrixXd Diagnostics(const PlsRun& run, const PlsY& r, unsigned y, unsigned k) {
  const Eigen::VectorXd e = run.y.col(y) - r.fitted.col(k - 1);
  const Eigen::VectorXd q = (run.XOf(r) - Reconstructed(run, r, k)).rowwise().squaredNorm();
  return OutlierDiagnostics(r.f.u.leftCols(Reached(r, k)), e, q, Centres(run.settings.scaling), Reduce(run));
}

Eigen::VectorXd Correlations(const PlsRun& run, unsigned y) {
  // The columns are centred again because the run's scaling need not have centred them, and a
  // correlation needs it.
  const Eigen::MatrixXd xc = run.scaled.rowwise() - run.scaled.colwise().mean();
  const Eigen::VectorXd yc = run.y.col(y).array() - run.y.col(y).mean();
  Eigen::VectorXd out(run.scaled.cols());
  for (Eigen::Index j = 0; j < out.size(); ++j) {
    const double d = xc.col(j).norm() * yc.norm();
    // A constant column or a constant y has zero norm; it is given correlation 0 instead of a
    // division by zero.
    out(j) = d > 0 ? xc.col(j).dot(yc) / d : 0.0;
  }
  return out;
}

// The items that need no count.
bool Whole(const PlsRun& run, const PlsY& r, unsigned which, Eigen::MatrixXd& out) {
  switch (which) {
    case PLS_MAT_EIGENVALUES: out = r.variance; return true;
    case PLS_MAT_ERRORS: out = r.errors; return true;
    case PLS_MAT_RES_SUM_SQUARES: out = r.rss; return true;
    case PLS_MAT_SCORES: out = r.f.u * r.f.s; return true;
    case PLS_MAT_V: out = r.f.v; return true;
    case PLS_MAT_S: out = r.f.s; return true;
    case PLS_MAT_U: out = r.f.u; return true;
    case PLS_MAT_UY: out = r.f.uy; return true;
    case PLS_MAT_NIPALS_SCORES: out = Pls1NipalsScores(r.f); return true;
    case PLS_MAT_NIPALS_LOADINGS: out = Pls1NipalsLoadings(r.f, run.XOf(r)); return true;
    case PLS_MAT_TRANSFORMED_X: out = run.transformed; return true;
    case PLS_MAT_PREPROCESSED_X: out = run.scaled; return true;
    default: return false;
  }
}

// Expects an item from the validated range that RunMatrix checks, since whatever is neither of the
// first two is answered as the distances.
bool Validated(const PlsRun& run, const PlsY& r, unsigned which, unsigned y, Eigen::MatrixXd& out,
               std::string& error) {
  if (!r.validated.size()) return Refuse(error, "The PLS run was not validated.");
  if (which == PLS_MAT_VALIDATED_Y)
    out = r.validated;
  else if (which == PLS_MAT_VALIDATED_ESS)
    out = (r.validated.colwise() - run.y.col(y)).array().square();
  else if (r.mahal.size())
    out = r.mahal;
  else
    // A reloaded run gets its validated predictions back but not the distances, which the
    // result keeps as an item of its own.
    return Refuse(error, "The validated distances of this PLS run were not kept.");
  return true;
}

bool Osc(const PlsY& r, unsigned which, Eigen::MatrixXd& out, std::string& error) {
  // Weights without columns mark a run made without the correction.
  if (!r.osc.weights.cols()) return Refuse(error, "The PLS run has no orthogonal signal correction.");
  switch (which) {
    case PLS_MAT_OSC_WEIGHTS: out = r.osc.weights; break;
    case PLS_MAT_OSC_LOADINGS: out = r.osc.loadings; break;
    case PLS_MAT_OSC_SCORES: out = r.osc.scores; break;
    // Within the range RunMatrix lets through, what remains is PLS_MAT_X_OSC, the corrected X.
    default: out = r.corrected; break;
  }
  return true;
}

}  // namespace

// Answers one item for Y number y, counted from 0 though messages count from 1. The groups that
// need no factor count are tried first, so a k out of range does not matter to them. The run is
// not const because selecting a factor count changes it.
bool RunMatrix(PlsRun& run, unsigned which, unsigned y, unsigned k, Eigen::MatrixXd& out, std::string& error) {
  if (run.Empty()) return Refuse(error, "Nothing has been calibrated.");
  if (y >= run.ys.size()) return Refuse(error, "The PLS run has no Y " + std::to_string(y + 1) + ".");
  PlsY& r = run.ys[y];
  if (Whole(run, r, which, out)) return true;
  // These range tests depend on the item constants staying consecutive; a new item numbered inside
  // a range would be sent to that group.
  if (which >= PLS_MAT_VALIDATED_Y && which <= PLS_MAT_VALIDATED_MAHAL) return Validated(run, r, which, y, out, error);
  if (which >= PLS_MAT_OSC_WEIGHTS && which <= PLS_MAT_X_OSC) return Osc(r, which, out, error);
  const unsigned count = unsigned(r.b.cols());
  // 0 asks for the chosen count. It is replaced before the check, so the chosen count has to pass
  // the same bound.
  if (k == 0) k = r.best;
  if (k > count) return Refuse(error, "The PLS run computed " + std::to_string(count) + " factors.");
  switch (which) {
    // The choice persists: after selecting 4, a later request with k = 0 is answered for 4
    // factors.
    case PLS_MAT_FACTOR_SELECT: r.best = k; out = r.errors; return true;
    case PLS_MAT_Y_FIT: out = YFit(run, r, y, k); return true;
    case PLS_MAT_OUTLIER_DIAGNOSTICS: out = Diagnostics(run, r, y, k); return true;
    case PLS_MAT_OUTLIER_THRESHOLDS:
      out = OutlierThresholds(run.scaled.rows(), k, Reduce(run), run.settings.probability);
      return true;
    case PLS_MAT_X_RESIDUALS: out = run.XOf(r) - Reconstructed(run, r, k); return true;
    case PLS_MAT_X_RECONSTRUCTED: out = Reconstructed(run, r, k); return true;
    case PLS_MAT_REGRESSION: out = r.b.col(k - 1); return true;
    case PLS_MAT_CORRELATION: out = Correlations(run, y); return true;
    case PLS_MAT_CONTRIBUTION_SCORES:
      // The bidiagonalisation may have stopped early, leaving v with fewer columns than b. Sums
      // over factors can use those reached, but a single factor must exist.
      if (k > r.f.v.cols()) return Refuse(error, "The PLS run has no such factor.");
      // Column j of X is multiplied by entry j of the factor's vector, so each row adds up to that
      // sample's product with the vector.
      out = run.XOf(r) * r.f.v.col(k - 1).asDiagonal();
      return true;
    default: return Refuse(error, "The PLS run has no such matrix.");
  }
}

}  // namespace pls
