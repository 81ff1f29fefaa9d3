/*
 * Serves LWR predictions as a COM object, called in the order LoadModel, PredictNode, GetItem.
 * Loading takes the training block, the column map and the transforms from a stored record into
 * members. Predicting transforms the new data, cuts them to the model columns, runs PredictLocal
 * and stores result matrices that GetItem hands out as arrays. Load and Predict build everything
 * in locals and move it into the members last, so a failed call leaves the former model and
 * results in place. Guarded turns their error text and code into the COM failure.
 */
#include <array>
#include <new>
#include <string>

#include "components/algservers/common/model_columns.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/lwr/lwr_local.h"
#include "components/algservers/lwr/lwr_servers.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/lwr.h"
#include "shared/model_lwr.h"
#include "velmar/com/com_access.h"

namespace lwr {

namespace {

// GetItem checks an item number against this bound alone, so each LWR_ITEM_ index must stay below
// it.
constexpr size_t kItems = 7;

// Returns false so that bool functions can return it directly. HRESULT functions write Fail(...),
// code, where the comma operator drops the false and returns the code.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The training block over the model columns: the stored X is either the full width the
// transforms saw or already cut to the included columns.
bool TrainingColumns(const ModelLWR& record, Eigen::MatrixXd& x, std::vector<bool>& columns, std::string& error) {
  if (!ModelColumnMap(record, x.cols(), columns))
    return Fail(error, "The LWR model's column map does not cover its X variables.");
  // With a map of 10 variables of which 7 are included, an X of 10 columns is cut to 7, an X of 7
  // is taken as it is, and an X of 8 is refused.
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  if (size_t(x.cols()) == columns.size()) {
    if (kept != x.cols()) x = ModelColumns(x, columns);
    return true;
  }
  if (kept == x.cols()) return true;
  return Fail(error, "The LWR model's X data do not match its column map.");
}

// The training and columns arguments are fit for use only when this returns true, as both may be
// partly filled before a later check fails.
bool ReadModel(const ModelLWR& record, LwrTraining& training, std::vector<bool>& columns, std::string& error) {
  Eigen::MatrixXd x, y;
  if (!FloatMember(static_cast<const NVectorFloat*>(record.GetMember(kLwrXData)), x) || x.rows() < 2 || x.cols() == 0)
    return Fail(error, "The LWR model has no training X data.");
  if (!FloatMember(static_cast<const NVectorFloat*>(record.GetMember(kLwrYData)), y) || y.size() != x.rows())
    return Fail(error, "The LWR model has no Y value for each training sample.");
  if (!TrainingColumns(record, x, columns, error)) return false;
  training.x = std::move(x);
  // Y is read as one run of values, so it may be stored as a row or a column; the size test above
  // ensures one per sample.
  training.y = Eigen::Map<const Eigen::VectorXd>(y.data(), y.size());
  // The cast accepts any stored number, so the range test below must run before the scaling is
  // used.
  training.settings.scaling = SCALING(record.m_uScaling);
  training.settings.factors = record.m_uBestFactors;
  training.settings.neighbours = record.m_uBestNeighbors;
  training.settings.method = record.m_uRegressionAlgoID;
  const LwrSettings& s = training.settings;
  if (s.scaling > SCALING_PARETO || s.factors < 1 || s.factors > 255 || s.neighbours < 2 ||
      (s.method != kLocalPls && s.method != kLocalPcr))
    return Fail(error, "The LWR model's preprocessing, counts or local regression are not valid.");
  return true;
}

// The one Y the data leave included, complete, is the measured Y.
bool MeasuredY(SubsetTR* subset, Eigen::VectorXd& measured) {
  // False is not an error for the caller: the prediction goes on without an error analysis, and
  // the Y fit has three columns instead of five.
  Eigen::MatrixXd y;
  if (!ReadIncludedBlock(subset, 3, y) || y.cols() != 1) return false;
  // One gap rejects the whole column, because it would spread into the means and sums of
  // ErrorAnalysis.
  if (!y.allFinite() || (y.array().abs() >= double(kServerMissing)).any()) return false;
  measured = y.col(0);
  return true;
}

class LwrPredictServer final : public ServerObject<IULWRPredict> {
 public:
  LwrPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node) override {
    return Guarded([&](std::string& error) { return Load(node, error); }, "No memory for the LWR model.");
  }
  HRESULT PredictNode(STOR_VANE_ID data, float probability) override {
    return Guarded([&](std::string& error) { return Predict(data, probability, error); },
                   "No memory for the LWR prediction.");
  }
  HRESULT Unused5() override { return ServerFail(E_NOTIMPL, "Not used."); }

