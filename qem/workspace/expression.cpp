/*
 * Keeps a result's identity as three separate values, a counted name and two handles, which
 * SetAlgResID takes from an AlgResultID and GetAlgResID packs into a fresh one.
 */
#include "qem/workspace/expression.h"

#include "qem/algorithms/alg_result_id.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

Expression::Expression(const char* verb, AlgResultID* id, LONG first, LONG second)
    : TextString(verb ? verb : "", kExpressionStringKind), algName_(nullptr), xclHandle_(kNoHandle), resultHandle_(kNoHandle),
      first_(first), second_(second) {
  // algName_ must already be null here, because SetAlgResID releases whatever it holds.
  SetAlgResID(id);
}

Expression::Expression(Expression& other)
    : TextString(other.Text() ? other.Text() : "", kExpressionStringKind), algName_(nullptr), xclHandle_(other.xclHandle_),
      resultHandle_(other.resultHandle_), first_(other.first_), second_(other.second_) {
  // A source without a name leaves the copy's null.
  if (other.algName_) {
    algName_ = new MvName(other.algName_->Text(), 0);
    // Without memory for a copy the name is shared, as SetAlgResID shares a result's name.
    if (!algName_) algName_ = other.algName_;
    algName_->AddRef();
  }
}

Expression::~Expression() {
  if (algName_) algName_->Release();
}

AlgResultID* Expression::GetAlgResID() const {
  AlgResultID* id = new AlgResultID(algName_, resultHandle_, xclHandle_);
  if (NoMemoryFor(id, "Expression::GetAlgResID")) return nullptr;
  id->AddRef();
  return id;
}

void Expression::SetAlgResID(AlgResultID* id) {
  MvName* name = id ? id->GetAlgName() : nullptr;
  // The new name is referenced before the old one is released, so setting the same name again
  // cannot free it in between.
  if (name) name->AddRef();
  if (algName_) algName_->Release();
  algName_ = name;
  resultHandle_ = id ? id->GetResultHandle() : kNoHandle;
  xclHandle_ = id ? id->GetXclHandle() : kNoHandle;
}
