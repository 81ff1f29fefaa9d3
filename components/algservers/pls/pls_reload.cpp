#include "components/algservers/pls/pls_reload.h"

#include <algorithm>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/regression/regression_tables.h"
#include "components/algservers/xform/run_preprocessing.h"

namespace pls {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool Finite(const Eigen::MatrixXd& m) { return m.allFinite() && (m.array().abs() < 1e38).all(); }

bool Upper(const Eigen::MatrixXd& s) {
  for (Eigen::Index c = 0; c < s.cols(); ++c)
    for (Eigen::Index r = c + 1; r < s.rows(); ++r)
      if (s(r, c) != 0) return false;
  return (s.diagonal().array() != 0).all();
}

}  // namespace

bool ReloadScaling(const RunInput& input, const Settings& settings, const Eigen::RowVectorXd& xOffset,
                   const Eigen::RowVectorXd& xFactor, const Eigen::RowVectorXd& yOffset,
                   const Eigen::RowVectorXd& yFactor, PlsRun& run, std::string& error) {
  PreprocessedX x;
  if (!PreprocessRunX(input, SCALING_NONE, x, error)) return false;
  if (input.y.cols() < 1 || input.y.rows() != x.transformed.rows())
    return Refuse(error, "The reloaded data hold no included Y variable.");
  if (yOffset.size() != input.y.cols() || yFactor.size() != input.y.cols())
    return Refuse(error, "The stored Y means and norms do not cover the " + std::to_string(input.y.cols()) + " Ys.");
  if (!Finite(xOffset) || !Finite(xFactor) || !Finite(yOffset) || !Finite(yFactor) || (xFactor.array() == 0).any() ||
      (yFactor.array() == 0).any())
    return Refuse(error, "The stored means or norms hold missing or zero values.");
  if (!Finite(x.transformed) || !Finite(input.y)) return Refuse(error, "The X or Y block holds missing values.");
  PlsRun r;
  r.settings = settings;
  r.scaled = x.transformed;
  if (!ApplyColumnScaling(xOffset, xFactor, r.scaled, error)) return false;
  r.transformed = std::move(x.transformed);
  r.xOffset = xOffset;
  r.xFactor = xFactor;
  r.y = input.y;
  r.yOffset = yOffset;
  r.yFactor = yFactor;
  r.ys.resize(size_t(input.y.cols()));
  run = std::move(r);
  return true;
}

bool ReloadY(PlsRun& run, unsigned y, const StoredPlsY& in, std::string& error) {
  if (run.ys.empty()) return Refuse(error, "The scaling has not been reloaded.");
  if (y >= run.ys.size()) return Refuse(error, "The reloaded run has no Y " + std::to_string(y + 1) + ".");
  const Eigen::Index n = run.scaled.rows(), m = run.scaled.cols(), k = in.s.rows();
  if (k < 1 || k > 255 || in.s.cols() != k) return Refuse(error, "The stored S is not square.");
  if (in.u.rows() != n || in.u.cols() != k || in.v.rows() != m || in.v.cols() != k || in.uy.size() != k)
    return Refuse(error, "The stored U, V or UY do not fit the data and S.");
  if (in.errors.rows() != k || (in.errors.cols() != 5 && in.errors.cols() != 6))
    return Refuse(error, "The stored error table is not one row of 5 or 6 values per factor.");
  if (!Finite(in.u) || !Finite(in.s) || !Finite(in.v) || !Finite(in.uy) || !Upper(in.s))
    return Refuse(error, "The stored factors hold missing values or an S that is not upper bidiagonal.");
  if (in.count > k) return Refuse(error, "The chosen count is above the stored factors.");
  const bool osc = in.oscWeights.size() || in.oscLoadings.size();
  if (osc && run.settings.oscComponents == 0)
    return Refuse(error, "The reloaded PLS run takes no orthogonal signal correction.");
  if (!osc && run.settings.oscComponents > 0) return Refuse(error, "The stored OSC weights and loadings are missing.");
  if (osc && (in.oscWeights.rows() != m || in.oscLoadings.rows() != m || in.oscWeights.cols() < 1 ||
              in.oscLoadings.cols() != in.oscWeights.cols() || !Finite(in.oscWeights) || !Finite(in.oscLoadings)))
    return Refuse(error, "The stored OSC weights and loadings do not fit the data.");
  PlsY r;
  if (osc) {
    // The factors describe the X corrected as the run corrected it.
    r.osc.weights = in.oscWeights;
    r.osc.loadings = in.oscLoadings;
    r.osc.scores = run.scaled * r.osc.weights;
    r.corrected = ApplyDirectOsc(r.osc, run.scaled);
  }
  const Eigen::MatrixXd& x = run.XOf(r);
  r.f.u = in.u;
  r.f.s = in.s;
  r.f.v = in.v;
  r.f.uy = in.uy.col(0);
  r.b = Pls1RegressionVectors(r.f, k);
  r.fitted = ((x * r.b) * run.yFactor(y)).array() + run.yOffset(y);
  r.errors = in.errors;
  const double total = x.squaredNorm();
  const Eigen::VectorXd captured = (x.transpose() * r.f.u).colwise().squaredNorm().transpose();
  r.variance = VarianceTable(captured, total);
  r.rss.resize(k);
  double sum = 0;
  for (Eigen::Index a = 0; a < k; ++a) r.rss(a) = std::max(0.0, total - (sum += captured(a)));
  r.best = in.count ? in.count
                    : OptimalFactors(unsigned(n), unsigned(m), run.settings.scaling, run.settings.probability,
                                     r.errors, false, captured, total);
  run.ys[y] = std::move(r);
  return true;
}

bool ReloadValidation(PlsRun& run, unsigned y, const Eigen::MatrixXd& predicted, std::string& error) {
  if (y >= run.ys.size() || run.ys[y].b.cols() == 0)
    return Refuse(error, "Y " + std::to_string(y + 1) + " has not been reloaded.");
  PlsY& r = run.ys[y];
  if (predicted.rows() != run.scaled.rows() || predicted.cols() != r.b.cols())
    return Refuse(error, "The stored validated predictions are not one column per factor of every sample.");
  r.validated = predicted;
  return true;
}

}  // namespace pls
