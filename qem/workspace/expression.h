#pragma once
// Names a computed component of a result set: the algorithm verb (the text), the algorithm, the
// result's root node and exclusion set, and the verb's two arguments.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/text_string.h"

class AlgResultID;
class MvName;

// Verb texts grow in steps of this many characters.
constexpr UINT kExpressionStringKind = 4;

class QEM_API Expression : public TextString {
 public:
  Expression(const char* verb, AlgResultID* id, LONG first, LONG second);
  Expression(Expression& other);
  ~Expression() override;
  Expression& operator=(const Expression&) = delete;

  // A new identity with one reference for the caller.
  AlgResultID* GetAlgResID() const;
  // Null clears the three to no name and -1.
  void SetAlgResID(AlgResultID* id);
  MvName* GetAlgName() const { return algName_; }
  ULONG GetXclHandle() const { return xclHandle_; }
  ULONG GetResultHandle() const { return resultHandle_; }
  LONG GetFirstArg() const { return first_; }
  LONG GetSecondArg() const { return second_; }

 private:
  MvName* algName_;
  ULONG xclHandle_;
  ULONG resultHandle_;
  LONG first_;
  LONG second_;
};
