#pragma once
// The adjustment check of a pattern-recognition model: besides the shared rules, a KNN or SIMCA
// model's class variable must be in the data; then the masked X rows, the masked class values and
// the smallest class count among the transfer samples and the model's own.
#include "qem/algorithms/toc_check_base.h"

class Vector;

class QEM_API TOCcheck_patrec : public TOCcheck_base {
 public:
  TOCcheck_patrec(MvName* xclName, MvName* maskName, float missing);
  ~TOCcheck_patrec() override;

  // Holds the inputs and runs the rules in order: the model can adjust, the mask is found, the
  // class variable of a KNN or SIMCA model is found, the mask is sound.
  bool CheckData(MvNames* classNames, Matrix* classBlock, MvModel* model);
  bool ModClassVarMatch();

  Matrix* GenMaskedX(Matrix* x) const { return GenMaskedRows(x); }
  // A new vector of the class column's values at the masked rows; null without a class column.
  Vector* GenMaskedClasses() const;
  // The smallest class count of the masked samples, lowered by any smaller count the model keeps
  // for the same class; computed once (0 is never cached).
  ULONG SmallestClassCount();

  ULONG ClassColumn() const { return classColumn_; }
  Matrix* ClassTable() const { return classTable_; }

 private:
  ULONG classColumn_ = 0;
  Matrix* classTable_ = nullptr;
  ULONG smallest_ = 0;
};
