/*
 * Fits or restores a CLS run and derives result matrices from it. FitRun and ReloadRun fill a
 * local ClsRun and move it out only on success; ReloadValidation can then add stored validation to
 * a reloaded run. RunResult checks the request and picks the matrix for it. Estimates of the
 * calibration rows are resolved anew from the augmented spectra whenever they are wanted, while
 * validated estimates are read from the fit.
 */
#include "components/algservers/cls/cls_run.h"

#include <utility>

#include "interfaces/algservers/cls.h"
#include "velmar/numerics/distributions.h"

namespace cls {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The rows of the five per-baseline errors: ESS, then per Y the calibration or validated RMS.
Eigen::MatrixXd ModelResidualTable(const ClsFit& fit) {
  // For 3 Ys the table is 5 by 4. ReloadRun expects this same shape back and takes the ESS from
  // its first column.
  const Eigen::Index p = fit.Pures();
  Eigen::MatrixXd out(kBaselines, 1 + p);
  for (int d = 0; d < kBaselines; ++d) {
    out(d, 0) = fit.ess(d);
    // One arm is a stored matrix and the other belongs to a temporary, so the conditional yields a
    // new matrix; the reference keeps it alive for the loop body.
    const Eigen::MatrixXd& estimate = fit.validated ? fit.cVal[size_t(d)] : Resolve(fit.aug[size_t(d)], fit.x).c;
    out.row(d).tail(p) = Errors(fit.c, estimate).rms.transpose();
  }
  return out;
}

// One row per Y with RMS, PRESS and r. A validated run puts the three validated columns before the
// calibration ones, so column 0 is the validated RMS there and the calibration RMS otherwise.
Eigen::MatrixXd ErrorTable(const ClsFit& fit, int d) {
  const ErrorFigures cal = Errors(fit.c, Resolve(fit.aug[size_t(d)], fit.x).c);
  const Eigen::Index p = fit.Pures();
  Eigen::MatrixXd out(p, fit.validated ? 6 : 3);
  Eigen::Index col = 0;
  if (fit.validated) {
    const ErrorFigures val = Errors(fit.c, fit.cVal[size_t(d)]);
    out.col(col++) = val.rms;
    out.col(col++) = val.press;
    out.col(col++) = val.r;
  }
  out.col(col++) = cal.rms;
  out.col(col++) = cal.press;
  out.col(col) = cal.r;
  return out;
}

// The columns are measured, then with validation the validated estimate and its residual, then the
// calibration estimate, its residual and the sample's summed squared X residual. The calibration
// estimate thus sits in column 1 without validation and in column 3 with it.
Eigen::MatrixXd YFit(const ClsFit& fit, int d, Eigen::Index a) {
  const Eigen::VectorXd measured = fit.c.col(a);
  const Eigen::VectorXd predicted = Resolve(fit.aug[size_t(d)], fit.x).c.col(a);
  Eigen::MatrixXd out(fit.Samples(), fit.validated ? 6 : 4);
  Eigen::Index col = 0;
  out.col(col++) = measured;
  if (fit.validated) {
    out.col(col++) = fit.cVal[size_t(d)].col(a);
    out.col(col++) = measured - fit.cVal[size_t(d)].col(a);
  }
  out.col(col++) = predicted;
  out.col(col++) = measured - predicted;
  out.col(col) = fit.ModelResidual(d).rowwise().squaredNorm();
  return out;
}

// The pure spectrum of Y a with the baseline removed, and its bounds at t times the standard
// error of each element.
Eigen::MatrixXd BoundedPure(const ClsFit& fit, int d, Eigen::Index a) {
  const Eigen::Index n = fit.Samples(), p = fit.Pures();
  const Eigen::MatrixXd& b = fit.basis[size_t(d)];
  Eigen::RowVectorXd pure = fit.k.row(a);
  // Subtracts the projection on the baseline basis, which is right only for orthonormal columns. A
  // basis without columns leaves the spectrum as it is.
  if (b.cols()) pure -= (pure * b) * b.transpose();
  // Element (a, a) of this inverse scales the residual variance to that of Y a's spectrum. The
  // inverse exists only while the Y columns are linearly independent.
  const Eigen::MatrixXd g = (fit.c.transpose() * fit.c).inverse();
  // 12 samples and 3 Ys leave 9 degrees of freedom. When none are left, variance and t are both 0,
  // so the bounds fall on the spectrum itself and nothing is divided by zero.
  const double dof = double(n - p);
  const Eigen::RowVectorXd variance =
      dof > 0 ? Eigen::RowVectorXd(fit.ModelResidual(d).colwise().squaredNorm() / dof) : Eigen::RowVectorXd::Zero(pure.size());
  const double t = dof > 0 ? Ttabl(unsigned(dof), fit.prob) : 0.0;
  const Eigen::RowVectorXd half = t * (variance * g(a, a)).cwiseSqrt();
  Eigen::MatrixXd out(pure.size(), 3);
  // Spectrum, upper bound, lower bound, one row per variable.
  out.col(0) = pure.transpose();
  out.col(1) = (pure + half).transpose();
  out.col(2) = (pure - half).transpose();
  return out;
}

}  // namespace

