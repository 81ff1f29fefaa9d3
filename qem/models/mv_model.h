#pragma once
// A model the workspace holds: one stored record (a ModelBase or a derivative, held by a tag) and,
// while it is linked, the handle of the result set it was made from and fills its record from.
// Each algorithm's model derives from it; every operation has a base answer, so a model overrides
// what it serves.
#include <cstdio>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/model_base.h"
#include "velmar/data/set_manager.h"

class BaseRes;
class CharBuff;
class DataBitmap;
class DataType;
class Matrix;
class MvName;
class TransformOptionsTR;
class Vector;

// What a driver describes a model with: an object the model keeps a reference on, and a value.
struct ModelDescriptor {
  RefClass* m_pObject;
  ULONG m_uWord1;
  ULONG m_uWord2;
  ULONG m_uValue;
};

class QEM_API MvModel : public Element {
 public:
  static constexpr ULONG kNoResult = 0xFFFFFFFFu;

  MvModel(const char* name, ULONG algId);
  ~MvModel() override;
  MvModel(const MvModel&) = delete;
  MvModel& operator=(const MvModel&) = delete;

  // The model's name is its record's model name.
  const char* GetName() override;
  void SetName(const char* name) override;

  virtual Matrix* GenAdjustmentSpectra(ULONG i);
  virtual Matrix* GetAdjustmentSpectraYs(ULONG i);
  virtual const char* GetAlgName();
  // A new text from i_malloc (the caller i_frees it).
  virtual char* GetNumSmpInfo();
  virtual DataType* GenModClassInfo();
  virtual DataType* GenAdjustClassInfo();
  virtual ULONG GetClassTotal();
  virtual float GetClassNameA(ULONG i);
  virtual ULONG GetDpVarTotal();
  virtual MvName* GenYVarName(ULONG i);
  virtual bool CanSaveType(ULONG type);
  virtual bool WriteAsciiModel(FILE* file);
  virtual bool WriteAsciiEnhancedModel(FILE* file);
  virtual bool WriteGalacticModel(const char* path);
  virtual bool WriteGuidedWaveModel(const char* path);
  virtual ULONG PrepareAlgLinkedMod();
  virtual bool UpdateAlgLinked();
  virtual bool LoadInfo();
  virtual CharBuff* GenInfo();
  virtual float GetYMinLimit(ULONG i);
  virtual float GetYMaxLimit(ULONG i);
  virtual float GetCutoffMDist(float p, ULONG i);
  virtual float GetCutoffFRatio(float p, ULONG i);
  virtual float GetCutoffSmpResid(float p, ULONG i);
  virtual float GetCutoffClassFit(float p, ULONG i);
  virtual float GetCutoffClassDist(float p, ULONG i);
  virtual float GetCutoffLeverage(ULONG i);

  ModelBase* GetModelBase() const { return record_; }
  ULONG GetScalingMethod() const { return record_ ? record_->GetScaling() : 0; }
  void SetScalingMethod(ULONG s);
  ULONG GetValidationMethod() const { return record_ ? record_->GetValidation() : 0; }
  void SetValidationMethod(ULONG v);
  ULONG GetLeaveOutNumber() const { return record_ ? record_->GetLeaveOutNumber() : 0; }
  void SetLeaveOutNumber(ULONG n);
  ULONG GetXVarsIncl() const { return record_ ? record_->GetXVarsIncl() : 0; }
  void SetXVarsIncl(ULONG n);
  ULONG GetXVarsTotal() const { return record_ ? record_->GetXVarsTotal() : 0; }
  void SetXVarsTotal(ULONG n);
  ULONG GetComponentTotal() const { return record_ ? record_->GetComponentTotal() : 0; }
  void SetComponentTotal(ULONG n);
  ULONG GetModelType() const { return record_ ? record_->GetModelType() : 0; }
  ULONG GetAdjustSig() const { return record_ ? record_->GetAdjustSig() : 0; }
  void SetAdjustSig(ULONG n);
  const char* GetClassVarName() const { return record_ ? record_->GetClassVarName() : nullptr; }
  void SetClassVarName(MvName* name);
  void SetXclName(MvName* name);
  TransformOptionsTR* GetXFOptions() const { return record_ ? record_->GetXFOptions() : nullptr; }
  bool SetXFOptions(TransformOptionsTR* options) { return record_ && record_->SetXFOptions(options); }
  bool IsAnyTransformMethodUsed() const { return record_ && record_->IsAnyTransformMethodUsed(); }
  ULONG GetModelVersion() const { return record_ ? record_->GetModelVersion() : 0; }
  void SetModelVersion(ULONG v);

