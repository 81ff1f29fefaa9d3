/*
 * Rebuilds a PLS run from stored factors and the original data without fitting again.
 * ReloadScaling has to come first, since it restores the scaled blocks; ReloadY then derives the
 * regression vectors, fit and variance of one Y, and ReloadValidation adds that Y's stored
 * validated predictions.
 */
#include "components/algservers/pls/pls_reload.h"

#include <algorithm>

#include "components/algservers/regression/regression_tables.h"

namespace pls {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Requires zeros below the diagonal and none on it; such a triangular matrix is invertible.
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
  ReloadedBlocks b{{}, {}, xOffset, xFactor, {}, yOffset, yFactor};
  if (!RebuildBlocks(input, b, error)) return false;
  TakeBlocks(std::move(b), settings, run);
  return true;
}

bool ReloadY(PlsRun& run, unsigned y, const StoredPlsY& in, std::string& error) {
  const Eigen::Index n = run.scaled.rows(), m = run.scaled.cols(), k = in.s.rows();
  if (!CheckStoredFactorsY(in, y, run.ys.size(), n, m, run.settings.oscComponents, "PLS", error)) return false;
  if (!Upper(in.s)) return Refuse(error, "The stored S is not upper bidiagonal.");
  // The result is assembled in a local and moved into the run at the end, so a refused Y leaves
  // the run's entry unchanged.
  PlsY r;
  ApplyStoredOsc(in, run.scaled, r.osc, r.corrected);
  // Taken only after the stored correction has been applied to r.
  const Eigen::MatrixXd& x = run.XOf(r);
  r.f.u = in.u;
  r.f.s = in.s;
  r.f.v = in.v;
  r.f.uy = in.uy.col(0);
  r.b = Pls1RegressionVectors(r.f, k);
  // The regression works on scaled data; the factor and offset bring the fit back to the units of
  // y.
  r.fitted = ((x * r.b) * run.yFactor(y)).array() + run.yOffset(y);
  r.errors = in.errors;
  const double total = x.squaredNorm();
  // Entry a is the squared length of X'u for factor a, the part of X's sum of squares it explains.
  const Eigen::VectorXd captured = (x.transpose() * r.f.u).colwise().squaredNorm().transpose();
  r.variance = VarianceTable(captured, total);
  r.rss.resize(k);
  double sum = 0;
  // Subtracts a running sum: a total of 10 with 6 and 3 captured leaves 4, then 1. Rounding could
  // push the last ones just below zero, hence the clamp.
  for (Eigen::Index a = 0; a < k; ++a) r.rss(a) = std::max(0.0, total - (sum += captured(a)));
  // A stored count is kept; 0 means none was stored, and the choice is made again from the errors.
  r.best = in.count ? in.count
                    : OptimalFactors(unsigned(n), unsigned(m), run.settings.scaling, run.settings.probability,
                                     r.errors, false, captured, total);
  run.ys[y] = std::move(r);
  return true;
}

bool ReloadValidation(PlsRun& run, unsigned y, const Eigen::MatrixXd& predicted, std::string& error) {
  // A Y without regression columns has not been through ReloadY, so there is no factor count to
  // check the predictions against.
  if (y >= run.ys.size() || run.ys[y].b.cols() == 0)
    return Refuse(error, "Y " + std::to_string(y + 1) + " has not been reloaded.");
  PlsY& r = run.ys[y];
  if (predicted.rows() != run.scaled.rows() || predicted.cols() != r.b.cols())
    return Refuse(error, "The stored validated predictions are not one column per factor of every sample.");
  r.validated = predicted;
  return true;
}

}  // namespace pls
