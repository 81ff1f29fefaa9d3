#pragma once
// The in-memory model shared by the factor-based regressions (PCR, PLS, PLS-DA): a ModelFBReg
// record and, beside it, ready-made objects that prediction and the model writers use: X and Y
// means and norms, the Ys of the calibration-transfer spectra and one FBRegResults entry per Y.
// Filled from a linked calibration result, or rebuilt from a record read from a model file (then
// never updated; means and norms are made from the record when first asked for).
#include "qem/models/mv_model.h"
#include "shared/model_fb_reg.h"

class DataType;
class Matrix;
class MvhlFile;
class MvNames;
class Vector;

// The working objects of one Y; each word holds a reference on its object (words 7 and 8 none).
struct FBRegResults {
  static constexpr ULONG kWords = 19;
  enum Word : ULONG {
    kV = 0,
    kS = 1,
    kUY = 2,
    kScores = 3,
    kStdError = 4,
    kModelResidual = 5,
    kEigenValues = 6,
    kFirstGuidedWave = 9,  // 9-18: the Guided Wave products of PLS
  };
  DataType* words[kWords];
};

class QEM_API CalModel : public MvModel {
 public:
  // A null record makes a new one with the name and model type; a given one rebuilds the array.
  CalModel(const char* name, ULONG algId, ModelFBReg* record);
  ~CalModel() override;

  Matrix* GenAdjustmentSpectra(ULONG i) override;
  Matrix* GetAdjustmentSpectraYs(ULONG i) override;
  char* GetNumSmpInfo() override;
  ULONG GetDpVarTotal() override;
  MvName* GenYVarName(ULONG i) override;
  // One calibration file per Y (SPC), for a PCR or PLS model still linked to its run.
  bool WriteGalacticModel(const char* path) override;
  bool LoadInfo() override;
  CharBuff* GenInfo() override;
  float GetYMinLimit(ULONG i) override;
  float GetYMaxLimit(ULONG i) override;
  float GetCutoffMDist(float p, ULONG i) override;
  float GetCutoffFRatio(float p, ULONG i) override;
  float GetCutoffLeverage(ULONG i) override;
  // The model residual of Y i at its optimal factor count; 0 here.
  virtual float GetModRes(ULONG i);

  ModelFBReg* GetRecord() const { return fbreg_; }
  bool CreateResArray(ULONG n);
  void PopulateResArrayFromTagRefModel();
  void DeleteResArray();
  ULONG GetResCount() const { return resultCount_; }
  FBRegResults* GetResults(ULONG i) const { return i < resultCount_ ? &results_[i] : nullptr; }

  // 0-based Y indexes; the record member is set only while it is not held yet.
  void SetDpVarData(ULONG i, Matrix* v, Matrix* s, Matrix* uy);
  void SetTrainingSetScores(Matrix* scores, ULONG i);
  void SetStdErrorVec(ULONG i, Matrix* m);
  void SetModResVec(ULONG i, Matrix* m);
  void SetEigenValsMat(ULONG i, Matrix* m);
  Matrix* GetV(ULONG i) const { return word(i, FBRegResults::kV); }
  Matrix* GetS(ULONG i) const { return word(i, FBRegResults::kS); }
  Matrix* GetUY(ULONG i) const { return word(i, FBRegResults::kUY); }
  Matrix* GetTrainingSetScores(ULONG i) const { return word(i, FBRegResults::kScores); }
  Matrix* GetStdErrorVec(ULONG i) const { return word(i, FBRegResults::kStdError); }
  Matrix* GetModResVec(ULONG i) const { return word(i, FBRegResults::kModelResidual); }
  Matrix* GetEigenValsMat(ULONG i) const { return word(i, FBRegResults::kEigenValues); }
  // The standard-error matrix (its column 1 is the factor-select column) and the model residual.
  Matrix* GetFactorSelect(ULONG i) const { return GetStdErrorVec(i); }
  Matrix* GetModelResidualESS(ULONG i) const { return GetModResVec(i); }
  // Entry k (from 1) of column 1 of Y i's model residual; 0 without one.
  float GetModRes(ULONG i, ULONG k) const;

