/*
 * Serves CLS predictions over COM from a stored model. LoadModel turns a model record into
 * matrices, transforms and an optional adjustment; PredictNode then reads a data subset, brings it
 * to the model's columns and keeps it; GetResult computes one requested matrix from both at each
 * call. Model and prediction are built in locals and moved into the members last, so a refused
 * load leaves the earlier model in place. A successful load discards the prediction, because its
 * rows were prepared with the previous model's columns and transforms.
 */
#include <cmath>
#include <new>
#include <string>

#include "components/algservers/cls/cls_predict.h"
#include "components/algservers/cls/cls_servers.h"
#include "components/algservers/common/adjustment.h"
#include "components/algservers/common/model_columns.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/cls.h"
#include "shared/model_cls.h"
#include "velmar/com/com_access.h"

namespace cls {

namespace {

// Returns false so that a bool caller can refuse in one expression. The HRESULT methods join it to
// their own code with the comma operator: the text is set, the code is returned.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The pure spectra are read first because the later parts are measured against them: their row
// count p sizes the Y means, their column count m is what the column map must cover. PrepareModel
// comes last, as it needs all the parts.
bool ReadModel(const ModelCLS& record, ClsModelData& model, double tolerance, std::string& error) {
  Eigen::MatrixXd residual, means;
  if (!FloatMember(record.GetFloatMember(kClsKhat), model.k)) return Fail(error, "The CLS model has no pure spectra.");
  // Older models may lack the per-baseline residual; their thresholds are then 0.
  if (FloatMember(record.GetFloatMember(kClsModelResidual), residual) && residual.rows() == kBaselines)
    model.ess = residual.col(0);
  else
    model.ess = Eigen::VectorXd::Zero(kBaselines);
  if (!FloatMember(record.GetFloatMember(kClsYMeans), means) || means.size() != model.k.rows() ||
      !FloatMember(record.GetFloatMember(kClsYCovariance), model.yCovariance))
    return Fail(error, "The CLS model has no Y means and covariance.");
  // Only the element count was checked, so the means may be stored as a row or as a column;
  // mapping them in storage order gives the same row vector.
  model.yMeans = Eigen::Map<const Eigen::RowVectorXd>(means.data(), means.size());
  model.samples = record.m_uNumSamples;
  // The record counts baselines from 0, the prediction code from 1: a stored 2 becomes baseline 3.
  model.best = record.GetBaseline() + 1;
  if (!ModelColumnMap(record, model.k.cols(), model.columns))
    return Fail(error, "The CLS model's column map does not cover its X variables.");
  return PrepareModel(model, tolerance, error);
}

// Pairs the caller's rows with the adjustment spectra kept in the model and fits the correction
// between them. Both blocks must have the model's m columns. A null xRows or zero rows is refused
// before the array is dereferenced, and then the reason appended to the text is empty.
bool FitAdjustment(const ModelCLS& record, Eigen::Index m, ULONG type, ULONG window, float tolerance, ULONG rows,
                   SAFEARRAY** xRows, Adjustment& adjustment, std::string& error) {
  Eigen::MatrixXd transfer, spectra;
  std::string why;
  if (!xRows || rows == 0 || FAILED(SafeArrayToMatrix(*xRows, ULONG(m), rows, transfer, why)))
    return Fail(error, "The adjustment block is not " + std::to_string(rows) + " rows of the model's " +
                           std::to_string(m) + " columns. " + why);
  if (!FloatMember(record.GetFloatMember(kClsAdjustSpectra), spectra) || spectra.cols() != m)
    return Fail(error, "The CLS model keeps no adjustment samples.");
  // The input holds the addresses of two local matrices, which live only until this function
  // returns.
  AdjustmentInput in;
  in.type = MvADJUST(type);
  in.model = &spectra;
  in.transfer = &transfer;
  in.window = window;
  in.tolerance = tolerance;
  return adjustment.Fit(in, error);
}

// predicted_ is set only after loaded_ has been tested, and a load clears it, so GetResult needs
// to test predicted_ alone.
class ClsPredictServer final : public ServerObject<IUCLSPredict> {
 public:
  ClsPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node, ULONG type, ULONG window, float tolerance, ULONG rows, SAFEARRAY** xRows,
                    SAFEARRAY** /*yColumns*/) override {
    return Guarded([&](std::string& error) { return Load(node, type, window, tolerance, rows, xRows, error); },
                   "No memory for the CLS model.");
  }

  HRESULT PredictNode(STOR_VANE_ID data, float probability, SAFEARRAY** nameMatch) override {
    return Guarded([&](std::string& error) { return Predict(data, probability, nameMatch, error); },
                   "No memory for the CLS prediction.");
  }

