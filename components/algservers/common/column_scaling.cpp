/*
 * Turns each column into (value - offset) / factor, with both numbers fitted from the data or
 * taken from an earlier fit. Fitting works on local copies and writes to the caller's objects only
 * after the last refusal, so a failed fit leaves x, offset and factor as they were. The factor
 * limit is plain counting and shares only the kinds with the scaling.
 */
#include "components/algservers/common/column_scaling.h"

#include <algorithm>
#include <cmath>

#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"

namespace {

// Range scaling is in neither list, since its offset and divisor come from the column's extremes.
bool Centres(SCALING k) { return k == SCALING_AUTOSCALE || k == SCALING_MEAN_CENTER || k == SCALING_PARETO; }
bool Spreads(SCALING k) { return k == SCALING_AUTOSCALE || k == SCALING_VARIANCE || k == SCALING_PARETO; }

Eigen::RowVectorXd Deviations(const Eigen::MatrixXd& x) {
  const Eigen::RowVectorXd mean = x.colwise().mean();
  return ((x.rowwise() - mean).colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
}

}  // namespace

bool FitColumnScaling(SCALING kind, Eigen::MatrixXd& x, Eigen::RowVectorXd& offset, Eigen::RowVectorXd& factor,
                      std::string& error) {
  if (kind > SCALING_PARETO) {
    error = "Unknown preprocessing kind.";
    return false;
  }
  const Eigen::Index p = x.cols();
  Eigen::RowVectorXd off = Eigen::RowVectorXd::Zero(p), fac = Eigen::RowVectorXd::Ones(p);
  if (kind != SCALING_NONE && x.rows() == 0) {
    error = "No sample to preprocess.";
    return false;
  }
  if (Spreads(kind) && x.rows() < 2) {
    error = "Preprocessing needs at least two samples.";
    return false;
  }
  if (Centres(kind)) off = x.colwise().mean();
  if (kind == SCALING_RANGE) {
    off = x.colwise().minCoeff();
    fac = x.colwise().maxCoeff() - off;
  } else if (Spreads(kind)) {
    fac = Deviations(x);
  }
  // Tested before the Pareto root, which could lift a tiny deviation over the tolerance: 0.0001
  // would become 0.01.
  if (kind != SCALING_NONE && kind != SCALING_MEAN_CENTER &&
      (fac.array().abs() <= double(kFloatTolerance)).any()) {
    error = "A constant column cannot be scaled.";
    return false;
  }
  if (kind == SCALING_PARETO) fac = fac.cwiseSqrt();
  offset = off;
  factor = fac;
  // Autoscaled, a column 2, 4, 6 has offset 4 and factor 2 and becomes -1, 0, 1; range scaled it
  // has offset 2 and factor 4 and becomes 0, 0.5, 1.
  x = (x.rowwise() - offset).array().rowwise() / factor.array();
  return true;
}

bool ApplyColumnScaling(const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor, Eigen::MatrixXd& x,
                        std::string& error) {
  if (offset.size() != x.cols() || factor.size() != x.cols() || (factor.array() == 0).any()) {
    error = "The preprocessing does not fit the data.";
    return false;
  }
  x = (x.rowwise() - offset).array().rowwise() / factor.array();
  return true;
}

ULONG FactorLimit(SCALING kind, ULONG samples, ULONG variables, ULONG leaveOut) {
  // Signed 64-bit, so that leaving out 5 of 3 samples gives -2, which ends as 0 in the clamp, and
  // not a huge unsigned count.
  const int64_t usable = std::min<int64_t>(int64_t(samples) - leaveOut, variables);
  const int64_t limit = usable - CompsReduce(kind, samples, variables);
  return static_cast<ULONG>(std::clamp<int64_t>(limit, 0, 255));
}
