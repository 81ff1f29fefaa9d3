/*
 * Serves KNN prediction over COM: it reads a stored model record into a KnnModelData, classifies
 * the included samples of a data node and hands out the resulting matrices. The calls come in the
 * order LoadModel, PredictNode, GetPredictMatrix; loaded_ and predicted_ refuse one made too
 * early. Load builds everything in locals and moves it into the members at the end, so a refused
 * load keeps the former model. New samples go through the model's transforms at full width, are
 * cut to the model's columns and then pass to PredictRows.
 */
#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/knn/knn_predict.h"
#include "components/algservers/knn/knn_servers.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/knn.h"
#include "shared/model_knn.h"
#include "shared/n_mark.h"
#include "velmar/com/com_access.h"

namespace knn {

namespace {

// A member as rows by columns: a one-dimensional record is one column.
bool Member(const ModelKNN& record, ULONG member, Eigen::MatrixXd& out) {
  // A two-dimensional record has its columns along dimension 0 and its rows along dimension 1:
  // sizes 3 and 10 become 10 rows by 3 columns. When the result is false, out is untouched.
  NVectorFloat* v = record.GetMember(member);
  if (!v || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  const ULONG cols = v->NumDimensions() == 1 ? 1 : v->DimensionSize(0);
  const ULONG rows = v->NumDimensions() == 1 ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = v->NumDimensions() == 1 ? v->Get(r) : v->Get(c, r);
  return true;
}

// Callers that return an HRESULT write Fail(...), E_INVALIDARG, where the comma operator yields
// the code on the right. The false alone would convert to 0, which is S_OK.
bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// The model columns over every X variable: the bitmap marks an excluded one.
bool Columns(const ModelKNN& record, Eigen::Index m, std::vector<bool>& columns) {
  auto* bitmap = static_cast<NMark*>(record.m_pColumnBitmap);
  const ULONG total = record.m_uXVarsTotal;
  // Without a bitmap of the right type every variable counts as a model column, so the map is as
  // long as the training set is wide.
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  // Bitmap values 0, 1, 0 give true, false, true; CheckModel later compares the number of true
  // entries with the width of the training set.
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

// Fills model member by member and ends with CheckModel, so a true result means that PredictRows
// can rely on the shapes. After a refusal model may be partly filled, which is why Load reads into
// a local.
bool ReadModel(const ModelKNN& record, KnnModelData& model, std::string& error) {
  Eigen::MatrixXd offset, factor, info, mean, sd, classes;
  if (!Member(record, kKnnTrainSet, model.train)) return Fail(error, "The KNN model has no training set.");
  if (!Member(record, kKnnOffset, offset) || !Member(record, kKnnFactor, factor) || offset.cols() != 1 ||
      factor.cols() != 1)
    return Fail(error, "The KNN model has no preprocessing offset and factor.");
  if (!Member(record, kKnnClassIndices, classes) || classes.cols() != 1)
    return Fail(error, "The KNN model has no class values of its training samples.");
  if (!Member(record, kKnnClassInfo, info) || info.cols() != 2 || info.rows() < 1)
    return Fail(error, "The KNN model has no class table.");
  model.offset = offset.col(0).transpose();
  model.factor = factor.col(0).transpose();
  model.classes = classes.col(0);
  model.table.values = info.col(0);
  model.table.counts = info.col(1);
  // Strictly ascending, so a class listed twice is refused; the negated comparison also refuses a
  // pair that holds a NaN.
  for (Eigen::Index c = 1; c < info.rows(); ++c)
    if (!(info(c, 0) > info(c - 1, 0))) return Fail(error, "The KNN model's class table is not in ascending order.");
  // Class fit is optional: unless both the means and the deviations can be read, stats stays
  // empty, and PredictRows then leaves the class fit and the thresholds empty.
  if (Member(record, kKnnNearDistMean, mean) && Member(record, kKnnNearDistStdDev, sd)) {
    if (mean.size() != info.rows() || sd.size() != info.rows())
      return Fail(error, "The KNN model's near distances do not have one value per class.");
    model.stats.resize(info.rows(), 2);
    // Only the number of values was checked, so reshaped() turns either a row or a column of them
    // into one column.
    model.stats.col(0) = mean.reshaped();
    model.stats.col(1) = sd.reshaped();
  }
  model.k = int(record.GetK());
  model.scaling = record.m_uScaling;
  if (!Columns(record, model.train.cols(), model.columns))
    return Fail(error, "The KNN model's column map does not cover its X variables.");
  return CheckModel(model, error);
}

// The model's adjustment spectra of every class, stacked, with their class values.
void AdjustmentSpectra(const ModelKNN& record, const KnnModelData& model, Eigen::MatrixXd& rows,
                       Eigen::VectorXd& classes) {
  // The number of spectra is known only after each class has been asked, so they are gathered
  // first and the outputs sized afterwards.
  std::vector<std::pair<Eigen::RowVectorXd, double>> kept;
  for (ULONG c = 0; c < ULONG(model.table.Size()); ++c) {
    NVectorFloat* s = record.GenAdjustmentSpectra(c);
    if (!s) continue;
    for (ULONG r = 0; r < s->DimensionSize(1); ++r) {
      Eigen::RowVectorXd row(s->DimensionSize(0));
      for (ULONG v = 0; v < s->DimensionSize(0); ++v) row(v) = s->Get(v, r);
      kept.emplace_back(row, model.table.values(c));
    }
    // The object from GenAdjustmentSpectra is this function's to delete; its values have been
    // copied into kept by now.
    delete s;
  }
  rows.resize(Eigen::Index(kept.size()), model.train.cols());
  classes.resize(Eigen::Index(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) rows.row(Eigen::Index(i)) = kept[i].first, classes(Eigen::Index(i)) = kept[i].second;
}

// The included model columns of full-width rows.
Eigen::MatrixXd ModelColumns(const Eigen::MatrixXd& full, const std::vector<bool>& columns) {
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  Eigen::MatrixXd out(full.rows(), kept);
  // v walks all variables while c counts the kept ones: a map of true, false, true puts columns 0
  // and 2 into 0 and 1. full must have as many columns as the map has entries, which Predict
  // checks beforehand.
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}

// LoadModel and PredictNode wrap the private Load and Predict: they pass a failure's text to
// ServerFail and turn std::bad_alloc into E_OUTOFMEMORY, so that running out of memory does not
// cross the COM boundary as an exception.
class KnnPredictServer final : public ServerObject<IUKNNPredict> {
 public:
  KnnPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                    SAFEARRAY** block, SAFEARRAY** classVector, VARIANT_BOOL useClassMean) override {
    try {
      std::string error;
      // VARIANT_TRUE is -1, so the flag is tested against 0 rather than compared with 1.
      HRESULT hr = Load(node, adjustType, window, tolerance, rows, block, classVector, useClassMean != 0, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the KNN model.");
    }
  }

  HRESULT PredictNode(STOR_VANE_ID data, float p) override {
    try {
      std::string error;
      HRESULT hr = Predict(data, p, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the KNN prediction.");
    }
  }

  HRESULT GetPredictMatrix(BYTE which, BYTE /*count*/, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    if (!predicted_) return ServerFail(E_FAIL, "Nothing has been predicted.");
    // m points straight at what is already a matrix; the two vectors are first copied into the
    // local votes, which has to outlive the switch.
    const Eigen::MatrixXd* m = nullptr;
    Eigen::MatrixXd votes;
    switch (which) {
      case KNN_PDT_VOTES: votes = prediction_.votes; m = &votes; break;
      case KNN_PDT_CLASS_FIT: m = &prediction_.classFit; break;
      case KNN_PDT_THRESHOLDS: votes = prediction_.thresholds; m = &votes; break;
      case KNN_PDT_ADJUSTED_X: m = &adjustment_.Corrected(); break;
      default: return ServerFail(E_INVALIDARG, "The KNN prediction has no such matrix.");
    }
    // Class fit and thresholds are both empty when the model has no near-distance statistics, so a
    // request for either is refused here rather than answered with an empty array.
    if (m->size() == 0) return ServerFail(E_FAIL, which == KNN_PDT_ADJUSTED_X ? "The prediction was not adjusted." : "The KNN model holds no class fit.");
    try {
      *values = MatrixToSafeArray(*m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  HRESULT Load(STOR_VANE_ID node, ULONG type, ULONG window, float tolerance, ULONG rows, SAFEARRAY** block,
               SAFEARRAY** classVector, bool useClassMean, std::string& error) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != kTypeModelKNN) return Fail(error, "The model node holds no KNN model."), E_INVALIDARG;
    const auto& knn = *static_cast<ModelKNN*>(record);
    KnnModelData model;
    if (!ReadModel(knn, model, error)) return E_INVALIDARG;
    // Stays empty when the model has no transform options, and Predict then skips the transforms.
    KeptRecord transforms;
    if (auto* t = static_cast<TransformOptionsTR*>(knn.m_pXFOptions); t && t->GetType() == kTypeTransformOptionsTR) {
      auto* copy = new TransformOptionsTR(t);
      if (!copy || !transforms.Keep(copy)) {
        if (copy && !copy->IsReferenced()) delete copy;
        return Fail(error, "No memory for the model's transforms."), E_OUTOFMEMORY;
      }
    }
    Adjustment adjustment;
    // Type 0 means no adjustment: the block, the class vector and the other adjustment arguments
    // are then not looked at, and PredictRows skips the correction.
    if (type != 0 && !FitAdjustment(knn, model, type, window, tolerance, rows, block, classVector, useClassMean,
                                    adjustment, error))
      return E_INVALIDARG;
    model_ = std::move(model);
    transforms_ = std::move(transforms);
    adjustment_ = std::move(adjustment);
    loaded_ = true;
    // The stored prediction belongs to the former model, so it is withheld until the next
    // PredictNode succeeds.
    predicted_ = false;
    return S_OK;
  }

  static bool FitAdjustment(const ModelKNN& knn, const KnnModelData& model, ULONG type, ULONG window, float tolerance,
                            ULONG rows, SAFEARRAY** block, SAFEARRAY** classVector, bool useClassMean,
                            Adjustment& adjustment, std::string& error) {
    const auto m = ULONG(model.train.cols());
    Eigen::MatrixXd transfer, transferClasses;
    std::string why;
    if (!block || rows == 0 || FAILED(SafeArrayToMatrix(*block, m, rows, transfer, why)))
      return Fail(error, ("The adjustment block is not " + std::to_string(rows) + " rows of the model's " +
                          std::to_string(m) + " columns. " + why).c_str());
    Eigen::MatrixXd spectra;
    Eigen::VectorXd spectraClasses;
    AdjustmentSpectra(knn, model, spectra, spectraClasses);
    if (spectra.rows() == 0) return Fail(error, "The KNN model keeps no adjustment samples.");
    AdjustmentInput in;
    in.type = MvADJUST(type);
    in.model = &spectra;
    in.transfer = &transfer;
    in.window = window;
    in.tolerance = tolerance;
    // Declared outside the branch because in holds its address until Fit is called; declared
    // inside, it would be gone by then.
    Eigen::VectorXd tc;
    if (useClassMean) {
      if (!classVector || FAILED(SafeArrayToMatrix(*classVector, 1, rows, transferClasses, why)))
        return Fail(error, ("The adjustment block's class vector is not one value per row. " + why).c_str());
      tc = transferClasses.col(0);
      in.modelClasses = &spectraClasses;
      in.transferClasses = &tc;
    }
    return adjustment.Fit(in, error);
  }

  HRESULT Predict(STOR_VANE_ID data, float p, std::string& error) {
    if (!loaded_) return Fail(error, "No KNN model is loaded."), E_FAIL;
    if (!(p > 0 && p < 1)) return Fail(error, "The prediction probability limit must lie between 0 and 1."), E_INVALIDARG;
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    const bool read = store && SUCCEEDED(store->GetRecord(data, &record)) && record;
    if (store) store->Release();
    if (!read || record->GetType() != MVXTR_TYPE_DATASUBSET) return Fail(error, "The data node holds no data subset."), E_INVALIDARG;
    Eigen::MatrixXd full;
    if (!ReadIncludedRows(static_cast<SubsetTR*>(record), full) || full.rows() == 0)
      return Fail(error, "The data hold no included samples of a two-dimensional X block."), E_INVALIDARG;
    // Compared with the whole map, not with the width of the training set, since the data still
    // hold the excluded variables here.
    if (size_t(full.cols()) != model_.columns.size())
      return Fail(error, ("The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                          std::to_string(model_.columns.size()) + ".").c_str()), E_INVALIDARG;
    // The transforms see the full width; ModelColumns drops the excluded columns only afterwards,
    // as the map indexes full rows.
    if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
      TransformOutcome outcome;
      if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
    }
    KnnPrediction done;
    if (!PredictRows(model_, adjustment_, ModelColumns(full, model_.columns), p, done, error)) return E_INVALIDARG;
    prediction_ = std::move(done);
    predicted_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUKNNPredict};
  KnnModelData model_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  KnnPrediction prediction_;
  bool loaded_ = false, predicted_ = false;
};

}  // namespace

// More than one base derives from IUnknown, so the cast names ISupportErrorInfo to make the
// conversion unambiguous. The result is null when memory runs out.
IUnknown* NewKnnPredictServer() {
  auto* server = new (std::nothrow) KnnPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace knn
