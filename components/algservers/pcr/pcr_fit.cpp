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

Eigen::Index LargestFold(const std::vector<Fold>& folds) {
  size_t largest = 0;
  for (const Fold& f : folds) largest = std::max(largest, f.size());
  return Eigen::Index(largest);
}

bool HoldsMissing(const Eigen::MatrixXd& m) { return !m.allFinite() || (m.array().abs() >= 1e38).any(); }

// The leading count factors; fewer where the data have no further direction (a singular value
// at rounding level of the first), as a least-squares fit of the space reached.
bool Factors(const Eigen::MatrixXd& x, Eigen::Index count, Eigen::MatrixXd& u, Eigen::VectorXd& s,
             Eigen::MatrixXd& v, std::string& error) {
  LeadingFactors f;
  if (!FitLeadingFactors(x, count, f, error)) return false;
  const Eigen::VectorXd sv = f.lambda.array().max(0.0).sqrt();
  const double floor = sv.size() ? sv(0) * 1e-10 : 0.0;
  Eigen::Index k = 0;
  while (k < sv.size() && sv(k) > floor) ++k;
  if (k == 0) return Refuse(error, "The preprocessed X holds no variation.");
  s = sv.head(k);
  v = f.loadings.leftCols(k);
  u = f.scores.leftCols(k).array().rowwise() / s.transpose().array();
  return true;
}

// Regression vectors b_k for k = 1..count; counts past the factors reached repeat the last.
Eigen::MatrixXd Vectors(const Eigen::MatrixXd& v, const Eigen::VectorXd& s, const Eigen::VectorXd& uy,
                        Eigen::Index count) {
  Eigen::MatrixXd b(v.rows(), count);
  Eigen::VectorXd sum = Eigen::VectorXd::Zero(v.rows());
  for (Eigen::Index a = 0; a < count; ++a) {
    if (a < v.cols()) sum += v.col(a) * (uy(a) / s(a));
    b.col(a) = sum;
  }
  return b;
}

bool Validate(const PcrRun& run, const std::vector<Fold>& folds, unsigned count, const Eigen::MatrixXd& u,
              const Eigen::MatrixXd& v, std::vector<PcrY>& ys, std::string& error) {
  const SCALING sc = run.settings.scaling;
  // Without divisors a fold's preprocessing is its centring, which the kernel takes implicitly.
  if (sc == SCALING_NONE || sc == SCALING_MEAN_CENTER) {
    PcrFoldResults r = PcrKernelValidated(run.transformed, run.y, sc == SCALING_MEAN_CENTER, folds, count, u, v);
    for (size_t j = 0; j < ys.size(); ++j) {
      ys[j].validated = std::move(r.predicted[j]);
      ys[j].mahal = std::move(r.mahal[j]);
    }
    return true;
  }
  for (size_t j = 0; j < ys.size(); ++j)
    if (!ValidatedPredictions(run.transformed, run.y.col(Eigen::Index(j)), sc, folds, count, FitPcrVectors,
                              ys[j].validated, error))
      return false;
  return true;
}

}  // namespace

unsigned FactorCount(const Settings& s, Eigen::Index samples, Eigen::Index variables, Eigen::Index largestFold) {
  const ULONG limit = FactorLimit(s.scaling, ULONG(samples), ULONG(variables), ULONG(largestFold));
  return std::min<unsigned>(s.factors, unsigned(limit));
}

Eigen::MatrixXd FitPcrVectors(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count) {
  Eigen::MatrixXd u, v;
  Eigen::VectorXd s;
  std::string error;
  if (!Factors(x, std::min<Eigen::Index>(count, std::min(x.rows(), x.cols())), u, s, v, error))
    return Eigen::MatrixXd::Zero(x.cols(), count);
  return Vectors(v, s, u.transpose() * y, count);
}

