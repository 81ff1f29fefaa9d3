/*
 * Fits a PCA model to a transformed table, with optional cross-validation, Q quantities and
 * rotation. FitPca checks the input and fixes the factor count, then validates on the unscaled
 * rows before the table is scaled in place and decomposed. OptimalCount and RotateModel work from
 * the tables that the fit has filled, so they run last. The model is built in a local and moved
 * out at the end, so a failure leaves the caller's model as it was.
 */
#include "components/algservers/pca/pca_fit.h"

#include <algorithm>
#include <cmath>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/validation_folds.h"
#include "components/algservers/pca/pca_numerics.h"
#include "components/algservers/pca/varimax.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"

namespace pca {

namespace {

bool Refuse(std::string& error, const char* text) {
  error = text;
  return false;
}

// With classes of 12, 7 and 9 samples this gives 12: the smallest training set decides how many
// factors every fold can supply.
Eigen::Index LargestFold(const std::vector<Fold>& folds) {
  size_t largest = 0;
  for (const Fold& f : folds) largest = std::max(largest, f.size());
  return Eigen::Index(largest);
}

// Adds one fold's squared errors to press, which the caller must have sized to factors and zeroed.
bool FoldPress(const Eigen::MatrixXd& x, SCALING scaling, const Fold& fold, Eigen::Index factors,
               Eigen::VectorXd& press, std::string& error) {
  Eigen::MatrixXd training = TrainingRows(x, fold), left = FoldRows(x, fold);
  Eigen::RowVectorXd offset, factor;
  // Offsets and factors come from the training rows alone and are then applied to the left-out
  // rows; fitting them on all rows would let the left-out samples influence their own prediction.
  if (!FitColumnScaling(scaling, training, offset, factor, error)) return false;
  if (!ApplyColumnScaling(offset, factor, left, error)) return false;
  LeadingFactors fit;
  if (!FitLeadingFactors(training, factors, fit, error)) return false;
  Eigen::MatrixXd e = left;
  const Eigen::MatrixXd t = left * fit.loadings;
  // Factors are peeled off one at a time, so a single projection serves all counts: after the pass
  // with a = 2, e is the error left by three factors, and its sum of squares goes to press(2).
  for (Eigen::Index a = 0; a < factors; ++a) {
    e.noalias() -= t.col(a) * fit.loadings.col(a).transpose();
    press(a) += e.squaredNorm();
  }
  return true;
}

void Fill(Vector& out, const Eigen::VectorXd& v) {
  // Vector counts from 1 and holds single precision, hence the shift and the narrowing.
  for (Eigen::Index i = 0; i < v.size(); ++i) out.Set(static_cast<ULONG>(i + 1), static_cast<float>(v(i)));
}

}  // namespace

bool HoldsMissing(const Eigen::MatrixXd& x) {
  // The store's missing value is 1e38 in single precision, a little below 1e38 in double.
  return !(x.array().isFinite() && x.array().abs() < double(kServerMissing)).all();
}

Eigen::Index RunFactorCount(const Settings& settings, Eigen::Index n, Eigen::Index m, Eigen::Index leftOut) {
  const Eigen::Index limit = FactorLimit(settings.scaling, ULONG(n), ULONG(m), ULONG(leftOut));
  // Asking for 10 factors where the limit is 7 gives 7; FitPca refuses a result below 1.
  return std::min<Eigen::Index>(settings.factors, limit);
}

bool ValidationPress(const Eigen::MatrixXd& transformed, const Settings& settings, const Eigen::VectorXd& classes,
                     Eigen::Index factors, Eigen::VectorXd& press, std::string& error) {
  std::vector<Fold> folds;
  if (!ValidationFolds(settings.validation, transformed.rows(), settings.leaveOut, classes, folds, error))
    return false;
  // Sums are gathered in a local, so press is not touched if a later fold fails.
  Eigen::VectorXd sums = Eigen::VectorXd::Zero(factors);
  for (const Fold& fold : folds)
    if (!FoldPress(transformed, settings.scaling, fold, factors, sums, error)) return false;
  press = sums;
  return true;
}

Eigen::Index OptimalCount(const PcaModel& model, double total) {
  const unsigned n = unsigned(model.preprocessed.rows()), m = unsigned(model.preprocessed.cols());
  unsigned best = 0;
  // Two error columns mean that column 0 is PRESS. With a single column it is the residual sum,
  // which the PRESS test must not be given, so the eigenvalues decide instead.
  if (model.settings.validation != VALIDATING_NONE && model.error.cols() == 2) {
    Vector press(static_cast<ULONG>(model.factors), 0);
    Fill(press, model.error.col(0));
    best = OptFact(n, m, model.settings.scaling, press, model.settings.probability);
  } else {
    Vector ev(static_cast<ULONG>(model.factors), 0);
    Fill(ev, model.eigenvalues.col(0));
    best = MalTest(n, m, model.settings.scaling, total, ev, false);
  }
  // A test that finds no factor still yields 1, and the result never exceeds the factors computed.
  // The clamp needs model.factors to be at least 1.
  return std::clamp<Eigen::Index>(best, 1, model.factors);
}

// Does nothing when no rotation was asked for or a needed table is empty; the rotated tables then
// keep what they held. total is the sum of squares of the preprocessed X, the same as for the
// unrotated table, so both variance tables share one base.
void RotateModel(PcaModel& model, double total) {
  if (model.settings.rotation == ROTATING_NONE || !model.scores.size() || !model.loadings.size() ||
      !model.eigenvalues.size())
    return;
  const Rotated r = RotateFactors(model.scores, model.loadings, model.eigenvalues.col(0), model.settings.rotation,
                                  Eigen::Index(model.settings.rotated));
  model.rotatedScores = r.scores;
  model.rotatedLoadings = r.loadings;
  model.rotatedEigenvalues = VarianceTable(r.lambda, total);
}

bool FitPca(Eigen::MatrixXd transformed, const Settings& settings, const Eigen::VectorXd& classes,
            PcaModel& out, std::string& error) {
  // The sizes are read now because transformed is moved from further down.
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (m == 0) return Refuse(error, "No X variable is included.");
  if (n < 2) return Refuse(error, "A PCA run needs at least two samples.");
  if (HoldsMissing(transformed)) return Refuse(error, "The X block holds a missing value.");
  if (settings.factors == 0) return Refuse(error, "No factor was asked for.");
  Eigen::Index leftOut = 0;
  if (settings.validation != VALIDATING_NONE) {
    std::vector<Fold> folds;
    if (!ValidationFolds(settings.validation, n, settings.leaveOut, classes, folds, error)) return false;
    // The factor limit must hold for the smallest training set. Classes differ in size, so their
    // largest is measured; the other validations use the leave-out setting.
    leftOut = settings.validation == VALIDATING_CLASS ? LargestFold(folds) : Eigen::Index(settings.leaveOut);
  }
  PcaModel model;
  model.settings = settings;
  model.factors = RunFactorCount(settings, n, m, leftOut);
  if (model.factors < 1) return Refuse(error, "The data leave no factor to compute.");
  Eigen::VectorXd press;
  // Must run before the move below: each fold does its own scaling and needs the unscaled rows.
  if (settings.validation != VALIDATING_NONE &&
      !ValidationPress(transformed, settings, classes, model.factors, press, error))
    return false;
  // Scaled in place: a table of millions of values is not copied.
  model.preprocessed = std::move(transformed);
  if (!FitColumnScaling(settings.scaling, model.preprocessed, model.offset, model.factor, error)) return false;
  LeadingFactors fit;
  if (!FitLeadingFactors(model.preprocessed, model.factors, fit, error)) return false;
  model.scores = std::move(fit.scores);
  model.loadings = std::move(fit.loadings);
  // Taken after scaling, so the total refers to the same table the factors were computed from.
  const double total = model.preprocessed.squaredNorm();
  model.eigenvalues = VarianceTable(fit.lambda, total);
  const Eigen::VectorXd rss = ResidualSums(fit.lambda, total);
  if (settings.validation != VALIDATING_NONE) {
    model.error.resize(model.factors, 2);
    // PRESS goes first because readers of column 0 then get the validated error when there is one
    // and the residual sum otherwise.
    model.error << press, rss;
  } else {
    model.error = rss;
  }
  if (settings.qThreshold)
    model.theta = fit.spectrum.size() ? ThetaFromSpectrum(fit.spectrum, model.factors, n)
                                      : ThetaFromTraces(model.preprocessed, fit.lambda, model.factors);
  // Needs the error and eigenvalue tables filled above.
  model.optimal = OptimalCount(model, total);
  RotateModel(model, total);
  out = std::move(model);
  return true;
}

}  // namespace pca
