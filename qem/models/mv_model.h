#pragma once
// A model the workspace holds: its stored record, the result it was made from, and the operations
// the drivers give it. Every operation has a base answer, so a model overrides what it serves.
#include <cstdio>

#include "platform/kernel/types.h"
#include "qem/models/model_base.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/data/ref_class.h"

class CharBuff;
class TransformOptions;

class QEM_API MvModel : public RefClass {
 public:
  // Takes over the record (null: an empty one).
  explicit MvModel(ModelBase* stored = nullptr);
  ~MvModel() override;
  MvModel(const MvModel&) = delete;
  MvModel& operator=(const MvModel&) = delete;

  ModelBase* GetModelBase() const { return stored_; }
  const char* GetName() const { return stored_ ? stored_->GetModelName() : ""; }
  void SetName(const char* name) {
    if (stored_) stored_->SetModelName(name);
  }
  // The result the model was made from, kNoHandle for none.
  void SetAlgResultSource(ULONG resultHandle);
  ULONG GetAlgResultSource() const { return source_; }
  // A mark the model set's sweeps use.
  bool GetMark() const { return mark_; }
  void SetMark(bool mark) { mark_ = mark; }

  virtual bool RetrieveInfo(CharBuff* text);
  virtual bool PrepareAlgLinkedMod();
  virtual TransformOptions* GetXFOptions();
  virtual bool WriteAsciiModel(FILE* file);
  virtual bool WriteAsciiEnhancedModel(FILE* file);
  virtual bool WriteGalacticModel(const char* path);
  virtual bool WriteGuidedWaveModel(const char* path);

 private:
  ModelBase* stored_;
  ULONG source_;
  bool mark_;
};