  HRESULT GetItem(ULONG item, ULONG /*reserved*/, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // Checked before anything is written. Clearing *values next means a later failure never leaves
    // the caller with a stale array.
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    if (item >= kItems) return ServerFail(E_INVALIDARG, ("The LWR prediction has no item " + std::to_string(item) + ".").c_str());
    // An empty matrix marks the error analysis that Predict skipped for want of a measured Y.
    if (items_[item].size() == 0) return ServerFail(E_FAIL, "The prediction had no measured Y for an error analysis.");
    // A failed allocation leaves *values null, which the return below reports, so the exception
    // does not cross the COM boundary.
    try {
      *values = MatrixToSafeArray(items_[item], cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  // Runs work with an error string that work fills on failure. The text for an allocation failure
  // is passed in ready made, so no string has to be built when memory is short.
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

  // Gives null when the store is unavailable, the read fails or no record comes back; Load and
  // Predict report all of these as a node of the wrong kind.
  static TagRef* Record(STOR_VANE_ID node) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    if (store) store->Release();
    return read ? record : nullptr;
  }

  HRESULT Load(STOR_VANE_ID node, std::string& error) {
    TagRef* record = Record(node);
    // The type must be checked first, since the static_cast below verifies nothing.
    if (!record || record->GetType() != kTypeModelLWR) return Fail(error, "The model node holds no LWR model."), E_INVALIDARG;
    const auto& model = *static_cast<ModelLWR*>(record);
    LwrTraining training;
    std::vector<bool> columns;
    if (!ReadModel(model, training, columns, error)) return E_INVALIDARG;
    KeptRecord transforms;
    // A model without transforms leaves the kept record empty, and Predict then skips that step.
    if (auto* t = static_cast<TransformOptionsTR*>(model.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      auto* copy = new TransformOptionsTR(t);
      // If keeping fails and nothing references the copy, no one else will free it, so it is
      // deleted here.
      if (!copy || !transforms.Keep(copy)) {
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    training_ = std::move(training);
    columns_ = std::move(columns);
    transforms_ = std::move(transforms);
    loaded_ = true;
    // The stored items belong to the previous model, so GetItem must refuse until the new one has
    // predicted.
    predicted_ = false;
    return S_OK;
  }

  HRESULT Predict(STOR_VANE_ID data, float probability, std::string& error) {
    if (!loaded_) return Fail(error, "No LWR model is loaded."), E_FAIL;
    // Written as a negated range so that NaN is refused as well.
    if (!(probability > 0 && probability < 1))
      return Fail(error, "The prediction probability limit must lie between 0 and 1."), E_INVALIDARG;
    TagRef* record = Record(data);
    if (!record || record->GetType() != MVXTR_TYPE_DATASUBSET)
      return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    auto* subset = static_cast<SubsetTR*>(record);
    Eigen::MatrixXd full;
    if (!ReadIncludedRows(subset, full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // Compared with the map and not with the training X, which has already been cut to the
    // included columns.
    if (size_t(full.cols()) != columns_.size())
      return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                             std::to_string(columns_.size()) + "."),
             E_INVALIDARG;
    // The transforms work on the full width, so the cut to model columns has to come after them.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    const Eigen::MatrixXd targets = ModelColumns(full, columns_);
    Eigen::VectorXd measured;
    const bool hasMeasured = MeasuredY(subset, measured);
    LwrOutcome o;
    if (!PredictLocal(training_, targets, o, error)) return E_INVALIDARG;
    const SCALING s = training_.settings.scaling;
    const Eigen::Index m = targets.cols();
    std::array<Eigen::MatrixXd, kItems> items;
    if (hasMeasured) items[LWR_ITEM_ERRORS] = ErrorAnalysis(measured, o.predicted, o.factors);
    items[LWR_ITEM_PREDICTED] = o.predicted;
    items[LWR_ITEM_Y_FIT] = YFit(o, hasMeasured ? &measured : nullptr, s, m, probability);
    // Only matrices that no later line reads are moved out; the counts in o are still needed for
    // the cutoffs.
    items[LWR_ITEM_OUTLIERS] = std::move(o.diagnostics);
    items[LWR_ITEM_CUTOFFS] = LocalCutoffs(s, o.neighbours, o.factors, m, probability);
    items[LWR_ITEM_X_RECONSTRUCTED] = std::move(o.reconstructed);
    items[LWR_ITEM_X_RESIDUALS] = std::move(o.residuals);
    // The whole set is replaced at once, so an error analysis from an earlier prediction cannot
    // survive beside new results.
    items_ = std::move(items);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IULWRPredict};
  LwrTraining training_;
  // One entry per variable of the uncut data, true where the model uses it.
  std::vector<bool> columns_;
  KeptRecord transforms_;
  std::array<Eigen::MatrixXd, kItems> items_;
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

IUnknown* NewLwrPredictServer() {
  // A failed allocation gives null instead of throwing. The cast names one base because the object
  // reaches IUnknown through more than one interface.
  auto* server = new (std::nothrow) LwrPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace lwr