  void SetMeans(Vector* x, Vector* y);
  void SetNorms(Vector* x, Vector* y);
  void SetDpVarNames(MvNames* names);
  void SetAdjustmentSpectra(Matrix* m);
  void SetAdjustmentSpectraYs(Matrix* m);
  // i counted from 1; nothing for 0 or beyond the Ys.
  void SetOSCproducts(ULONG i, Matrix* weights, Matrix* loadings);
  Matrix* GenOSCWeights(ULONG i) const;
  Matrix* GenOSCLoadings(ULONG i) const;

  void SetBestComponent(ULONG i, ULONG k);
  ULONG GetBestComponent(ULONG i) const;
  void SetLimits(ULONG i, float lower, float upper);
  const char* GetSubResultName(ULONG i) const { return fbreg_ ? fbreg_->GetSubResultName(i) : nullptr; }
  ULONG GetSampleTotal() const { return fbreg_ ? fbreg_->GetNumSamples() : 0; }
  ULONG GetNumSmps() const { return GetSampleTotal(); }
  ULONG GetNumOSCcomps() const { return fbreg_ ? fbreg_->GetNumOSCComponents() : 0; }
  float GetOSCtolerance() const { return fbreg_ ? fbreg_->GetOSCTolerance() : 0.0f; }
  float GetTotalSumOfSquares() const { return sumOfSquares_; }

  Vector* GetMeansX() { return kept(xMeans_, kFBRegXMeans); }
  Vector* GetNormsX() { return kept(xNorms_, kFBRegXNorms); }
  Vector* GetMeansY() { return kept(yMeans_, kFBRegYMeans); }
  Vector* GetNormsY() { return kept(yNorms_, kFBRegYNorms); }

  // The k largest eigenvalues of Y i's training scores (i from 1), k its best component.
  Vector* GenEigVals(ULONG i);

  bool UpdateCal();
  bool SaveOSCproducts(MvhlFile* file);
  bool LoadOSCproducts(MvhlFile* file);

 protected:
  // Whether the OSC products travel in the model stream: after version 311 and with OSC.
  bool OSCStreamed() const { return IsAfterVersion(311) && GetNumOSCcomps() > 0; }
  // The file kinds a regression record offers: binary always; the text kinds for PCR and PLS;
  // the calibration file for PCR and PLS and the Guided Wave file for PLS, each while linked.
  bool RecordRuleCanSave(ULONG type) const;
  // A matrix component of Y i's sub-result (0-based i), or null.
  Matrix* ResultMatrix(const char* component, ULONG i) const;
  // Best component and Y limits of every Y from its sub-result record; the class sizes too when
  // sizes is given (entry i + 1 for Y i).
  void TakeBestAndLimits(Vector* sizes);
  // The column sums of "ESSValidated" when validated and present, else "ResSumSquares"; false
  // when the sums cannot be made.
  bool TakeModelResidual(ULONG i, bool validatedESS);
  void TakeOSCAndEigenvalues(ULONG i, bool eigenvalues);

 private:
  Matrix* word(ULONG i, ULONG w) const;
  void setWord(ULONG i, ULONG w, Matrix* m);
  bool setPerYMember(ULONG i, ULONG member, Matrix* m, bool always);
  bool setRecordMember(ULONG member, DataType* object, bool always);
  Vector* kept(Vector*& slot, ULONG member);
  void takeAdjustmentSpectra(ULONG h);

  FBRegResults* results_ = nullptr;
  ULONG resultCount_ = 0;
  float sumOfSquares_ = 0;
  Vector* xMeans_ = nullptr;
  Vector* xNorms_ = nullptr;
  Vector* yMeans_ = nullptr;
  Vector* yNorms_ = nullptr;
  Matrix* adjustYs_ = nullptr;
  ModelFBReg* fbreg_ = nullptr;
};