  HRESULT GetResult(BYTE which, ULONG argument, ULONG baseline, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    try {
      Eigen::MatrixXd m;
      std::string error;
      // Passed as the adjusted rows when no adjustment was fitted.
      const Eigen::MatrixXd none;
      if (!PredictResult(model_, prediction_, which, argument, baseline,
                         adjustment_.IsFitted() ? adjustment_.Corrected() : none, m, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // The output was nulled on entry, so a null here covers both a thrown bad_alloc and an array
    // that could not be made.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  // Runs one step with a fresh error text and passes a failure on with that text. Catching
  // bad_alloc here keeps it from crossing the COM boundary.
  template <class F>
  HRESULT Guarded(F work, const char* noMemory) {
    try {
      std::string error;
      HRESULT hr = work(error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, noMemory);
    }
  }

  HRESULT Load(STOR_VANE_ID node, ULONG type, ULONG window, float tolerance, ULONG rows, SAFEARRAY** xRows,
               std::string& error) {
    // Written as a negated range test so that NaN is refused too; 0 and 1 themselves are also
    // outside.
    if (!(tolerance > 0 && tolerance < 1)) return Fail(error, "The pseudo-inverse tolerance must lie between 0 and 1."), E_INVALIDARG;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != kTypeModelCLS) return Fail(error, "The model node holds no CLS model."), E_INVALIDARG;
    const auto& cls = *static_cast<ModelCLS*>(record);
    ClsModelData model;
    if (!ReadModel(cls, model, tolerance, error)) return E_INVALIDARG;
    // A copy of the transforms is kept, so later predictions work from it and not from the record.
    // A model without transforms leaves this empty, and Predict then skips that step.
    KeptRecord transforms;
    if (auto* t = static_cast<TransformOptionsTR*>(cls.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      auto* copy = new TransformOptionsTR(t);
      if (!copy || !transforms.Keep(copy)) {
        // A copy that was not kept is deleted here only while nothing holds a reference to it.
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    // With type 0 this stays unfitted and still replaces the member below, so an adjustment made
    // for an earlier model does not linger.
    Adjustment adjustment;
    if (type != 0 && !FitAdjustment(cls, model.k.cols(), type, window, tolerance, rows, xRows, adjustment, error))
      return E_INVALIDARG;
    model_ = std::move(model);
    transforms_ = std::move(transforms);
    adjustment_ = std::move(adjustment);
    loaded_ = true;
    predicted_ = false;
    return S_OK;
  }

  // Per model Y its measured column, checked against the data's included Ys.
  bool Matches(SAFEARRAY** nameMatch, Eigen::Index measured, std::vector<unsigned>& match, std::string& error) const {
    const Eigen::Index p = model_.k.rows();
    // Zero means absent. A null name match therefore succeeds with no Y matched, and no measured
    // values are needed.
    match.assign(size_t(p), 0);
    if (!nameMatch || !*nameMatch) return true;
    Eigen::MatrixXd given;
    std::string why;
    if (FAILED(SafeArrayToMatrix(*nameMatch, 1, ULONG(p), given, why)))
      return Fail(error, "The name match is not one position per model Y. " + why);
    for (Eigen::Index a = 0; a < p; ++a) {
      const double at = given(a, 0);
      // With 3 included Ys, 0 to 3 pass, while 4, -1, 1.5 and NaN are refused. The test must
      // precede the cast, because converting a double outside the range of unsigned is undefined.
      if (!(at >= 0 && at <= double(measured) && at == std::floor(at)))
        return Fail(error, "The name match names a Y the data do not include.");
      match[size_t(a)] = unsigned(at);
    }
    return true;
  }

  HRESULT Predict(STOR_VANE_ID data, float probability, SAFEARRAY** nameMatch, std::string& error) {
    if (!loaded_) return Fail(error, "No CLS model is loaded."), E_FAIL;
    if (!(probability > 0 && probability < 1))
      return Fail(error, "The prediction probability limit must lie between 0 and 1."), E_INVALIDARG;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(data, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != MVXTR_TYPE_DATASUBSET) return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    auto* subset = static_cast<SubsetTR*>(record);
    Eigen::MatrixXd full;
    if (!ReadIncludedRows(subset, full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // The column flags go by position in the full X block, so the widths must agree even when the
    // model uses only some of the variables.
    if (size_t(full.cols()) != model_.columns.size())
      return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                             std::to_string(model_.columns.size()) + "."),
             E_INVALIDARG;
    ClsPrediction done;
    // Matches writes its own text and the block read gives none, so an empty text identifies a
    // failed read of the Y block.
    if (!ReadIncludedBlock(subset, 3, done.measured) || !Matches(nameMatch, done.measured.cols(), done.match, error))
      return error.empty() ? (Fail(error, "The data's Y block cannot be read."), E_INVALIDARG) : E_INVALIDARG;
    // The transforms run on the full rows, before the model's columns are picked.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    done.x = ModelColumns(full, model_.columns);
    // The adjustment was fitted on the model's m columns, so it can be applied only after the
    // others have been dropped.
    if (adjustment_.IsFitted() && !adjustment_.Apply(done.x, error)) return E_INVALIDARG;
    done.probability = probability;
    prediction_ = std::move(done);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUCLSPredict};
  ClsModelData model_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  ClsPrediction prediction_;
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

IUnknown* NewClsPredictServer() {
  auto* server = new (std::nothrow) ClsPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace cls
