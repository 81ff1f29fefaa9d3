#pragma once
// The ALS model in memory: a ModelALS record with working copies of its preprocessing vectors and
// pure profiles. Made from a finished run (a new record filled from the run's items) or around a
// record read back from a model file. It has the binary file form only.
#include "qem/models/mv_model.h"
#include "shared/model_als.h"

class Matrix;
class Vector;

class QEM_API ALSModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  ALSModel(const char* name, ModelALS* record);
  ~ALSModel() override;

  char* GetNumSmpInfo() override;
  bool CanSaveType(ULONG type) override { return ModelALS::CanSaveType(type); }
  // No text file form: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;

  ModelALS* GetRecord() const { return als_; }
  void PopulateFromTagRefModel();
  const char* GetSubResultName(ULONG j) { return als_ ? als_->GetSubResultName(j) : nullptr; }

  CLOSURE_CHOICE GetClosureChoice() const { return static_cast<CLOSURE_CHOICE>(als_ ? als_->GetClosure() : 0); }
  void SetClosureChoice(CLOSURE_CHOICE c) {
    if (als_) als_->SetClosure(static_cast<LONG>(c));
  }
  bool GetUnimodAmtConstraint() const { return als_ && als_->GetUnimodAmt(); }
  bool GetNonnegAmtConstraint() const { return als_ && als_->GetNonnegAmt(); }
  bool GetUnimodProfilesConstraint() const { return als_ && als_->GetUnimodProfiles(); }
  bool GetNonnegProfilesConstraint() const { return als_ && als_->GetNonnegProfiles(); }
  // The flag is set exactly when given 1.
  void SetUnimodAmtConstraint(LONG v) {
    if (als_) als_->SetUnimodAmt(v);
  }
  void SetNonnegAmtConstraint(LONG v) {
    if (als_) als_->SetNonnegAmt(v);
  }
  void SetUnimodProfilesConstraint(LONG v) {
    if (als_) als_->SetUnimodProfiles(v);
  }
  void SetNonnegProfilesConstraint(LONG v) {
    if (als_) als_->SetNonnegProfiles(v);
  }
  ULONG GetNumSrcs() const { return als_ ? als_->GetNumSources() : 0; }
  void SetNumSrcs(ULONG n) {
    if (als_) als_->SetNumSources(n);
  }
  ULONG GetSamplesUsed() const { return als_ ? als_->GetNumSamples() : 0; }
  void SetSamplesUsed(ULONG n) {
    if (als_) als_->SetNumSamples(n);
  }

  // A record member once present is kept; only the working object changes.
  void SetOffset(Vector* v);
  void SetFactor(Vector* v);
  // Replaces the record's profiles whatever they were.
  void SetUnpaddedModelProfiles(Matrix* m);
  Vector* GetOffset() const { return offset_; }
  Vector* GetFactor() const { return factor_; }
  Matrix* GetProfiles() const { return profiles_; }

 private:
  void SetVector(ULONG member, Vector*& slot, Vector* v);

  Vector* offset_ = nullptr;
  Vector* factor_ = nullptr;
  Matrix* profiles_ = nullptr;
  ModelALS* als_ = nullptr;
};
