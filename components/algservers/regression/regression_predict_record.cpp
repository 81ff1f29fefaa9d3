// The regression model record as the prediction servers keep it, read with its own getters.
#include <string>

#include "components/algservers/regression/regression_predict.h"
#include "shared/model_fb_reg.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"

namespace {

// Returns false so that a caller can set the text and refuse in one return statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// A float store as rows by columns (a one-dimensional one is one column); false without it.
bool StoreMatrix(NVectorFloat* v, Eigen::MatrixXd& out) {
  // The null test comes first because callers pass GetMember results straight in. Every refusal
  // happens before the resize, so out keeps its old content on failure.
  if (!v || v->GetType() != kTypeNVectorFloat || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  // The first dimension of a two-dimensional store counts columns and the second counts rows. A
  // store of sizes 3 and 200 therefore becomes 200 rows by 3 columns, and its element (c, r) lands
  // in out(r, c).
  const ULONG cols = v->NumDimensions() == 1 ? 1 : v->DimensionSize(0);
  const ULONG rows = v->NumDimensions() == 1 ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = v->NumDimensions() == 1 ? v->Get(r) : v->Get(c, r);
  return true;
}

// Takes a store of either orientation, m by 1 or 1 by m, and always yields a row vector. A true
// matrix is refused, and out is written only on success.
bool StoreVector(NVectorFloat* v, Eigen::RowVectorXd& out) {
  Eigen::MatrixXd m;
  if (!StoreMatrix(v, m) || (m.cols() != 1 && m.rows() != 1)) return false;
  out = m.cols() == 1 ? Eigen::RowVectorXd(m.col(0).transpose()) : Eigen::RowVectorXd(m.row(0));
  return true;
}

// The model columns over every X variable: the bitmap marks an excluded one.
bool Columns(const ModelFBReg& record, Eigen::Index m, std::vector<bool>& columns) {
  NMark* bitmap = record.GetColumnBitmap();
  const ULONG total = record.GetXVarsTotal();
  // Without a usable bitmap every column counts as a model column, so the map takes its length m
  // from the X offsets.
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  // The map must span all X variables, because prediction compares its length with the width of
  // the incoming rows.
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  // A zero entry keeps the variable: a bitmap of 0, 1, 0 gives true, false, true.
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

// Requires V, S and UY and treats the rest as optional. On failure y may be partly filled, which
// does no harm because ReadRegressionModel then drops its whole local model.
bool ReadY(const ModelFBReg& record, ULONG i, RegressionPredictY& y, std::string& error) {
  const std::string which = "The model's Y " + std::to_string(i + 1);
  const ModelFBRegPerY* r = record.GetPerY(i);
  if (!r) return Fail(error, which + " has no stored factors.");
  Eigen::MatrixXd uy, residual;
  if (!StoreMatrix(r->GetMember(kPerYV), y.v) || !StoreMatrix(r->GetMember(kPerYS), y.s) ||
      !StoreMatrix(r->GetMember(kPerYUY), uy) || uy.cols() != 1)
    return Fail(error, which + " lacks its V, S or UY.");
  y.uy = uy.col(0);
  // Absent scores leave the matrix empty, but a present store that cannot be read refuses the
  // model. The error table, residual and eigenvalues below are more lenient: when unreadable they
  // are left empty.
  if (r->HasMember(kPerYScores) && !StoreMatrix(r->GetMember(kPerYScores), y.scores))
    return Fail(error, which + " has unreadable training scores.");
  if (r->HasMember(kPerYStdError)) StoreMatrix(r->GetMember(kPerYStdError), y.errors);
  if (r->HasMember(kPerYModelResidual) && StoreMatrix(r->GetMember(kPerYModelResidual), residual))
    y.residual = residual.cols() == 1 ? Eigen::VectorXd(residual.col(0)) : Eigen::VectorXd(residual.row(0).transpose());
  if (r->GetEigenValues()) StoreMatrix(r->GetEigenValues(), y.eigen);
  // Weights and loadings become mandatory once the record counts at least one OSC component;
  // otherwise both stay empty.
  if (record.GetNumOSCComponents() > 0 &&
      (!StoreMatrix(r->GetMember(kPerYOSCWeights), y.oscWeights) ||
       !StoreMatrix(r->GetMember(kPerYOSCLoadings), y.oscLoadings)))
    return Fail(error, which + " lacks its OSC weights or loadings.");
  y.best = unsigned(r->GetBestComponent());
  return true;
}

}  // namespace

bool ReadRegressionModel(const ModelFBReg& record, unsigned algo, RegressionPredictModel& model, std::string& error) {
  if (record.GetModelType() != algo)
    return Fail(error, "The model is of algorithm " + std::to_string(record.GetModelType()) + ", not " +
                           std::to_string(algo) + ".");
  // Everything is gathered in this local and moved to the caller after the last check, so a
  // refused record leaves model untouched.
  RegressionPredictModel read;
  if (!StoreVector(record.GetMember(kFBRegXMeans), read.xOffset) ||
      !StoreVector(record.GetMember(kFBRegXNorms), read.xFactor) ||
      !StoreVector(record.GetMember(kFBRegYMeans), read.yOffset) ||
      !StoreVector(record.GetMember(kFBRegYNorms), read.yFactor))
    return Fail(error, "The model lacks its X or Y means and norms.");
  if (record.HasMember(kFBRegAdjustSpectra)) {
    Eigen::MatrixXd spectra;
    // Transfer samples by model columns, in transformed units.
    if (!StoreMatrix(record.GetMember(kFBRegAdjustSpectra), spectra))
      return Fail(error, "The model's adjustment samples cannot be read.");
    read.adjustSpectra = spectra;
  }
  const ULONG ys = record.GetNumYs();
  // The record may hold more per-Y entries than Ys, in which case the surplus is ignored. Fewer
  // would leave a Y without factors.
  if (ys == 0 || ys > record.GetPerYCount()) return Fail(error, "The model holds no factors for its Ys.");
  read.ys.resize(ys);
  for (ULONG i = 0; i < ys; ++i)
    if (!ReadY(record, i, read.ys[i], error)) return false;
  read.scaling = SCALING(record.GetScaling());
  read.validation = VALIDATING(record.GetValidation());
  read.samples = Eigen::Index(record.GetNumSamples());
  // Must follow the reading of the X means, whose length is the column count used when there is no
  // bitmap.
  if (!Columns(record, read.xOffset.size(), read.columns))
    return Fail(error, "The model's column map does not cover its X variables.");
  if (!CheckRegressionModel(read, error)) return false;
  model = std::move(read);
  return true;
}
