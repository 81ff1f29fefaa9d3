// The PCA model record as the prediction server keeps it.
#include <string>

#include "components/algservers/pca/pca_predict.h"
#include "shared/model_pca.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"

namespace pca {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The model columns over every X variable: the bitmap marks an excluded one.
bool Columns(const ModelPCA& record, Eigen::Index m, std::vector<bool>& columns) {
  // Without a bitmap of the expected type, the loadings' own rows are taken as the full list of X
  // variables, so new data must then have exactly m columns.
  auto* bitmap = static_cast<NMark*>(record.m_pColumnBitmap);
  const ULONG total = record.m_uXVarsTotal;
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  // One mark per X variable is required, since the loop below reads a mark for each of them.
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

}  // namespace

// A two-dimensional store has its columns as dimension 0 and is read as Get(column, row):
// dimensions 3 and 10 become a matrix of 10 rows by 3 columns.
bool MemberMatrix(const ModelPCA& record, uint32_t member, Eigen::MatrixXd& out) {
  NVectorFloat* v = record.GetMember(member);
  if (!v || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  const ULONG cols = v->NumDimensions() == 1 ? 1 : v->DimensionSize(0);
  const ULONG rows = v->NumDimensions() == 1 ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = v->NumDimensions() == 1 ? v->Get(r) : v->Get(c, r);
  return true;
}

// Fills the model member by member, so a refusal can leave it partly filled; the caller should
// pass one it can discard. Only the Q critical quantities may be absent, and theta then stays as
// it was passed in.
bool ReadPredictModel(const ModelPCA& record, PcaPredictModel& model, std::string& error) {
  Eigen::MatrixXd offset, factor, s, s0;
  if (!MemberMatrix(record, kPcaV, model.loadings)) return Fail(error, "The PCA model has no loadings.");
  if (!MemberMatrix(record, kPcaScores, model.scores)) return Fail(error, "The PCA model has no scores.");
  if (!MemberMatrix(record, kPcaS, s) || s.cols() < 1) return Fail(error, "The PCA model has no eigenvalues.");
  if (!MemberMatrix(record, kPcaSZero, s0) || s0.cols() != 1) return Fail(error, "The PCA model has no s0.");
  if (!MemberMatrix(record, kPcaOffset, offset) || !MemberMatrix(record, kPcaFactor, factor) || offset.cols() != 1 ||
      factor.cols() != 1)
    return Fail(error, "The PCA model has no preprocessing offset and factor.");
  if (record.HasMember(kPcaThetaForQcrit) && !MemberMatrix(record, kPcaThetaForQcrit, model.theta))
    return Fail(error, "The PCA model's Q critical quantities cannot be read.");
  model.offset = offset.col(0).transpose();
  model.factor = factor.col(0).transpose();
  // Only the first column is the eigenvalues; further columns of the store are ignored.
  model.lambda = s.col(0);
  model.sZero = s0.col(0);
  model.scaling = SCALING(record.m_uScaling);
  model.samples = Eigen::Index(record.GetNumSamples());
  model.optimal = Eigen::Index(record.GetOptimalFactor());
  if (!Columns(record, model.loadings.rows(), model.columns))
    return Fail(error, "The PCA model's column map does not cover its X variables.");
  // The shapes are compared only here, including that the column map keeps as many variables as
  // the loadings have rows.
  return CheckPredictModel(model, error);
}


}  // namespace pca
