#pragma once
// The CLS model in memory: a ModelCLS record with working objects for its pure-component spectra,
// concentration limits, model residual, Y means and covariance and adjustment-spectra Ys. Made
// from a finished run (a new record filled from the run's items) or around a record read back
// from a model file. It has the binary file form only.
#include "qem/models/mv_model.h"
#include "shared/model_cls.h"

class Matrix;
class MvNames;
class Vector;

class QEM_API ClsModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  ClsModel(const char* name, ModelCLS* record);
  ~ClsModel() override;

  Matrix* GenAdjustmentSpectra(ULONG i) override;
  Matrix* GetAdjustmentSpectraYs(ULONG) override { return adjustYs_; }
  char* GetNumSmpInfo() override;
  ULONG GetDpVarTotal() override { return cls_ ? cls_->GetNumPures() : 0; }
  MvName* GenYVarName(ULONG i) override;
  bool CanSaveType(ULONG type) override { return ModelCLS::CanSaveType(type); }
  // No text file form: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  // The run keeps the largest value of each Y in row 1 of its limits and the smallest in row 2.
  float GetYMinLimit(ULONG i) override { return limit(i, 2); }
  float GetYMaxLimit(ULONG i) override { return limit(i, 1); }
  float GetCutoffMDist(float p, ULONG i) override;
  float GetCutoffFRatio(float p, ULONG) override { return cls_ ? cls_->GetCutoffFRatio(p) : kModelMissing; }
  float GetCutoffSmpResid(float p, ULONG) override { return cls_ ? cls_->GetCutoffSmpResid(p) : kModelMissing; }

  ModelCLS* GetRecord() const { return cls_; }
  void PopulateFromTagRefModel();
  const char* GetSubResultName(ULONG i) const { return cls_ ? cls_->GetSubResultName(i) : nullptr; }
  ULONG GetBestBaseline() const { return cls_ ? cls_->GetBaseline() : 0; }
  void SetBestBaseline(ULONG b) {
    if (cls_) cls_->SetBaseline(b);
  }
  float GetTotalVar() const { return cls_ ? cls_->GetTotalVariance() : 0.0f; }
  ULONG GetNumSmps() const { return cls_ ? cls_->GetNumSamples() : 0; }
  void SetNumSmps(ULONG n) {
    if (cls_) cls_->SetNumSamples(n);
  }

  // A record member once present is kept; only the working object changes.
  void SetKhat(Matrix* m) { SetMatrix(kClsKhat, khat_, m); }
  void SetModResVecAndStdErr(Matrix* m) { SetMatrix(kClsModelResidual, residual_, m); }
  void SetYcovar(Matrix* m) { SetMatrix(kClsYCovariance, yCovar_, m); }
  void SetConcLims(Matrix* m) { SetMatrix(kClsConcLimits, concLimits_, m); }
  void SetYmeans(Vector* v);
  // Only while the record has no names.
  void SetDpVarNames(MvNames* names);
  // Replaces the record's spectra; no working copy is kept.
  void SetAdjustmentSpectra(Matrix* m);
  // Replaces the record's spectra Ys when given; the working object follows (null clears it).
  void SetAdjustmentSpectraYs(Matrix* m);

  Matrix* GetKhat() const { return khat_; }
  Matrix* GetConcLims() const { return concLimits_; }
  Matrix* GetModResVecAndStdErr() const { return residual_; }
  Vector* GetYmeans() const { return yMeans_; }
  Matrix* GetYcovar() const { return yCovar_; }

 private:
  void SetMatrix(ULONG member, Matrix*& slot, Matrix* m);
  bool ReplaceMember(ULONG member, DataType* object);
  float limit(ULONG i, ULONG row) const;
  void TakeAdjustmentSpectra(ULONG h);

  Matrix* concLimits_ = nullptr;
  Matrix* khat_ = nullptr;
  Matrix* residual_ = nullptr;
  Vector* yMeans_ = nullptr;
  Matrix* yCovar_ = nullptr;
  Matrix* adjustYs_ = nullptr;
  ModelCLS* cls_ = nullptr;
};
