#pragma once
// The KNN model in memory: a ModelKNN record with working copies of the preprocessing vectors,
// the class-fit statistics, the training set, its class rows and the class table. Made from a
// finished run (a new record filled from the run's items) or around a record read back from a
// model file (then no working copy is made; the enhanced text file reads the record's members).
#include "qem/models/mv_model.h"
#include "shared/model_knn.h"

class Matrix;
class Vector;

class QEM_API KnnModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  KnnModel(const char* name, ModelKNN* record);
  ~KnnModel() override;

  Matrix* GenAdjustmentSpectra(ULONG i) override;
  char* GetNumSmpInfo() override;
  DataType* GenModClassInfo() override;
  DataType* GenAdjustClassInfo() override;
  ULONG GetClassTotal() override { return knn_ ? knn_->GetNumClasses() : 0; }
  float GetClassNameA(ULONG i) override { return knn_ ? knn_->GetClassValue(i) : 0.0f; }
  bool CanSaveType(ULONG type) override { return ModelKNN::CanSaveType(type); }
  // The plain text form does not exist: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  float GetCutoffClassFit(float p, ULONG j) override { return knn_ ? knn_->GetCutoffClassFit(p, j) : kModelMissing; }

  ModelKNN* GetRecord() const { return knn_; }
  const char* GetSubResultName(ULONG j) { return knn_ ? knn_->GetSubResultName(j) : nullptr; }
  ULONG GetNumSmps() const { return knn_ ? knn_->GetNumSamples() : 0; }
  ULONG Get_kBest() const { return knn_ ? knn_->GetK() : 0; }
  void Set_kBest(ULONG k) {
    if (knn_) knn_->SetK(k);
  }
  ULONG GetSizeSmallestClass() const { return knn_ ? knn_->GetSizeSmallestClass() : 0; }
  bool HasClassFitInfo() const {
    return knn_ && knn_->HasMember(kKnnNearDistMean) && knn_->HasMember(kKnnNearDistStdDev);
  }

  // A record member once present is kept; only the working object changes.
  void SetOffset(Vector* v);
  void SetFactor(Vector* v);
  void SetNearDistMean(Vector* v);
  void SetNearDistStdDev(Vector* v);
  void SetTrainSet(Matrix* m);
  void SetClassIndices(Matrix* m);
  // Replaces the record's class table whatever it held.
  void SetModClassInfo(Matrix* m);
  // Replaces the record's calibration-transfer selection; there is no working copy.
  void SetBestOrderMat(Matrix* m);
  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Vector* GetNearDistMean() const { return nearMean_; }
  Vector* GetNearDistStdDev() const { return nearStdDev_; }
  Matrix* GetTrainSet() const { return trainSet_; }
  Matrix* GetClassIndices() const { return classIndices_; }
  Matrix* GetClassInfo() const { return classInfo_; }

 private:
  template <class T>
  void SetObject(ULONG member, T*& slot, T* object);
  bool ReplaceRecordMember(ULONG member, DataType* object);

  Vector* offset_ = nullptr;
  Vector* factor_ = nullptr;
  Vector* nearMean_ = nullptr;
  Vector* nearStdDev_ = nullptr;
  Matrix* trainSet_ = nullptr;
  Matrix* classIndices_ = nullptr;
  Matrix* classInfo_ = nullptr;
  ModelKNN* knn_ = nullptr;
};
