/*
 * Serves predictions from a stored PCA model over COM. LoadModel must come first: it reads the
 * model, takes over its transforms and fits an adjustment if one is asked for. PredictNode then
 * carries a data subset through the transforms, the choice of model columns, the adjustment and
 * the projection, and GetPredictMatrix forms the requested matrix from the kept result. Load and
 * Predict build their results in locals and move them into the members at the end, so a refused
 * call leaves the earlier model and prediction in place.
 */
#include "components/algservers/pca/pca_predict_server.h"

#include <new>
#include <string>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pca/pca_predict.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/pca.h"
#include "shared/model_pca.h"
#include "velmar/com/com_access.h"

namespace pca {

namespace {

// Returns false for the bool functions; those returning an HRESULT write "return Fail(...), code",
// where the comma drops the false and returns the code.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The included model columns of full-width rows; the rows themselves when the model keeps
// every column, so the read from the data node stays the one copy of the table.
Eigen::MatrixXd ModelColumns(Eigen::MatrixXd&& full, const std::vector<bool>& columns) {
  // Relies on columns having one entry per column of full, which Predict checks beforehand. Equal
  // counts then mean that nothing is excluded.
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  if (kept == full.cols()) return std::move(full);
  Eigen::MatrixXd out;
  ResizeBig(out, full.rows(), kept);
  // c advances only on a kept column, so the order is preserved: with the map true, false, true,
  // column 2 of full becomes column 1 of out.
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}

class PcaPredictServer final : public ServerObject<IUPCAPredict> {
 public:
  PcaPredictServer() : ServerObject(kIids) {}

  // Load does the work and leaves a text in error; this wrapper hands it to ServerFail and turns
  // an allocation failure into an HRESULT, so that bad_alloc does not cross the COM boundary.
  HRESULT LoadModel(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                    SAFEARRAY** block, ULONG /*reserved*/) override {
    try {
      std::string error;
      HRESULT hr = Load(node, adjustType, window, tolerance, rows, block, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the PCA model.");
    }
  }

  HRESULT PredictNode(STOR_VANE_ID data, float p, float augment) override {
    try {
      std::string error;
      // The float serves as a switch: a nonzero value adds the model's score uncertainty to the
      // sample residuals, and its size does not matter.
      HRESULT hr = Predict(data, p, augment != 0.0f, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the PCA prediction.");
    }
  }

  HRESULT GetPredictMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    // Also refuses after a reload, which clears the flag until PredictNode has succeeded again.
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!PredictMatrix(model_, prediction_, adjustment_, which, count, m, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // The empty handler above leaves *values null, so an exception and a failed array creation
    // both end in this one error.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  HRESULT Load(STOR_VANE_ID node, ULONG type, ULONG window, float tolerance, ULONG rows, SAFEARRAY** block,
               std::string& error) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    // The interface is given back whether or not the record was found, before any of the early
    // returns.
    if (store) store->Release();
    if (!read || record->GetType() != kTypeModelPCA) return Fail(error, "The model node holds no PCA model."), E_INVALIDARG;
    const auto& pca = *static_cast<ModelPCA*>(record);
    PcaPredictModel model;
    if (!ReadPredictModel(pca, model, error)) return E_INVALIDARG;
    KeptRecord transforms;
    // The server holds its own transforms object, so later predictions do not go back to the model
    // record for it. A model without transforms leaves the holder empty, and Predict skips that
    // step.
    if (auto* t = static_cast<TransformOptionsTR*>(pca.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      auto* copy = new TransformOptionsTR(t);
      if (!copy || !transforms.Keep(copy)) {
        // If Keep failed without taking a reference, nobody else will free the object; if it is
        // referenced, deleting it here would pull it from under its holder.
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    Adjustment adjustment;
    // Type 0 asks for no adjustment; the object then stays unfitted and PredictRows passes over
    // it.
    if (type != 0 && !FitAdjustment(pca, model, type, window, tolerance, rows, block, adjustment, error))
      return E_INVALIDARG;
    // Nothing below can refuse any more, so the model, transforms and adjustment change together.
    // The kept prediction belongs to the previous model, and predicted_ is cleared so that its
    // scores are not combined with the new loadings.
    model_ = std::move(model);
    transforms_ = std::move(transforms);
    adjustment_ = std::move(adjustment);
    loaded_ = true;
    predicted_ = false;
    return S_OK;
  }

  // Fits the adjustment from two sets of spectra, the caller's block and the samples stored with
  // the model. Both must cover the m model columns, not the full X width.
  static bool FitAdjustment(const ModelPCA& pca, const PcaPredictModel& model, ULONG type, ULONG window,
                            float tolerance, ULONG rows, SAFEARRAY** block, Adjustment& adjustment,
                            std::string& error) {
    const auto m = ULONG(model.loadings.rows());
    Eigen::MatrixXd transfer, spectra;
    std::string why;
    if (!block || rows == 0 || FAILED(SafeArrayToMatrix(*block, m, rows, transfer, why)))
      return Fail(error, "The adjustment block is not " + std::to_string(rows) + " rows of the model's " +
                             std::to_string(m) + " columns. " + why);
    if (!MemberMatrix(pca, kPcaAdjustSpectra, spectra) || spectra.rows() == 0)
      return Fail(error, "The PCA model keeps no adjustment samples.");
    if (spectra.cols() != Eigen::Index(m))
      return Fail(error, "The PCA model's adjustment samples do not cover its " + std::to_string(m) + " columns.");
    // The input holds pointers to the two local matrices, so it is good only for the duration of
    // this call.
    AdjustmentInput in;
    in.type = MvADJUST(type);
    in.model = &spectra;
    in.transfer = &transfer;
    in.window = window;
    in.tolerance = tolerance;
    return adjustment.Fit(in, error);
  }

  HRESULT Predict(STOR_VANE_ID data, float p, bool augment, std::string& error) {
    if (!loaded_) return Fail(error, "No PCA model is loaded."), E_FAIL;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(data, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != MVXTR_TYPE_DATASUBSET) return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    Eigen::MatrixXd full;
    if (!ReadIncludedRows(static_cast<SubsetTR*>(record), full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // The full width is compared, excluded variables included: a model made on 100 variables that
    // keeps 80 still needs data with 100.
    if (size_t(full.cols()) != model_.columns.size())
      return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                             std::to_string(model_.columns.size()) + "."), E_INVALIDARG;
    // Transforms run on the full width, before excluded columns are dropped, because a transform
    // may draw on neighbouring variables.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    PcaPrediction done;
    // full is given up here and must not be read afterwards.
    if (!PredictRows(model_, adjustment_, ModelColumns(std::move(full), model_.columns), p, augment, done, error))
      return E_INVALIDARG;
    prediction_ = std::move(done);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUPCAPredict};
  PcaPredictModel model_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  PcaPrediction prediction_;
  // loaded_ opens Predict and predicted_ opens GetPredictMatrix; each is set only after the
  // members it stands for have been filled.
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

// Returns null when memory runs out. The cast picks one interface base, as an object with several
// has more than one IUnknown to convert to.
IUnknown* NewPcaPredictServer() {
  auto* server = new (std::nothrow) PcaPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pca
