#pragma once
// The LWR model in memory: a ModelLWR record holding the training X and Y data, which the local
// regressions are fitted on when predicting. Made from a finished run or around a record read
// back from a model file. It has the binary file form only and exactly one Y.
#include "qem/models/mv_model.h"
#include "shared/model_lwr.h"

class Matrix;

class QEM_API LWRModel : public MvModel {
 public:
  // A null record makes a new one carrying the name.
  LWRModel(const char* name, ModelLWR* record);
  ~LWRModel() override;

  char* GetNumSmpInfo() override;
  // The record's Y name whatever i is.
  MvName* GenYVarName(ULONG i) override;
  bool CanSaveType(ULONG type) override { return ModelLWR::CanSaveType(type); }
  // No text file form: refused with a declared error.
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  float GetYMinLimit(ULONG i) override;
  float GetYMaxLimit(ULONG i) override;
  float GetCutoffMDist(float p, ULONG) override { return lwr_ ? lwr_->GetCutoffMDist(p) : kModelMissing; }
  float GetCutoffFRatio(float p, ULONG) override { return lwr_ ? lwr_->GetCutoffFRatio(p) : kModelMissing; }
  float GetCutoffLeverage(ULONG) override { return lwr_ ? lwr_->GetCutoffLeverage() : kModelMissing; }

  ModelLWR* GetRecord() const { return lwr_; }
  ULONG GetBestNumFactors() const { return lwr_ ? lwr_->m_uBestFactors : 0; }
  void SetBestNumFactors(ULONG n) {
    if (lwr_) lwr_->m_uBestFactors = n;
  }
  ULONG GetBestNumNeighbors() const { return lwr_ ? lwr_->m_uBestNeighbors : 0; }
  void SetBestNumNeighbors(ULONG n) {
    if (lwr_) lwr_->m_uBestNeighbors = n;
  }
  ULONG GetRegressionAlgoID() const { return lwr_ ? lwr_->m_uRegressionAlgoID : 0; }
  void SetRegressionAlgoID(ULONG id) {
    if (lwr_) lwr_->m_uRegressionAlgoID = id;
  }
  ULONG GetNumSmps() const { return lwr_ ? lwr_->GetNumSamples() : 0; }

  // A given matrix replaces the stored data.
  void SetXData(Matrix* m) { SetData(kLwrXData, m); }
  void SetYData(Matrix* m) { SetData(kLwrYData, m); }
  // A new matrix holding a copy of the stored data, or null.
  Matrix* GetXData() const { return CopyOf(kLwrXData); }
  Matrix* GetYData() const { return CopyOf(kLwrYData); }

 private:
  void SetData(ULONG member, Matrix* m);
  Matrix* CopyOf(ULONG member) const;
  // The smallest (or largest) stored Y value; 1e38 without Y data.
  float YExtreme(bool largest) const;

  ModelLWR* lwr_ = nullptr;
};
