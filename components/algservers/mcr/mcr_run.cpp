/*
 * Fills an McrRun and answers matrix requests from it. A run comes either from resolving
 * preprocessed data or from the stored arrays of an earlier run. Both ways build a local McrRun
 * and move it into the caller's only after the last check, so a refusal leaves the earlier run
 * whole. The decomposition matrices are copied out as they stand, while profiles, amounts and
 * residuals are worked out per request from the normalized loadings, the bounds and the kept x.
 */
#include "components/algservers/mcr/mcr_run.h"

#include <utility>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/server_arrays.h"
#include "interfaces/algservers/mcr.h"

namespace mcr {

namespace {

// Sizes are given as columns, then rows, the reverse of Eigen's order: Take(array, s, m, ...)
// yields an m x s matrix. name goes into the refusal text, so the caller learns which array was at
// fault.
bool Take(SAFEARRAY* array, Eigen::Index cols, Eigen::Index rows, const char* name, Eigen::MatrixXd& out,
          std::string& error) {
  if (!array) {
    error = std::string("The reload has no ") + name + ".";
    return false;
  }
  std::string why;
  if (FAILED(SafeArrayToMatrix(array, ULONG(cols), ULONG(rows), out, why))) {
    error = std::string("The reload's ") + name + " do not fit the data: " + why;
    return false;
  }
  return true;
}

// Turns a requested count into a position q: with optimal 11, count 0 gives 11, count 5 gives 5
// and count 22 is refused. The text quotes the count as asked, not q.
bool Position(const McrRun& run, unsigned count, unsigned& q, std::string& error) {
  q = count == 0 ? run.optimal : count;
  if (q < 1 || q > kMCRPositions) {
    error = "The solution position " + std::to_string(count) + " is not one of 1 to 21.";
    return false;
  }
  return true;
}

// Gives one source's two extremes side by side, inner (fraction 0) in column 0 and outer (fraction
// 1) in column 1. Amounts are computed with both sources' profiles at the same end, and the
// source's column is picked from that result.
bool BoundMatrix(const McrRun& run, unsigned which, unsigned source, Eigen::MatrixXd& out, std::string& error) {
  if (source < 1 || source > kMCRSources) {
    error = "The source " + std::to_string(source) + " is not 1 or 2.";
    return false;
  }
  const Resolution& r = run.resolution;
  const Eigen::MatrixXd inner = ProfilesAt(r.nLoadings, r.bounds, 0.0);
  const Eigen::MatrixXd outer = ProfilesAt(r.nLoadings, r.bounds, 1.0);
  // Sources count from 1 and columns from 0. The range check above must come first, since source 0
  // would wrap around in the unsigned subtraction.
  const Eigen::Index k = source - 1;
  if (which == MCR_MAT_BOUND_PROFILES) {
    out.resize(inner.rows(), 2);
    out << inner.col(k), outer.col(k);
  } else {
    out.resize(run.x.rows(), 2);
    out << AmountsOn(run.x, inner).col(k), AmountsOn(run.x, outer).col(k);
  }
  return true;
}

}  // namespace

bool CheckSources(unsigned sources, std::string& error) {
  if (sources == kMCRSources) return true;
  error = "MCR resolves two sources; " + std::to_string(sources) + " were asked";
  return false;
}

bool FitRun(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, McrRun& run, std::string& error) {
  McrRun fit;
  // Resolve needs the data, so x may be moved into fit only after it.
  if (!Resolve(x, fit.resolution, error)) return false;
  fit.x = std::move(x);
  fit.offset = std::move(offset);
  fit.factor = std::move(factor);
  fit.optimal = kMCROptimalPosition;
  run = std::move(fit);
  return true;
}

bool ReloadFromArrays(const Eigen::MatrixXd& transformed, const ReloadArrays& arrays, unsigned position, McrRun& run,
                      std::string& error) {
  // Position 0 has to be refused here, because optimal 0 is what marks a run as empty.
  if (position < 1 || position > kMCRPositions) {
    error = "The chosen solution position " + std::to_string(position) + " is not one of 1 to 21.";
    return false;
  }
  const Eigen::Index n = transformed.rows(), m = transformed.cols(), s = kMCRSources;
  McrRun fit;
  Eigen::MatrixXd offset, factor;
  Resolution& r = fit.resolution;
  // The || chain stops at the first array that fails, and error then describes that one. Offsets
  // and factors arrive as one column of m rows.
  if (!Take(arrays.offset, 1, m, "offsets", offset, error) || !Take(arrays.factor, 1, m, "factors", factor, error) ||
      !Take(arrays.eigenvalues, 3, s, "eigenvalues", r.eigenvalues, error) ||
      !Take(arrays.loadings, s, m, "loadings", r.loadings, error) ||
      !Take(arrays.scores, s, n, "scores", r.scores, error) ||
      !Take(arrays.nLoadings, s, m, "normalized loadings", r.nLoadings, error) ||
      !Take(arrays.nScores, s, n, "normalized scores", r.nScores, error) ||
      !Take(arrays.bounds, 2, 4, "bounds", r.bounds, error))
    return false;
  if (!r.bounds.allFinite() || !r.nLoadings.allFinite() || !(r.nLoadings.col(0).sum() > 0)) {
    error = "The reload's normalized loadings or bounds are not usable.";
    return false;
  }
  // The scaling works on this copy, as the caller's rows are const. It uses the stored offset and
  // factor rather than new ones, so x matches the loadings and bounds that came with them.
  fit.x = transformed;
  fit.offset = offset.col(0).transpose();
  fit.factor = factor.col(0).transpose();
  if (!ApplyColumnScaling(fit.offset, fit.factor, fit.x, error)) return false;
  fit.optimal = position;
  run = std::move(fit);
  return true;
}

bool RunMatrix(const McrRun& run, unsigned which, unsigned source, unsigned count, Eigen::MatrixXd& out,
               std::string& error) {
  if (run.Empty()) {
    error = "Nothing has been resolved.";
    return false;
  }
  const Resolution& r = run.resolution;
  unsigned q = 0;
  switch (which) {
    // These six are plain copies; source and count play no part in them.
    case MCR_MAT_EIGENVALUES: out = r.eigenvalues; return true;
    case MCR_MAT_SCORES: out = r.scores; return true;
    case MCR_MAT_LOADINGS: out = r.loadings; return true;
    case MCR_MAT_NORMALIZED_SCORES: out = r.nScores; return true;
    case MCR_MAT_BOUNDS: out = r.bounds; return true;
    case MCR_MAT_NORMALIZED_LOADINGS: out = r.nLoadings; return true;
    case MCR_MAT_PROFILES:
    case MCR_MAT_AMOUNTS:
    case MCR_MAT_RESIDUALS: {
      if (!Position(run, count, q, error)) return false;
      // p has a row per variable and a column per source. Amounts are n x 2, so amounts times p
      // transposed is n x m again and can be subtracted from x.
      const Eigen::MatrixXd p = ProfilesAt(r.nLoadings, r.bounds, PositionFraction(q));
      if (which == MCR_MAT_PROFILES)
        out = p;
      else if (which == MCR_MAT_AMOUNTS)
        out = AmountsOn(run.x, p);
      else
        out = run.x - AmountsOn(run.x, p) * p.transpose();
      return true;
    }
    case MCR_MAT_BOUND_PROFILES:
    case MCR_MAT_BOUND_AMOUNTS: return BoundMatrix(run, which, source, out, error);
    default: error = "The MCR run has no matrix " + std::to_string(which) + "."; return false;
  }
}

}  // namespace mcr
