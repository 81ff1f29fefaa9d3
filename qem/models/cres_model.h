#pragma once
// The MCR model in memory: a ModelSMCR record with working copies of its preprocessing vectors,
// normalized score bounds and loadings. Made from a finished run (a new record filled from the
// run's items) or around a record read back from a model file. It has the binary file form only.
#include "qem/models/mv_model.h"
#include "shared/model_smcr.h"

class Matrix;
class Vector;

class QEM_API CResModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  CResModel(const char* name, ModelSMCR* record);
  ~CResModel() override;

  char* GetNumSmpInfo() override;
  bool CanSaveType(ULONG type) override { return ModelSMCR::CanSaveType(type); }
  // No text file form: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;

  ModelSMCR* GetRecord() const { return mcr_; }
  void PopulateFromTagRefModel();
  const char* GetSubResultName(ULONG j) { return mcr_ ? mcr_->GetSubResultName(j) : nullptr; }
  ULONG GetBestSetting() const { return mcr_ ? mcr_->GetBestSetting() : 0; }
  void SetBestSetting(ULONG n) {
    if (mcr_) mcr_->SetBestSetting(n);
  }
  ULONG GetNumBestSettings() const { return mcr_ ? mcr_->GetNumBestSettings() : 0; }
  void SetNumBestSettings(ULONG n) {
    if (mcr_) mcr_->SetNumBestSettings(n);
  }
  ULONG GetSamplesUsed() const { return mcr_ ? mcr_->GetNumSamples() : 0; }
  void SetSamplesUsed(ULONG n) {
    if (mcr_) mcr_->SetNumSamples(n);
  }

  // A record member once present is kept; only the working object changes.
  void SetOffset(Vector* v);
  void SetFactor(Vector* v);
  void SetScoreBounds(Matrix* m);
  void SetV(Matrix* m);
  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Matrix* GetScoreBounds() const { return scoreBounds_; }
  Matrix* GetV() const { return v_; }

 private:
  template <class T>
  void SetObject(ULONG member, T*& slot, T* object);

  Vector* offset_ = nullptr;
  Vector* factor_ = nullptr;
  Matrix* scoreBounds_ = nullptr;
  Matrix* v_ = nullptr;
  ModelSMCR* mcr_ = nullptr;
};
