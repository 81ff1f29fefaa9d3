#pragma once
// The checks a model adjustment needs before the transfer samples reach a prediction engine,
// shared by regression and pattern-recognition models: the model permits adjustment, the mask
// class variable exists and marks the transfer samples with 1 (and the others with 0). A checker
// serves one prediction; every failing rule declares its error (severity 2) and answers false.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class Matrix;
class MvModel;
class MvName;
class MvNames;

// Error numbers of the checks.
constexpr ULONG kTocMsgMissingObject = 20050;
constexpr ULONG kTocMsgModelYAbsent = 20981;
constexpr ULONG kTocMsgClassVarAbsent = 20983;
constexpr ULONG kTocMsgMaskBad = 20984;
constexpr ULONG kTocMsgCannotAdjust = 20986;

class QEM_API TOCcheck_base : public MvObject {
 public:
  // The exclusion subset's name (for messages), the mask's name and the missing value; each
  // object given is held with a reference.
  TOCcheck_base(MvName* xclName, MvName* maskName, float missing);
  virtual ~TOCcheck_base();
  TOCcheck_base(const TOCcheck_base&) = delete;
  TOCcheck_base& operator=(const TOCcheck_base&) = delete;

  // Each holds the new object (may be null) and lets the old one go.
  void SetClassBlock(Matrix* block);
  void SetModel(MvModel* model);
  void SetClassNames(MvNames* names);
  void SetXclName(MvName* name);
  void SetMaskName(MvName* name);

  // The rules; each declares why it fails.
  bool ModCanAdjust();
  bool MaskClassVarMatch();
  bool IsMaskOK();

  Matrix* ClassBlock() const { return classBlock_; }
  MvModel* Model() const { return model_; }
  MvNames* ClassNames() const { return classNames_; }
  ULONG MaskColumn() const { return maskColumn_; }
  float MissingValue() const { return missing_; }
  // The mask values exactly 1.0.
  ULONG MaskedCount() const;

 protected:
  // The 1-based position of the class variable of that name (exact, first one), or 0 when absent,
  // when there is no class block, or when its column holds only the missing value.
  ULONG FindClassVar(const char* name) const;
  bool IsMasked(ULONG row) const;
  // The rows of x (one per included sample, as in the class block) whose mask value is exactly
  // 1.0, in order; a new matrix, or null when x's rows do not match the class block.
  Matrix* GenMaskedRows(Matrix* x) const;
  const char* XclNameText() const;
  const char* MaskNameText() const;

 private:
  Matrix* classBlock_ = nullptr;
  ULONG maskColumn_ = 0;
  float missing_;
  MvModel* model_ = nullptr;
  MvNames* classNames_ = nullptr;
  MvName* xclName_ = nullptr;
  MvName* maskName_ = nullptr;
};