  // The language text of the scaling (1200-1205).
  const char* GetScalingMethodString() const;
  // A new bitmap of the excluded columns, or null without a column bitmap.
  DataBitmap* GenColumnBitmap() const;

  bool IsVersion(ULONG v) const { return GetModelVersion() == v; }
  bool IsAfterVersion(ULONG v) const { return GetModelVersion() > v; }
  bool IsAtOrAfterVersion(ULONG v) const { return GetModelVersion() >= v; }
  void SetModelVersionToCurrent() { SetModelVersion(kModelVersionCurrent); }
  bool CanUseModelToPredict() const { return isAlgLinked() || !IsVersion(kModelVersionInitial); }

  void SetAlgResultSource(ULONG resultHandle);
  ULONG GetAlgResultSource() const { return resultHandle_; }
  bool isAlgLinked() const { return record_ && record_->GetFromAlgResult(); }
  ULONG BaseResHEXCLUDE() const;
  // 0 for a model that is not linked.
  ULONG RetrieveInfo();

  void MarkForOutput() { mark(&ModelBase::SetOutputMark, true); }
  void MarkForDelete() { mark(&ModelBase::SetDeleteMark, true); }
  // Keeps a copy of the new name, when one is given, until RealizeRename.
  void MarkForRename(const char* name);
  void UnmarkOutput() { mark(&ModelBase::SetOutputMark, false); }
  void UnmarkDelete() { mark(&ModelBase::SetDeleteMark, false); }
  void UnmarkRename() { mark(&ModelBase::SetRenameMark, false); }
  bool isMarkedForOutput() const { return record_ && record_->GetOutputMark(); }
  bool isMarkedForDelete() const { return record_ && record_->GetDeleteMark(); }
  bool isMarkedForRename() const { return record_ && record_->GetRenameMark(); }
  void RealizeRename();

  void SetModDescriptor(ModelDescriptor* descriptor);
  RefClass* GetModDescriptorObject() const { return descriptor_; }
  ULONG GetModDescriptorValue() const { return descriptorValue_; }

  // The computed transform vectors and masks of the linked result, fetched into the record.
  void SetEnhancedXformResults(ULONG role);
  DataType* GenEnhancedXformResults(ULONG role) const;

  // Pieces of the model text files (model_text.cpp): numbers "%.*e" with precision 5, each line
  // ended by "\n" on a text-mode file.
  bool WriteEntireVector(FILE* file, Vector* v, bool asInteger);
  // The vector of the included X variables spread over all X variables, fill at the excluded.
  bool WriteXVector(FILE* file, Vector* v, float fill, bool asInteger);
  bool WriteBitmapAsVector(FILE* file, DataBitmap* bitmap);
  bool WriteAsciiTransforms(FILE* file);
  bool WriteAsciiEnhancedTransforms(FILE* file);
  bool WriteAsciiScaling(FILE* file);
  bool WriteAsciiValidation(FILE* file);
  bool WriteAsciiNumSamples(FILE* file);
  bool WriteAsciiInclusionBitmap(FILE* file);
  bool WriteAsciiEnhancedTransformMasks(FILE* file);
  bool WriteAsciiEnhancedTransformOther(FILE* file);
  // Whether a transform is one the plain text form cannot express.
  bool UsesNewTransforms() const;
  // V S^-1 UY over the first k factors (one column per Y), with one reference; null when S does
  // not invert or the shapes do not fit.
  static Matrix* CalcRegression(ULONG k, Matrix* s, Matrix* v, Matrix* uy);

 protected:
  // Takes a tag on the record (the model's own); false when none could be taken.
  bool AdoptRecord(ModelBase* record);
  // The result-set object of the linked result, or null.
  BaseRes* LinkedResult() const;
  bool IsUpdated() const { return updated_ != 0; }

 private:
  void mark(void (ModelBase::*set)(bool), bool on) {
    if (record_) (record_->*set)(on);
  }
  void fillAudit(BaseRes* result);
  void fillXNames();

  RefClass* descriptor_;
  ModelBase* record_;
  ULONG recordTag_;
  ULONG descriptorValue_;
  ULONG resultHandle_;
  ULONG updated_;
};