void FillTables(const PcrRun& run, Eigen::Index j, bool validated, PcrY& r) {
  const Settings& st = run.settings;
  const Eigen::Index count = r.Factors();
  const Eigen::VectorXd sv = r.s.diagonal();
  r.b = Vectors(r.v, sv, r.uy, count);
  r.fitted = ((run.scaled * r.b) * run.yFactor(j)).array() + run.yOffset(j);
  if (!r.errors.size()) r.errors = ErrorsTable(run.y.col(j), r.fitted, r.validated);
  const double total = run.scaled.squaredNorm();
  const Eigen::VectorXd captured = sv.array().square();
  r.variance = VarianceTable(captured, total);
  r.rss.resize(count);
  double sum = 0;
  for (Eigen::Index a = 0; a < count; ++a) r.rss(a) = std::max(0.0, total - (sum += captured(a)));
  r.best = OptimalFactors(unsigned(run.scaled.rows()), unsigned(run.scaled.cols()), st.scaling, st.probability,
                          r.errors, validated, captured, total);
}

bool FitRun(Eigen::MatrixXd transformed, const Eigen::MatrixXd& y, const Eigen::VectorXd& classes,
            const Settings& settings, PcrRun& run, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (n < 2 || m < 1) return Refuse(error, "A PCR run needs at least two samples and one X variable.");
  if (y.rows() != n || y.cols() < 1) return Refuse(error, "A PCR run needs at least one included Y variable.");
  if (HoldsMissing(transformed) || HoldsMissing(y)) return Refuse(error, "The X or Y block holds missing values.");
  if (settings.factors < 1 || settings.factors > kPCRMaxFactors)
    return Refuse(error, "The maximum number of factors must lie between 1 and 255.");
  if (settings.oscComponents > 0) return Refuse(error, "Orthogonal signal correction is not available in this run.");
  if (!(settings.probability > 0 && settings.probability < 1))
    return Refuse(error, "The probability threshold must lie between 0 and 1.");
  PcrRun fit;
  fit.settings = settings;
  fit.scaled = transformed;
  fit.y = y;
  Eigen::MatrixXd ys = y;
  if (!FitColumnScaling(settings.scaling, fit.scaled, fit.xOffset, fit.xFactor, error) ||
      !FitColumnScaling(settings.scaling, ys, fit.yOffset, fit.yFactor, error))
    return false;
  fit.transformed = std::move(transformed);
  std::vector<Fold> folds;
  if (settings.validation != VALIDATING_NONE &&
      !ValidationFolds(settings.validation, n, settings.leaveOut, classes, folds, error))
    return false;
  const unsigned count = FactorCount(settings, n, m, LargestFold(folds));
  if (count == 0) return Refuse(error, "Too few samples or variables for one PCR factor.");
  // The folds start from a block wider than the count, which speeds the subspace iteration.
  const Eigen::Index block = std::min<Eigen::Index>(std::min(n, m) - 1, 2 * Eigen::Index(count) + 2);
  Eigen::MatrixXd u, v;
  Eigen::VectorXd s;
  if (!Factors(fit.scaled, std::max<Eigen::Index>(count, folds.empty() ? count : block), u, s, v, error)) return false;
  const Eigen::Index k = std::min<Eigen::Index>(count, s.size());
  fit.ys.resize(size_t(y.cols()));
  for (Eigen::Index j = 0; j < y.cols(); ++j) {
    PcrY& r = fit.ys[size_t(j)];
    r.u = u.leftCols(k);
    r.v = v.leftCols(k);
    r.s = s.head(k).asDiagonal();
    r.uy = r.u.transpose() * ys.col(j);
  }
  if (!folds.empty() && !Validate(fit, folds, unsigned(k), u, v, fit.ys, error)) return false;
  for (Eigen::Index j = 0; j < y.cols(); ++j) FillTables(fit, j, !folds.empty(), fit.ys[size_t(j)]);
  run = std::move(fit);
  return true;
}

}  // namespace pcr
