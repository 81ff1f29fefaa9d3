/*
 * Serves predictions from a stored ALS model to callers of IUALSPredict. LoadModel reads and
 * checks a model record from the data store, PredictNode resolves the samples of a data-subset
 * node against it, and GetPredictMatrix copies one of the resulting matrices out, so the calls
 * must come in that order. Samples pass through the model's transforms, the cut to its columns and
 * its scaling before the amounts are fitted. Results are built in locals and moved into the object
 * at the end, so a failed load or prediction keeps the previous state.
 */
#include <new>
#include <string>

#include "components/algservers/als/als_prediction.h"
#include "components/algservers/als/als_servers.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/als.h"
#include "shared/model_als.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "velmar/com/com_access.h"

namespace als {

namespace {

// Returns false so that a failed check can set its reason and leave in one statement.
bool Refuse(std::string& error, const char* text) {
  error = text;
  return false;
}

// Accepts a vector of exactly the given length with finite entries. A null vector, a wrong shape
// or a missing value all give false, and the caller supplies the message.
bool ReadRowVector(NVectorFloat* v, Eigen::Index size, Eigen::RowVectorXd& out) {
  if (!v || v->NumDimensions() != 1 || Eigen::Index(v->DimensionSize(0)) != size) return false;
  out.resize(size);
  for (Eigen::Index i = 0; i < size; ++i) out(i) = v->Get(ULONG(i));
  return out.allFinite();
}

// A stored model's profiles and preprocessing, its model columns and a copy of its transforms.
struct LoadedModel {
  PredictionModel model;
  std::vector<bool> columns;  // per X variable of the training data; empty: all
  KeptRecord transforms;
};

// Fills out step by step, so after a refusal it may be half filled and must be discarded;
// LoadModel passes a local for that reason.
bool ReadModel(TagRef* record, LoadedModel& out, std::string& error) {
  if (!record || record->GetType() != kTypeModelALS) return Refuse(error, "The model node holds no ALS model.");
  auto* als = static_cast<ModelALS*>(record);
  NVectorFloat* p = als->GetMember(kAlsProfiles);
  if (!p || p->NumDimensions() != 2) return Refuse(error, "The ALS model holds no profiles.");
  // The record keeps one source per row, while the numerics want variables by sources, so the copy
  // below transposes.
  const Eigen::Index s = p->DimensionSize(0), m = p->DimensionSize(1);
  if (s < 1 || m < 1 || als->GetNumSources() != ULONG(s)) return Refuse(error, "The ALS model's profiles do not fit its sources.");
  out.model.profiles.resize(m, s);
  for (Eigen::Index c = 0; c < s; ++c)
    for (Eigen::Index r = 0; r < m; ++r) out.model.profiles(r, c) = p->Get(ULONG(c), ULONG(r));
  if (!out.model.profiles.allFinite()) return Refuse(error, "The ALS model's profiles hold a missing value.");
  // A zero factor is refused here because PreprocessForModel divides by it without a further test.
  if (!ReadRowVector(als->GetMember(kAlsOffset), m, out.model.offset) ||
      !ReadRowVector(als->GetMember(kAlsFactor), m, out.model.factor) || (out.model.factor.array() == 0).any())
    return Refuse(error, "The ALS model's offset or factor does not fit its profiles.");
  out.model.nonNegAmounts = als->GetNonnegAmt();
  // Closure 1 makes each sample's amounts sum to 1. For other values the amounts keep the scale
  // that the stored profiles give them.
  out.model.closeAmounts = als->GetClosure() == 1;
  // Without a bitmap columns stays empty, which stands for all variables. With one, the number of
  // marks must equal the profile length: marks 1, 0, 1, 1 need profiles of three variables.
  if (NMark* bitmap = als->GetColumnBitmap()) {
    out.columns.assign(bitmap->DimensionSize(0), false);
    Eigen::Index kept = 0;
    for (ULONG v = 0; v < out.columns.size(); ++v) kept += (out.columns[v] = bitmap->IsMarked(0, v)) ? 1 : 0;
    if (kept != m) return Refuse(error, "The ALS model's column bitmap does not fit its profiles.");
  }
  if (TransformOptionsTR* xfm = als->GetXFOptions()) {
    if (xfm->GetType() != kTypeTransformOptionsTR) return Refuse(error, "The model's transforms are not transform settings.");
    auto* copy = new TransformOptionsTR(xfm);
    if (!copy || !out.transforms.Keep(copy)) {
      if (copy && !copy->IsReferenced()) delete copy;
      return Refuse(error, "No memory for the model's transforms.");
    }
  }
  return true;
}

// The included samples of a data-subset node, transformed and cut to the model's columns.
bool ReadSamples(IShareData* store, STOR_VANE_ID node, const LoadedModel& loaded, Eigen::MatrixXd& x,
                 std::string& error) {
  TagRef* record = nullptr;
  // The type is checked before the cast to SubsetTR below, which would be invalid for another kind
  // of record.
  if (!store || FAILED(store->GetRecord(node, &record)) || !record || record->GetType() != MVXTR_TYPE_DATASUBSET)
    return Refuse(error, "The prediction node holds no data-subset record.");
  Eigen::MatrixXd rows;
  if (!ReadIncludedRows(static_cast<SubsetTR*>(record), rows)) return Refuse(error, "The X block does not fit its marks.");
  if (rows.rows() == 0) return Refuse(error, "No sample is included.");
  // The data must have the width of the training block, not of the profiles. With a bitmap of five
  // variables and three marks, five columns are expected here and three leave at the end.
  const Eigen::Index width = loaded.columns.empty() ? loaded.model.profiles.rows() : Eigen::Index(loaded.columns.size());
  if (rows.cols() != width) return Refuse(error, "The data do not have the model's variables.");
  // The transforms run before the cut, on the full width just checked, because the bitmap's
  // positions count all the training variables.
  if (auto* xfm = static_cast<const TransformOptionsTR*>(loaded.transforms.get()); xfm && xfm->GetArrayIdx()) {
    TransformOutcome outcome;
    if (!ApplyTransforms(*xfm, rows, Eigen::MatrixXd(), {}, outcome, error)) return false;
  }
  if (loaded.columns.empty()) {
    x = std::move(rows);
    return true;
  }
  // Kept columns retain their order, so column c of x belongs to row c of the profiles.
  x.resize(rows.rows(), loaded.model.profiles.rows());
  Eigen::Index c = 0;
  for (size_t v = 0; v < loaded.columns.size(); ++v)
    if (loaded.columns[v]) x.col(c++) = rows.col(Eigen::Index(v));
  return true;
}

// Holds the model and the last prediction between calls. The methods turn a failed allocation into
// an error code, since a C++ exception must not cross the COM boundary.
class AlsPredictServer final : public ServerObject<IUALSPredict> {
 public:
  AlsPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node) override {
    try {
      auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
      TagRef* record = nullptr;
      const bool got = store && SUCCEEDED(store->GetRecord(node, &record));
      // The reference is given back before the result is tested, so the early return below does
      // not leak it.
      if (store) store->Release();
      if (!got) return ServerFail(E_INVALIDARG, "The model node is not in the data store.");
      LoadedModel loaded;
      std::string error;
      if (!ReadModel(record, loaded, error)) return ServerFail(E_INVALIDARG, error.c_str());
      // Reached after all checks have passed; an earlier model stays in use until this point.
      model_ = std::move(loaded);
      loaded_ = true;
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the ALS model.");
    }
  }

