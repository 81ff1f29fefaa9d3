/*
 * Loads a stored regression model with its transforms and an optional adjustment, predicts the
 * included samples of a data subset with it, and hands out result matrices on request. A load must
 * succeed before a prediction, and a prediction before Matrix; loaded_ and predicted_ enforce that
 * order. Rows travel at full width through the transforms, are then cut to the model's columns and
 * go to PredictRegressionRows. Loading and predicting both work on locals and move them into the
 * members at the end, so a failed call keeps the earlier state. The free functions at the end
 * convert between safe arrays and Eigen matrices.
 */
#include "components/algservers/regression/regression_predictor.h"

#include <new>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/apply_transforms.h"
#include "shared/model_fb_reg.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"

namespace {

// Sets the text and returns the status, so a refusal is one return statement. Bad input is the
// default status; callers name another for a wrong call order or lack of memory.
HRESULT Fail(std::string& error, const std::string& text, HRESULT status = E_INVALIDARG) {
  error = text;
  return status;
}

// Gives null alike for a missing store service, a failed lookup and an empty node, so callers need
// a single test.
TagRef* NodeRecord(STOR_VANE_ID node) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  TagRef* record = nullptr;
  const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
  if (store) store->Release();
  return read ? record : nullptr;
}

// The included model columns of full-width rows; the rows themselves when the model keeps
// every column.
Eigen::MatrixXd ModelColumns(Eigen::MatrixXd&& full, const std::vector<bool>& columns) {
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  // Both comparisons are needed to know that nothing is excluded; the rows are then moved out
  // without a copy.
  if (kept == full.cols() && size_t(kept) == columns.size()) return std::move(full);
  Eigen::MatrixXd out;
  ResizeBig(out, full.rows(), kept);
  // c advances only on kept columns, so a map of true, false, true copies columns 0 and 2 to 0 and
  // 1. The map must not be longer than full is wide, which PredictSubset ensures by requiring
  // equal sizes.
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}

// The included part of the Y block as samples by Ys; empty without one.
bool IncludedY(SubsetTR* subset, Eigen::MatrixXd& y) {
  y.resize(0, 0);
  // Data without Y are valid input: the result is true with an empty matrix, and the prediction
  // runs without measured values.
  if (!subset->GetDataRef(3) || subset->CountIncluded(3) == 0) return true;
  NVectorFloat* part = subset->GetSubset(3);
  if (!part || part->NumDimensions() != 2) return false;
  // The store has variables first and samples second, so the copy below swaps the indices to get
  // one row per sample.
  const ULONG vars = part->DimensionSize(0), samples = part->DimensionSize(1);
  y.resize(samples, vars);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) y(j, v) = part->Get(v, j);
  return true;
}

// No array gives an empty vector, which means that no Y is matched. Otherwise there must be
// exactly one entry per model Y.
bool MatchVector(SAFEARRAY* match, size_t ys, std::vector<unsigned>& out, std::string& error) {
  out.clear();
  if (!match) return true;
  Eigen::MatrixXd m;
  if (FAILED(SafeArrayToMatrix(match, 1, ULONG(ys), m, error))) {
    error = "The name match is not one entry per model Y. " + error;
    return false;
  }
  for (Eigen::Index j = 0; j < m.rows(); ++j) {
    const double v = m(j, 0);
    // The negated form also refuses NaN, and the upper bound is tested before the cast so that the
    // value fits an unsigned. The round trip then refuses fractions: 2.5 becomes 2 and differs.
    // Zero passes as "not matched".
    if (!(v >= 0 && v < 1e9) || v != double(unsigned(v))) {
      error = "The name match holds an entry that is no column number.";
      return false;
    }
    out.push_back(unsigned(v));
  }
  return true;
}

}  // namespace

HRESULT RegressionPredictor::Load(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                                  SAFEARRAY* x, std::string& error) {
  TagRef* record = NodeRecord(node);
  if (!record) return Fail(error, "The model node holds no record.");
  return LoadRecord(record, adjustType, window, tolerance, rows, x, error);
}

HRESULT RegressionPredictor::LoadRecord(TagRef* record, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                                        SAFEARRAY* x, std::string& error) {
  // The type has to be confirmed before the static_cast below, which checks nothing itself.
  if (!record || record->GetType() != kTypeModelFBReg)
    return Fail(error, "The model node holds no " + name_ + " model.");
  const auto& reg = *static_cast<ModelFBReg*>(record);
  RegressionPredictModel model;
  if (!ReadRegressionModel(reg, algo_, model, error)) return E_INVALIDARG;
  KeptRecord transforms;
  // The options are copied, so later predictions use the kept copy and not the record's own
  // object. With no options of this type transforms stays empty, and PredictSubset skips that
  // step.
  if (TransformOptionsTR* t = reg.GetXFOptions(); t && t->GetType() == kTypeTransformOptionsTR) {
    auto* copy = new TransformOptionsTR(t);
    if (!copy || !transforms.Keep(copy)) {
      // When Keep fails, the copy is deleted here only if nothing references it; otherwise
      // deleting it would leave a holder with a dangling pointer.
      if (copy && !copy->IsReferenced()) delete copy;
      return Fail(error, "No memory for the model's transforms.", E_OUTOFMEMORY);
    }
  }
  Adjustment adjustment;
  // Type 0 means no adjustment, and x, rows, window and tolerance are then ignored. Any other type
  // needs transfer rows over exactly the model's columns, plus the model's own adjustment samples.
  if (adjustType != 0) {
    const auto m = ULONG(model.Columns());
    Eigen::MatrixXd transfer;
    std::string why;
    if (!x || rows == 0 || FAILED(SafeArrayToMatrix(x, m, rows, transfer, why)))
      return Fail(error, "The adjustment block is not " + std::to_string(rows) + " rows of the model's " +
                             std::to_string(m) + " columns. " + why);
    if (model.adjustSpectra.rows() == 0) return Fail(error, "The " + name_ + " model keeps no adjustment samples.");
    AdjustmentInput in;
    in.type = MvADJUST(adjustType);
    // These pointers refer to locals, so Fit has to run before model is moved into the member
    // below.
    in.model = &model.adjustSpectra;
    in.transfer = &transfer;
    in.window = window;
    in.tolerance = tolerance;
    if (!adjustment.Fit(in, error)) return E_INVALIDARG;
  }
  model_ = std::move(model);
  transforms_ = std::move(transforms);
  adjustment_ = std::move(adjustment);
  loaded_ = true;
  // The kept prediction belongs to the previous model. Matrix combines prediction_ with model_, so
  // it must refuse until new rows are predicted.
  predicted_ = false;
  return S_OK;
}

