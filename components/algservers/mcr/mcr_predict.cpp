/*
 * Checks a stored two-source model and applies it to new rows. PredictRows picks the model's
 * columns, preprocesses them and takes their normalized scores; PredictedAmounts later computes
 * amounts from those kept rows at a chosen position. CheckModel has to pass first, because the
 * other two rely on its sizes and ranges.
 */
#include "components/algservers/mcr/mcr_predict.h"

#include <utility>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/mcr/mcr_numerics.h"
#include "interfaces/algservers/mcr.h"

namespace mcr {

bool CheckModel(const McrModelData& model, std::string& error) {
  const Eigen::Index m = model.nLoadings.rows();
  Eigen::Index kept = 0;
  // The true entries must number exactly the loadings' rows, since PredictRows fills one column
  // for each.
  for (bool c : model.columns) kept += c ? 1 : 0;
  if (model.nLoadings.cols() != 2 || model.offset.size() != m || model.factor.size() != m || kept != m) {
    error = "The MCR model's loadings, offsets, factors and columns do not agree in size.";
    return false;
  }
  // The column sum must be positive because ProfilesAt divides by it.
  if (model.bounds.rows() != 4 || model.bounds.cols() != 2 || !model.bounds.allFinite() ||
      !model.nLoadings.allFinite() || !(model.nLoadings.col(0).sum() > 0)) {
    error = "The MCR model's normalized loadings or score bounds are not usable.";
    return false;
  }
  if (model.best < 1 || model.best > kMCRPositions) {
    error = "The MCR model's chosen position " + std::to_string(model.best) + " is not one of 1 to 21.";
    return false;
  }
  return true;
}

bool PredictRows(const McrModelData& model, Eigen::MatrixXd rows, McrPrediction& out, std::string& error) {
  if (size_t(rows.cols()) != model.columns.size()) {
    error = "The data have " + std::to_string(rows.cols()) + " X variables; the model was made on " +
            std::to_string(model.columns.size()) + ".";
    return false;
  }
  Eigen::MatrixXd x(rows.rows(), model.nLoadings.rows());
  // Kept columns close up: with columns (true, false, true), variable 2 goes to column 1 of x.
  for (size_t v = 0, c = 0; v < model.columns.size(); ++v)
    if (model.columns[v]) x.col(Eigen::Index(c++)) = rows.col(Eigen::Index(v));
  if (!ApplyColumnScaling(model.offset, model.factor, x, error)) return false;
  // Only the model's columns are checked, so a gap in an excluded variable does not refuse the
  // rows.
  if (!x.allFinite()) {
    error = "The data hold missing values in the model's columns.";
    return false;
  }
  // Built aside and moved at the end, so a refusal leaves out as it was.
  McrPrediction done;
  done.nScores = NormalizedScores(x, model.nLoadings);
  done.x = std::move(x);
  out = std::move(done);
  return true;
}

bool PredictedAmounts(const McrModelData& model, const McrPrediction& done, unsigned count, Eigen::MatrixXd& out,
                      std::string& error) {
  // The message below reports count as the caller gave it.
  const unsigned q = count == 0 ? model.best : count;
  if (q < 1 || q > kMCRPositions) {
    error = "The solution position " + std::to_string(count) + " is not one of 1 to 21.";
    return false;
  }
  out = AmountsOn(done.x, ProfilesAt(model.nLoadings, model.bounds, PositionFraction(q)));
  return true;
}

}  // namespace mcr
