/*
 * Serves predictions from a stored two-source model over COM. LoadModel turns the model record
 * into plain matrices and keeps a copy of its transforms, PredictNode reads a data subset,
 * transforms it and keeps the prediction, and GetPredictMatrix hands out scores or amounts from
 * what was kept. The calls must come in that order, and a new model drops the earlier prediction.
 * Failures become a result code with an error text.
 */
#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/mcr/mcr_predict.h"
#include "components/algservers/mcr/mcr_servers.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/mcr.h"
#include "shared/model_smcr.h"
#include "shared/n_mark.h"
#include "velmar/com/com_access.h"

namespace mcr {

namespace {

// A member as rows by columns: a one-dimensional record is one column.
bool Member(const ModelSMCR& record, ULONG member, Eigen::MatrixXd& out) {
  // Two-dimensional records store the column first, so a (2, 500) record becomes 500 by 2, and a
  // plain record of 500 values becomes 500 by 1. A missing member or one of more dimensions gives
  // false.
  NVectorFloat* v = record.GetMember(member);
  if (!v || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  const ULONG cols = v->NumDimensions() == 1 ? 1 : v->DimensionSize(0);
  const ULONG rows = v->NumDimensions() == 1 ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = v->NumDimensions() == 1 ? v->Get(r) : v->Get(c, r);
  return true;
}

// Returns false so that a reader can return it directly. Methods with an HRESULT write it before a
// comma, which drops the false and returns the code that follows.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The model columns over every X variable: the bitmap marks an excluded one.
bool Columns(const ModelSMCR& record, Eigen::Index m, std::vector<bool>& columns) {
  auto* bitmap = static_cast<NMark*>(record.m_pColumnBitmap);
  const ULONG total = record.m_uXVarsTotal;
  // Without a usable bitmap the model covers each of its m variables, and the data must then have
  // exactly m columns.
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  // Marks (0, 1, 0) give columns (true, false, true).
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

// Each member is checked for presence and shape before it is used, and CheckModel then tests
// whether the pieces agree with one another.
bool ReadModel(const ModelSMCR& record, McrModelData& model, std::string& error) {
  Eigen::MatrixXd offset, factor;
  if (!Member(record, kSmcrOffset, offset) || !Member(record, kSmcrFactor, factor) || offset.cols() != 1 ||
      factor.cols() != 1)
    return Fail(error, "The MCR model has no preprocessing offset and factor.");
  if (!Member(record, kSmcrV, model.nLoadings)) return Fail(error, "The MCR model has no normalized loadings.");
  if (!Member(record, kSmcrScoreBounds, model.bounds)) return Fail(error, "The MCR model has no score bounds.");
  if (record.m_uComponentTotal != kMCRSources)
    return Fail(error, "MCR resolves two sources; the model holds " + std::to_string(record.m_uComponentTotal) + ".");
  model.offset = offset.col(0).transpose();
  model.factor = factor.col(0).transpose();
  model.best = record.GetBestSetting();
  if (!Columns(record, model.nLoadings.rows(), model.columns))
    return Fail(error, "The MCR model's column map does not cover its X variables.");
  return CheckModel(model, error);
}

class McrPredictServer final : public ServerObject<IUSMCRPredict> {
 public:
  McrPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node) override {
    // Allocation failures are caught here so that they leave as a result code and do not cross the
    // COM boundary as an exception.
    try {
      std::string error;
      HRESULT hr = Load(node, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the MCR model.");
    }
  }

  HRESULT PredictNode(STOR_VANE_ID data) override {
    try {
      std::string error;
      HRESULT hr = Predict(data, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the MCR prediction.");
    }
  }

  HRESULT GetPredictMatrix(BYTE which, ULONG count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // Checked before anything is written. The array pointer is then cleared, so the caller finds
    // null after any later refusal.
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      Eigen::MatrixXd m;
      std::string error;
      // Normalized scores do not depend on the position, so count matters for the amounts alone.
      // Amounts are computed anew on each call, which lets a caller step through the positions
      // after one prediction.
      if (which == MCR_PDT_NORMALIZED_SCORES)
        m = prediction_.nScores;
      else if (which != MCR_PDT_AMOUNTS)
        return ServerFail(E_INVALIDARG, "The MCR prediction has no such matrix.");
      else if (!PredictedAmounts(model_, prediction_, count, m, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // A thrown allocation failure and a null array from the conversion both end in this one check.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  HRESULT Load(STOR_VANE_ID node, std::string& error) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    // The tests run left to right, so a missing store or a failed read ends the chain before
    // record is examined.
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != kTypeModelSMCR) return Fail(error, "The model node holds no MCR model."), E_INVALIDARG;
    const auto& smcr = *static_cast<ModelSMCR*>(record);
    McrModelData model;
    if (!ReadModel(smcr, model, error)) return E_INVALIDARG;
    KeptRecord transforms;
    if (auto* t = static_cast<TransformOptionsTR*>(smcr.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      // The server holds its own copy of the transforms, separate from the object in the model
      // record.
      auto* copy = new TransformOptionsTR(t);
      if (!copy || !transforms.Keep(copy)) {
        // If the copy could not be kept and nothing references it, it has no owner and is deleted
        // here.
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    // Nothing is replaced until every part has been read, so a refused load keeps the earlier
    // model, transforms and prediction. After a successful one the old prediction no longer fits
    // the loaded model and is dropped.
    model_ = std::move(model);
    transforms_ = std::move(transforms);
    loaded_ = true;
    predicted_ = false;
    return S_OK;
  }

  HRESULT Predict(STOR_VANE_ID data, std::string& error) {
    if (!loaded_) return Fail(error, "No MCR model is loaded."), E_FAIL;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(data, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != MVXTR_TYPE_DATASUBSET) return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    Eigen::MatrixXd full;
    // A subset whose samples are all excluded is refused here, before any transform sees an empty
    // matrix.
    if (!ReadIncludedRows(static_cast<SubsetTR*>(record), full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // The width is compared before the transforms run, because they work on the full set of X
    // variables; PredictRows compares it again on their result.
    if (size_t(full.cols()) != model_.columns.size())
      return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                             std::to_string(model_.columns.size()) + "."),
             E_INVALIDARG;
    // Null when the model was stored without transforms; the rows then go to the prediction as
    // they were read.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    McrPrediction done;
    if (!PredictRows(model_, std::move(full), done, error)) return E_INVALIDARG;
    // Replaced only on success, so after a refused prediction GetPredictMatrix still returns the
    // earlier one.
    prediction_ = std::move(done);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUSMCRPredict};
  McrModelData model_;
  KeptRecord transforms_;
  McrPrediction prediction_;
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

IUnknown* NewMcrPredictServer() {
  auto* server = new (std::nothrow) McrPredictServer;
  // The cast names the base through which the object is handed out as IUnknown. Null means the
  // allocation failed.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace mcr