  HRESULT PredictNode(STOR_VANE_ID node) override {
    if (!loaded_) return ServerFail(E_FAIL, "No ALS model has been loaded.");
    try {
      auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
      Eigen::MatrixXd x;
      std::string error;
      // A null store is passed on as it is, because ReadSamples refuses it with a message.
      const bool read = ReadSamples(store, node, model_, x, error);
      if (store) store->Release();
      // Preprocessing runs on samples that were read successfully, and whichever step fails has
      // left its reason in error.
      if (!read || !PreprocessForModel(model_.model, x, error)) return ServerFail(E_INVALIDARG, error.c_str());
      Prediction out;
      PredictAmounts(model_.model, x, out);
      prediction_ = std::move(out);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the ALS prediction.");
    }
  }

  HRESULT GetPredictMatrix(BYTE which, BYTE, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    // Amounts are empty until the first successful prediction, so their size doubles as the flag
    // for having one.
    if (prediction_.amounts.size() == 0) return ServerFail(E_FAIL, "Nothing has been predicted.");
    // The choice below treats any value other than amounts or residuals as the reconstruction, so
    // larger values must be turned away first.
    if (which > ALS_PRED_RECONSTRUCTED) return ServerFail(E_INVALIDARG, "There is no such ALS prediction matrix.");
    try {
      // All three branches are members of the same type, so the reference binds to the chosen one
      // without copying it.
      const Eigen::MatrixXd& m = which == ALS_PRED_AMOUNTS     ? prediction_.amounts
                                 : which == ALS_PRED_RESIDUALS ? prediction_.residuals
                                                               : prediction_.reconstructed;
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // The empty handler above leaves *values null, so an exception and a null return from
    // MatrixToSafeArray share this one exit.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  static constexpr const IID* kIids[] = {&IID_IUALSPredict};
  LoadedModel model_;
  bool loaded_ = false;
  Prediction prediction_;
};

}  // namespace

// Returns null when memory runs out instead of throwing. The cast fixes which base the IUnknown
// pointer is taken from.
IUnknown* NewAlsPredictServer() {
  auto* server = new (std::nothrow) AlsPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace als
