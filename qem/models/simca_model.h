#pragma once
// The SIMCA model in memory: a ModelSIMCA record with working copies of the global preprocessing
// vectors and global PCA loadings, and one SimcaClass per class attached to the class record of
// the same position. Made from a finished run (new records filled from the run's items) or around
// a record read back from a model file (the working objects taken from the records).
#include "qem/models/mv_model.h"
#include "shared/model_simca.h"

class Matrix;
class Vector;

// One class of the model: its class record, held by a tag, and working copies of its stores.
// Plain data: made zeroed in an array, let go by Clear.
class QEM_API SimcaClass {
 public:
  bool Attach(ModelSIMCAClass* record);
  void Clear();
  void PopulateFromRecord();
  ModelSIMCAClass* GetRecord() const { return record_; }

  // A record member once present is kept; only the working object changes.
  void SetOffset(Vector* v);
  void SetFactor(Vector* v);
  void SetGlobalPCAScores(Matrix* m);
  // The record takes each of the three it lacks; the working three are all replaced.
  void SetSVD(Matrix* u, Matrix* v, Matrix* s);
  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Matrix* GetU() const { return u_; }
  Matrix* GetV() const { return v_; }
  Matrix* GetS() const { return s_; }
  Matrix* GetGlobalPCAScores() const { return scores_; }

  ModelSIMCAClass* record_;
  ULONG tag_;
  Vector* offset_;
  Vector* factor_;
  Matrix* u_;
  Matrix* v_;
  Matrix* s_;
  Matrix* scores_;
};

class QEM_API SimcaModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  SimcaModel(const char* name, ModelSIMCA* record);
  ~SimcaModel() override;

  Matrix* GenAdjustmentSpectra(ULONG i) override;
  char* GetNumSmpInfo() override;
  DataType* GenModClassInfo() override;
  DataType* GenAdjustClassInfo() override;
  ULONG GetClassTotal() override { return simca_ ? simca_->GetNumClasses() : 0; }
  float GetClassNameA(ULONG i) override { return simca_ ? simca_->GetClassValue(i) : 0.0f; }
  bool CanSaveType(ULONG type) override { return ModelSIMCA::CanSaveType(type); }
  // The plain text form does not exist: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  float GetCutoffClassDist(float p, ULONG j) override;

  ModelSIMCA* GetRecord() const { return simca_; }
  void CreateClassArray(ULONG count);
  void PopulateFromTagRefModel();
  ULONG GetClassCount() const { return classCount_; }
  SimcaClass* GetClass(ULONG i) const { return i < classCount_ ? &classes_[i] : nullptr; }
  const char* GetSubResultName(ULONG j) { return simca_ ? simca_->GetSubResultName(j) : nullptr; }
  ULONG GetNumSmps() const { return simca_ ? simca_->GetNumSamples() : 0; }
  ULONG GetClassVarIndex() const { return classVar_; }

  // Class i 0-based below.
  ULONG GetNumModelSamples(ULONG i) const { return simca_ ? simca_->GetClassSize(i) : 0; }
  ULONG GetOptimalFactors(ULONG i) const { return simca_ ? simca_->GetClassOptimalFactors(i) : 0; }
  ULONG GetClassIndex(ULONG i) const { return simca_ ? simca_->GetClassIndex(i) : 0; }
  float GetClassVariance(ULONG i) const { return simca_ ? simca_->GetClassTotalVariance(i) : 0.0f; }
  Matrix* GetS(ULONG i) const { return GetClass(i) ? GetClass(i)->GetS() : nullptr; }
  Matrix* GetGlobalPCAScores(ULONG i) const { return GetClass(i) ? GetClass(i)->GetGlobalPCAScores() : nullptr; }
  // U S over the first k factors: one row per class sample, k columns; null without U or S.
  Matrix* GenScores(ULONG i);
  float ComputeOverallVariance(ULONG i) const { return simca_ ? simca_->ClassResidual(i) : kModelMissing; }
  // Class j (1-based): the rows of x whose class value is the j-th smallest class value, in sample
  // order, then taken in the order's sequence (1-based positions within the class).
  Matrix* GenAdjustmentSubdata(ULONG j, Matrix* x, Vector* classVar, Vector* order);
  void SetAdjustmentSpectra(ULONG i, Matrix* m);

  ULONG GetScope() const { return simca_ ? simca_->GetScope() : 0; }
  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Matrix* GetGPCAV() const { return gpcav_; }
  // The record takes a member it lacks; the working object is replaced.
  void SetOffset(Vector* v);
  void SetFactor(Vector* v);
  void SetGPCAV(Matrix* m);

 private:
  template <class T>
  void SetObject(ULONG member, T*& slot, T* object, bool always);
  void DeleteClassArray();
  void TakeClassFields(ULONG h, ULONG m);
  void TakeClassObjects(ULONG h, bool global, Matrix* x, Vector* cv);

  SimcaClass* classes_ = nullptr;
  ULONG classCount_ = 0;
  ULONG classVar_ = 0;
  Vector* offset_ = nullptr;
  Vector* factor_ = nullptr;
  Matrix* gpcav_ = nullptr;
  ModelSIMCA* simca_ = nullptr;
};
