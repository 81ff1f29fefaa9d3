/*
 * Keeps a KNN model as a tagged record plus working objects for the training set, class data,
 * preprocessing and near-distance statistics. UpdateAlgLinked drives the filling from a finished
 * run: LoadInfo stores the scalar settings, then each result item goes through a setter that
 * copies its floats into the record and keeps the object itself. Most methods depend on knn_,
 * which stays null when the constructor could not adopt the record.
 */
#include "qem/models/knn_model.h"

#include "qem/algorithms/base_res.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using modelparts::AdoptAsMatrix;
using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::Replace;
using modelparts::ResultItem;

namespace {

constexpr ULONG kClassFitVersionBelow = 4;

}  // namespace

KnnModel::KnnModel(const char* name, ModelKNN* record) : MvModel(name, kAlgoKNN) {
  ModelKNN* held = record ? record : new ModelKNN(name);
  if (!held || !AdoptRecord(held)) {
    if (held && !record) held->ShakeTag();
    return;
  }
  knn_ = held;
}

KnnModel::~KnnModel() {
  for (Vector** v : {&offset_, &factor_, &nearMean_, &nearStdDev_}) Replace<Vector>(*v, nullptr);
  for (Matrix** m : {&trainSet_, &classIndices_, &classInfo_}) Replace<Matrix>(*m, nullptr);
}

template <class T>
void KnnModel::SetObject(ULONG member, T*& slot, T* object) {
  if (!knn_) return;
  // Only an absent member is filled, so data already in the record survives while the working
  // object changes.
  if (object && !knn_->HasMember(member)) ReplaceRecordMember(member, object);
  Replace(slot, object);
}

bool KnnModel::ReplaceRecordMember(ULONG member, DataType* object) {
  NVectorFloat* copy = FloatsOf(object);
  return KeepOrDrop(copy, copy && knn_->SetMember(member, copy));
}

void KnnModel::SetModClassInfo(Matrix* m) {
  if (!knn_) return;
  // Unlike the members set through SetObject, class info overwrites what the record holds. A null
  // matrix clears only the working object.
  if (m) ReplaceRecordMember(kKnnClassInfo, m);
  Replace(classInfo_, m);
}

void KnnModel::SetBestOrderMat(Matrix* m) {
  // The best order goes into the record alone; no working object is kept, and null changes
  // nothing.
  if (knn_ && m) ReplaceRecordMember(kKnnBestOrderMat, m);
}

Matrix* KnnModel::GenAdjustmentSpectra(ULONG i) { return knn_ ? AdoptAsMatrix(knn_->GenAdjustmentSpectra(i)) : nullptr; }
DataType* KnnModel::GenModClassInfo() { return knn_ ? AdoptAsMatrix(knn_->GenModClassInfo()) : nullptr; }
DataType* KnnModel::GenAdjustClassInfo() { return knn_ ? AdoptAsMatrix(knn_->GenAdjustClassInfo()) : nullptr; }

char* KnnModel::GetNumSmpInfo() {
  return knn_ ? modelparts::NewText(knn_->GetSampleCountText()) : MvModel::GetNumSmpInfo();
}

bool KnnModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("KnnModel::WriteAsciiModel"); }

CharBuff* KnnModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(knn_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

bool KnnModel::LoadInfo() {
  BaseRes* item = knn_ ? modelparts::RunResultObject<BaseRes>(GetAlgResultSource(), "KNN") : nullptr;
  AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
  // The type must match before the static_cast, which does no check of its own.
  if (!base || base->GetType() != KNNResTR::kType) return false;
  KNNResTR* run = static_cast<KNNResTR*>(base);
  ULONG xcl = BaseResHEXCLUDE(), cols = 0, rows = 0;
  if (xcl != kNoResult) qemXSMIncludedCounts(xcl, &cols, &rows);
  knn_->SetXVarsTotal(qemGetNumIndepVars());
  knn_->SetComponentTotal(run->GetComponents());
  knn_->SetK(run->GetThingySetting());
  knn_->SetScaling(run->GetScaling());
  knn_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  knn_->SetAdjustSig(run->GetCalibTransfer() ? 1 : 0);
  knn_->SetNumSamples(rows);
  std::string name = modelparts::TakeText(qemGenClassName(run->GetClassVarIndex()));
  // An empty class name is passed on as null, not as an empty string.
  knn_->SetClassVarName(name.empty() ? nullptr : name.c_str());
  return true;
}

bool KnnModel::UpdateAlgLinked() {
  // The scalars are refreshed on each call, even when IsUpdated then ends the work early.
  if (!LoadInfo()) return false;
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  modelparts::TakeTransforms(this, h);
  bool mean = qemAlgResAvailable(h, "ModelNearDistMean", nullptr);
  bool stdDev = qemAlgResAvailable(h, "ModelNearDistStdDev", nullptr);
  // The two statistics are taken only as a pair, although either one alone is enough for the
  // current version below.
  if (mean && stdDev) {
    SetNearDistMean(ResultItem<Vector>(h, "ModelNearDistMean"));
    SetNearDistStdDev(ResultItem<Vector>(h, "ModelNearDistStdDev"));
  }
  SetOffset(ResultItem<Vector>(h, "Offset"));
  SetFactor(ResultItem<Vector>(h, "Factor"));
  SetModClassInfo(ResultItem<Matrix>(h, "ClassInfo"));
  // With neither statistic available the smallest class decides: a size of 3 gives the current
  // version, a size of 4 gives kModelVersion300.
  bool current = mean || stdDev || knn_->GetSizeSmallestClass() < kClassFitVersionBelow;
  SetModelVersion(current ? kModelVersionCurrent : kModelVersion300);
  SetClassIndices(ResultItem<Matrix>(h, "ClassVals"));
  SetTrainSet(ResultItem<Matrix>(h, "TransformedXData"));
  // LoadInfo has already stored the adjustment flag from the run's calibration transfer setting,
  // so it must come before this test.
  if (GetAdjustSig()) SetBestOrderMat(ResultItem<Matrix>(h, "BestOrderOfSamples"));
  return true;
}

// These six setters fill a record member once; a second call swaps just the working object.
void KnnModel::SetOffset(Vector* v) { SetObject(kKnnOffset, offset_, v); }
void KnnModel::SetFactor(Vector* v) { SetObject(kKnnFactor, factor_, v); }
void KnnModel::SetNearDistMean(Vector* v) { SetObject(kKnnNearDistMean, nearMean_, v); }
void KnnModel::SetNearDistStdDev(Vector* v) { SetObject(kKnnNearDistStdDev, nearStdDev_, v); }
void KnnModel::SetTrainSet(Matrix* m) { SetObject(kKnnTrainSet, trainSet_, m); }
void KnnModel::SetClassIndices(Matrix* m) { SetObject(kKnnClassIndices, classIndices_, m); }
