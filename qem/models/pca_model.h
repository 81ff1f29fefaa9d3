#pragma once
// The PCA model in memory: a ModelPCA record with working vectors and matrices made from its
// stores. Made from a finished run (a new record filled from the run's items) or from a record
// read back from a model file (the working objects taken from the record).
#include "qem/models/mv_model.h"
#include "shared/model_pca.h"

class Matrix;
class Vector;

class QEM_API PcaModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  PcaModel(const char* name, ModelPCA* record);
  ~PcaModel() override;

  Matrix* GenAdjustmentSpectra(ULONG i) override;
  char* GetNumSmpInfo() override;
  bool CanSaveType(ULONG type) override { return ModelPCA::CanSaveType(type); }
  // The PCA model has no text file form: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  float GetCutoffMDist(float p, ULONG i) override;
  float GetCutoffFRatio(float p, ULONG i) override;
  float GetCutoffSmpResid(float p, ULONG i) override;

  ModelPCA* GetRecord() const { return pca_; }
  ULONG GetBestComponent() const { return pca_ ? pca_->GetOptimalFactor() : 0; }
  void SetBestComponent(ULONG k);
  ULONG GetNumSmps() const { return pca_ ? pca_->GetNumSamples() : 0; }

  // A record member once present is kept; only the working object changes.
  void SetOffset(Vector* v) { SetVector(kPcaOffset, offset_, v); }
  void SetFactor(Vector* v) { SetVector(kPcaFactor, factor_, v); }
  void Set_sZero(Vector* v) { SetVector(kPcaSZero, sZero_, v); }
  void SetScores(Matrix* m) { SetMatrix(kPcaScores, scores_, m); }
  void SetV(Matrix* m) { SetMatrix(kPcaV, v_, m); }
  void SetS(Matrix* m) { SetMatrix(kPcaS, s_, m); }
  void SetThetaForQcrit(Matrix* m) { SetMatrix(kPcaThetaForQcrit, theta_, m); }
  // Replaces the record's adjustment spectra; null does nothing.
  void SetAdjustmentSpectra(Matrix* m);
  // s0 for 1..component total factors from the residual sum of squares per factor count.
  bool ComputeSZero(Vector* errors);
  void PopulateMembersFromTagRefModel();

  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Vector* Get_sZero() const { return sZero_; }
  Matrix* GetScores() const { return scores_; }
  Matrix* GetV() const { return v_; }
  Matrix* GetS() const { return s_; }
  Matrix* GetThetaForQcrit() const { return theta_; }

 private:
  void SetVector(ULONG member, Vector*& slot, Vector* v);
  void SetMatrix(ULONG member, Matrix*& slot, Matrix* m);
  bool SetRecordMember(ULONG member, DataType* object);
  void TakeAdjustmentSpectra();

  Vector* offset_ = nullptr;
  Vector* factor_ = nullptr;
  Vector* sZero_ = nullptr;
  Matrix* theta_ = nullptr;
  Matrix* scores_ = nullptr;
  Matrix* v_ = nullptr;
  Matrix* s_ = nullptr;
  ModelPCA* pca_ = nullptr;
};
