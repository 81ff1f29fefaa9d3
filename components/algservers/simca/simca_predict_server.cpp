/*
 * Serves SIMCA prediction as a COM object: a client loads a stored model, predicts a data subset
 * and then fetches result matrices as safe arrays. LoadModel fills the model, its transforms and
 * an optional adjustment; Predict runs data through these three and keeps one prediction; the
 * getters read that prediction. The order is enforced by two flags, and a new load invalidates the
 * prediction of the model before it. The public methods turn error texts and exhausted memory into
 * HRESULTs, while the private ones do the work.
 */
#include "components/algservers/simca/simca_predict_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/simca/simca_predict.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/simca.h"
#include "shared/model_simca.h"
#include "velmar/com/com_access.h"

namespace simca {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The included model columns of full-width rows.
Eigen::MatrixXd ModelColumns(const Eigen::MatrixXd& full, const std::vector<bool>& columns) {
  // Counts first to size the result, then copies: flags 1, 0, 1 yield columns 0 and 2 of full.
  // full must have a column for each flag, which PredictData checks beforehand.
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  Eigen::MatrixXd out(full.rows(), kept);
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}

// A given array of cols x rows, read as rows by columns.
bool Given(SAFEARRAY** array, ULONG cols, ULONG rows, const char* name, Eigen::MatrixXd& out, std::string& error) {
  std::string why;
  // Either level of pointer may be null. The array's own complaint is appended to a text that
  // names the argument and the expected shape.
  if (!array || !*array || FAILED(SafeArrayToMatrix(*array, cols, rows, out, why)))
    return Fail(error, std::string("The ") + name + " is not " + std::to_string(rows) + " by " +
                           std::to_string(cols) + " values. " + why);
  return true;
}

class SimcaPredictServer final : public ServerObject<ISimcaPredict> {
 public:
  SimcaPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                    SAFEARRAY** block, SAFEARRAY** classVector, VARIANT_BOOL useClassMean) override {
    // A C++ exception must not cross the COM boundary, so exhausted memory becomes an HRESULT
    // here.
    try {
      std::string error;
      // VARIANT_BOOL's true is -1, so the flag is compared with 0 and not with 1.
      HRESULT hr = Load(node, adjustType, window, tolerance, rows, block, classVector, useClassMean != 0, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the SIMCA model.");
    }
  }

  HRESULT Predict(STOR_VANE_ID data, float p, float augment) override {
    try {
      std::string error;
      // augment works as a switch: 0.5 and 1 act alike, and 0 turns the T^2 term off.
      HRESULT hr = PredictData(data, p, augment != 0.0f, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the SIMCA prediction.");
    }
  }

  HRESULT GetPdtMatrix(BYTE item, BYTE classIndex, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!PredictMatrix(model_, prediction_, adjustment_, item, classIndex, m, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // Memory that ran out in the block above leaves values null, so the empty handler and a failed
    // conversion end in the same answer.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT GetGlobalScores(SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** loadings, ULONG* cols, ULONG* rows,
                          SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the projection.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      const auto m = ULONG(model_.Variables());
      Eigen::MatrixXd off, fac, v, out;
      std::string error;
      // The chain stops at the first argument that fails, so error tells about that one. The
      // offset and factor arrive as m by 1 matrices and are turned into the row vectors
      // GlobalScores expects.
      if (!Given(offset, 1, m, "global offset", off, error) || !Given(factor, 1, m, "global factor", fac, error) ||
          !Given(loadings, 3, m, "global loadings", v, error) ||
          !GlobalScores(prediction_, off.col(0).transpose(), fac.col(0).transpose(), v, out, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(out, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the projection.");
  }

  HRESULT GetMisclassifications(SAFEARRAY** classValues, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the table.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      Eigen::MatrixXd actual, out;
      std::string error;
      // One class value is expected for each predicted sample, in the order of the predicted rows.
      if (!Given(classValues, 1, ULONG(prediction_.ranked.rows()), "class vector", actual, error) ||
          !Misclassifications(model_, prediction_, actual.col(0), out, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(out, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the table.");
  }

 private:
  // Works on locals until nothing can be refused any more, so a failed load leaves the earlier
  // model and its prediction usable.
  HRESULT Load(STOR_VANE_ID node, ULONG type, ULONG window, float tolerance, ULONG rows, SAFEARRAY** block,
               SAFEARRAY** classVector, bool useClassMean, std::string& error) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != kTypeModelSIMCA)
      return Fail(error, "The model node holds no SIMCA model."), E_INVALIDARG;
    const auto& simca = *static_cast<ModelSIMCA*>(record);
    SimcaPredictModel model;
    if (!ReadPredictModel(simca, model, error)) return E_INVALIDARG;
    KeptRecord transforms;
    if (auto* t = static_cast<TransformOptionsTR*>(simca.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      // The server keeps its own copy of the transforms, as Predict needs them in later calls.
      auto* copy = new TransformOptionsTR(t);
      if (!copy || !transforms.Keep(copy)) {
        // A copy that Keep did not take a reference to has no other owner, so it is deleted here.
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    Adjustment adjustment;
    // Type 0 asks for no adjustment; the object then stays unfitted, and PredictRows skips it.
    if (type != 0 && !FitAdjustment(simca, model, type, window, tolerance, rows, block, classVector, useClassMean,
                                    adjustment, error))
      return E_INVALIDARG;
    model_ = std::move(model);
    transforms_ = std::move(transforms);
    adjustment_ = std::move(adjustment);
    loaded_ = true;
    // The stored prediction belongs to the previous model, and the getters would pair it with the
    // new one.
    predicted_ = false;
    return S_OK;
  }

  // Fits the adjustment from the model's own kept spectra and the caller's transfer block, both
  // over the model's columns. Being static, it cannot touch the loaded state.
  static bool FitAdjustment(const ModelSIMCA& simca, const SimcaPredictModel& model, ULONG type, ULONG window,
                            float tolerance, ULONG rows, SAFEARRAY** block, SAFEARRAY** classVector,
                            bool useClassMean, Adjustment& adjustment, std::string& error) {
    const auto m = ULONG(model.Variables());
    Eigen::MatrixXd transfer, transferClasses;
    if (rows == 0 || !Given(block, m, rows, "adjustment block", transfer, error)) {
      // Puts the general text in front of the one Given wrote, if it ran.
      error = "The adjustment block is not " + std::to_string(rows) + " rows of the model's " + std::to_string(m) +
              " columns. " + error;
      return false;
    }
    Eigen::MatrixXd spectra;
    Eigen::VectorXd spectraClasses, tc;
    AdjustmentSpectra(simca, model, spectra, spectraClasses);
    if (spectra.rows() == 0) return Fail(error, "The SIMCA model keeps no adjustment samples.");
    // The input holds addresses of locals, so these must live until Fit returns. That is why tc
    // and transferClasses are declared outside the block that fills them.
    AdjustmentInput in;
    in.type = MvADJUST(type);
    in.model = &spectra;
    in.transfer = &transfer;
    in.window = window;
    in.tolerance = tolerance;
    if (useClassMean) {
      if (!Given(classVector, 1, rows, "adjustment class vector", transferClasses, error)) return false;
      tc = transferClasses.col(0);
      in.modelClasses = &spectraClasses;
      in.transferClasses = &tc;
    }
    return adjustment.Fit(in, error);
  }

  // The order of steps matters: the transforms see the full-width rows, then the excluded columns
  // are dropped, and PredictRows applies the adjustment to what is left.
  HRESULT PredictData(STOR_VANE_ID data, float p, bool augment, std::string& error) {
    if (!loaded_) return Fail(error, "No SIMCA model is loaded."), E_FAIL;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(data, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != MVXTR_TYPE_DATASUBSET)
      return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    Eigen::MatrixXd full;
    if (!ReadIncludedRows(static_cast<SubsetTR*>(record), full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // Compared before any transform, as the column flags are matched to the data by position.
    if (size_t(full.cols()) != model_.columns.size())
      return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                             std::to_string(model_.columns.size()) + "."), E_INVALIDARG;
    // Null when the model carried no transforms; the rows then go on as read.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    SimcaPrediction done;
    if (!PredictRows(model_, adjustment_, ModelColumns(full, model_.columns), p, augment, done, error))
      return E_INVALIDARG;
    // Replaced only on success, so after a failed Predict the getters still give the previous
    // results.
    prediction_ = std::move(done);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_ISimcaPredict};
  SimcaPredictModel model_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  SimcaPrediction prediction_;
  // predicted_ implies loaded_: Predict refuses without a model, and a load clears predicted_.
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

// Gives null when memory runs out. The cast picks one base by name, because IUnknown can be
// reached through more than one interface.
IUnknown* NewSimcaPredictServer() {
  auto* server = new (std::nothrow) SimcaPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace simca