HRESULT RegressionPredictor::Predict(STOR_VANE_ID data, float p, SAFEARRAY* match, std::string& error) {
  if (!loaded_) return Fail(error, "No " + name_ + " model is loaded.", E_FAIL);
  return PredictSubset(NodeRecord(data), p, match, error);
}

// Repeats the loaded_ test because it can be called without going through Predict. A null record
// from a failed node lookup is refused here as well.
HRESULT RegressionPredictor::PredictSubset(TagRef* record, float p, SAFEARRAY* match, std::string& error) {
  if (!loaded_) return Fail(error, "No " + name_ + " model is loaded.", E_FAIL);
  if (!record || record->GetType() != MVXTR_TYPE_DATASUBSET) return Fail(error, "The data node holds no data subset.");
  auto* subset = static_cast<SubsetTR*>(record);
  Eigen::MatrixXd full, measured;
  if (!ReadIncludedRows(subset, full) || full.rows() == 0)
    return Fail(error, "The data hold no included samples of a two-dimensional X block.");
  // The width is compared with all X variables, not just the model's. A model that uses 650 of 700
  // variables still needs 700 here, because the transforms run before the excluded columns are
  // dropped.
  if (size_t(full.cols()) != model_.columns.size())
    return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                           std::to_string(model_.columns.size()) + ".");
  // Rows of X and Y are paired by position, so their counts must agree unless there is no Y at
  // all.
  if (!IncludedY(subset, measured) || (measured.size() && measured.rows() != full.rows()))
    return Fail(error, "The Y block does not fit the included samples.");
  std::vector<unsigned> matched;
  if (!MatchVector(match, model_.ys.size(), matched, error)) return E_INVALIDARG;
  if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
    TransformOutcome outcome;
    if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
  }
  RegressionPrediction done;
  // Must come after the transforms, since full is moved from here and holds nothing usable
  // afterwards.
  Eigen::MatrixXd rows = ModelColumns(std::move(full), model_.columns);
  if (!PredictRegressionRows(model_, adjustment_, std::move(rows), measured, matched, p, done, error))
    return E_INVALIDARG;
  prediction_ = std::move(done);
  predicted_ = true;
  return S_OK;
}

HRESULT RegressionPredictor::Matrix(unsigned which, ULONG y, unsigned count, Eigen::MatrixXd& out,
                                    std::string& error) const {
  // A successful load clears this flag, so the prediction used here always belongs to the loaded
  // model.
  if (!predicted_) return Fail(error, "Nothing has been predicted.", E_FAIL);
  return RegressionPredictMatrix(model_, prediction_, adjustment_, which, y, count, out, error) ? S_OK : E_INVALIDARG;
}

// Derives the column count from the array length: 600 values in 3 rows make 200 columns, while 601
// are refused. The zero test on rows also guards the remainder and the division.
HRESULT ArrayByRows(SAFEARRAY* array, ULONG rows, Eigen::MatrixXd& out, std::string& error) {
  if (!array || array->cDims != 1 || rows == 0) return Fail(error, "A stored matrix is missing.");
  const ULONG elements = array->rgsabound[0].cElements;
  if (elements == 0 || elements % rows != 0)
    return Fail(error, "A stored matrix of " + std::to_string(elements) + " values is not " + std::to_string(rows) +
                           " rows.");
  return SafeArrayToMatrix(array, elements / rows, rows, out, error);
}

HRESULT StoredRow(SAFEARRAY** a, Eigen::RowVectorXd& out, std::string& error) {
  Eigen::MatrixXd m;
  // Passing the element count as the row count yields a single column, which is then transposed.
  // For a missing or multidimensional array the 1 is a mere filler, as ArrayByRows refuses it
  // anyway.
  HRESULT hr = ArrayByRows(a ? *a : nullptr, a && *a && (*a)->cDims == 1 ? (*a)->rgsabound[0].cElements : 1, m, error);
  if (SUCCEEDED(hr)) out = m.col(0).transpose();
  return hr;
}

// An absent array succeeds with an empty matrix, but one that is present and does not fit is an
// error.
HRESULT OptionalByRows(SAFEARRAY** a, ULONG rows, Eigen::MatrixXd& out, std::string& error) {
  out.resize(0, 0);
  return a && *a ? ArrayByRows(*a, rows, out, error) : S_OK;
}

// Turns an allocation failure into a status instead of letting the exception reach the caller.
// *values must be null on entry, because after a bad_alloc nothing has assigned it and the final
// test reads it.
HRESULT HandMatrix(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows, SAFEARRAY** values) {
  try {
    *values = MatrixToSafeArray(m, cols, rows);
  } catch (const std::bad_alloc&) {
  }
  return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
}
