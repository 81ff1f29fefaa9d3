#pragma once
// The stored record of a model: which algorithm made it, its name and the algorithm's name, and
// whether it was made from a result of this workspace.
#include <string>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class CharBuff;

class QEM_API ModelBase : public MvObject {
 public:
  ModelBase(ULONG algID = 0, const char* modelName = nullptr, const char* algName = nullptr);
  virtual ~ModelBase() = default;

  ULONG GetAlgID() const { return algID_; }
  const char* GetModelName() const { return modelName_.c_str(); }
  void SetModelName(const char* name) { modelName_ = name ? name : ""; }
  const char* GetAlgName() const { return algName_.c_str(); }
  bool IsFromAlgResult() const { return fromAlgResult_; }
  void SetFromAlgResult(bool from) { fromAlgResult_ = from; }
  // The model's information text appended to the buffer; the base writes its name lines.
  virtual bool WriteRichInfo(CharBuff* text) const;

 private:
  ULONG algID_;
  std::string modelName_;
  std::string algName_;
  bool fromAlgResult_;
};