bool FitRun(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob,
            const RunValidation& validation, ClsRun& run, std::string& error) {
  ClsRun fitted;
  if (!FitCalibration(std::move(x), std::move(c), positions, prob, fitted.fit, error)) return false;
  if (validation.kind != VALIDATING_NONE &&
      !Validate(fitted.fit, validation.kind, validation.leaveOut, validation.classes, error))
    return false;
  // Chosen after validation, so that the fit already holds the validated estimates when the
  // baselines are compared.
  fitted.best = BestBaseline(fitted.fit);
  run = std::move(fitted);
  return true;
}

// FitAround builds the fit on the stored pure spectra. The stored ESS is then laid over it and the
// chosen baseline is taken as given, without a new search.
bool ReloadRun(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob,
               Eigen::MatrixXd pures, const Eigen::MatrixXd& modelResidual, unsigned baseline, ClsRun& run,
               std::string& error) {
  // Taken before c is moved from below.
  const Eigen::Index p = c.cols();
  if (baseline < 1 || baseline > kBaselines) return Fail(error, "The chosen baseline must lie in 1..5.");
  if (modelResidual.rows() != kBaselines || modelResidual.cols() != 1 + p || !modelResidual.allFinite())
    return Fail(error, "The stored model residual is not 5 rows of 1 + " + std::to_string(p) + " finite values.");
  ClsRun reloaded;
  if (!FitAround(std::move(x), std::move(c), std::move(pures), positions, prob, reloaded.fit, error)) return false;
  reloaded.fit.ess = modelResidual.col(0);
  reloaded.best = baseline;
  run = std::move(reloaded);
  return true;
}

bool ReloadValidation(ClsRun& run, unsigned p, unsigned m, unsigned n,
                      const std::array<Eigen::MatrixXd, kBaselines>& predictions,
                      const std::array<Eigen::MatrixXd, kBaselines>& residuals, std::string& error) {
  if (run.Empty()) return Fail(error, "No CLS run has been reloaded.");
  const ClsFit& fit = run.fit;
  if (p != fit.Pures() || m != fit.Variables() || n != fit.Samples())
    return Fail(error, "The stored validation does not have the run's Ys, variables and samples.");
  // All ten arrays are checked before the first is stored, so a misfit in the last one cannot
  // leave a half-filled validation.
  for (int d = 0; d < kBaselines; ++d) {
    const Eigen::MatrixXd &c = predictions[size_t(d)], &e = residuals[size_t(d)];
    if (c.rows() != n || c.cols() != p || e.rows() != n || e.cols() != m)
      return Fail(error, "A stored validation array does not fit the run.");
  }
  run.fit.cVal = predictions;
  run.fit.xResVal = residuals;
  // From here on ModelResidualTable gives validated RMS values, and ErrorTable and YFit gain their
  // validated columns. The chosen baseline stays as reloaded.
  run.fit.validated = true;
  return true;
}

bool RunResult(const ClsRun& run, unsigned which, unsigned argument, unsigned baseline, Eigen::MatrixXd& out,
               std::string& error) {
  if (run.Empty()) return Fail(error, "Nothing has been fitted.");
  if (baseline > kBaselines) return Fail(error, "The baseline must lie in 0..5.");
  const ClsFit& fit = run.fit;
  // Turns the 1-based baseline into an index: with best 3, a request for 0 gives 2 and a request
  // for 5 gives 4.
  const int d = int(baseline ? baseline : run.best) - 1;
  const bool perY = which == CLS_RES_Y_FIT || which == CLS_RES_BOUNDED_PURE || which == CLS_RES_REGRESSION;
  if (perY && (argument < 1 || argument > fit.Pures()))
    return Fail(error, "The Y " + std::to_string(argument) + " is not one of the run's.");
  // Argument 0 gives -1 here, which does no harm because only the per-Y results, already
  // range-checked, use it.
  const Eigen::Index a = Eigen::Index(argument) - 1;
  // These two results exist only after validation; the tables that merely include validated
  // columns adapt themselves instead.
  if ((which == CLS_RES_VAL_PREDICTIONS || which == CLS_RES_VAL_X_RESIDUALS) && !fit.validated)
    return Fail(error, "The run was not validated.");
  switch (which) {
    case CLS_RES_PURES: out = fit.k; return true;
    case CLS_RES_ERRORS: out = ErrorTable(fit, d); return true;
    case CLS_RES_X_RESIDUALS: out = fit.ModelResidual(d); return true;
    case CLS_RES_MODEL_RESIDUAL: out = ModelResidualTable(fit); return true;
    case CLS_RES_VAL_PREDICTIONS: out = fit.cVal[size_t(d)]; return true;
    case CLS_RES_VAL_X_RESIDUALS: out = fit.xResVal[size_t(d)]; return true;
    case CLS_RES_Y_FIT: out = YFit(fit, d, a); return true;
    case CLS_RES_BOUNDED_PURE: out = BoundedPure(fit, d, a); return true;
    case CLS_RES_OUTLIERS:
      out = Diagnostics(Resolve(fit.aug[size_t(d)], fit.x).c, fit.ModelResidual(d), fit.yMeans, fit.yCovariance,
                        fit.ess(d), fit.Samples());
      return true;
    case CLS_RES_THRESHOLDS:
      out = Thresholds(fit.Samples(), fit.Variables(), fit.Pures(), fit.ess(d), fit.prob);
      return true;
    case CLS_RES_REGRESSION: out = fit.aug[size_t(d)].Regression().col(a); return true;
    case CLS_RES_TRANSFORMED_X: out = fit.x; return true;
    default: return Fail(error, "The CLS run has no result " + std::to_string(which) + ".");
  }
}

}  // namespace cls
