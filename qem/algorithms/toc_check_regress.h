#pragma once
// The adjustment check of a regression model: besides the shared rules, every Y variable of the
// model must be among the data's included Y variables; then the masked X and Y rows.
#include "qem/algorithms/toc_check_base.h"

class Vector;

class QEM_API TOCcheck_regress : public TOCcheck_base {
 public:
  TOCcheck_regress(MvName* xclName, MvName* maskName, float missing);
  ~TOCcheck_regress() override;

  void SetYBlock(Matrix* block);
  void SetYNames(MvNames* names);

  // Holds the inputs and runs the rules in order: the model can adjust, the mask is found, the
  // model's Y names are all in the data (each absent one reported), the mask is sound.
  bool CheckData(MvNames* classNames, Matrix* classBlock, MvNames* yNames, Matrix* yBlock, MvModel* model);
  bool MatchOnAllModelYNames();

  // New matrices the caller owns: the masked rows of x; the masked Y rows, one column per model
  // Y variable in the model's order.
  Matrix* GenMaskedX(Matrix* x) const { return GenMaskedRows(x); }
  Matrix* GenMaskedY() const;

  Matrix* YBlock() const { return yBlock_; }
  MvNames* YNames() const { return yNames_; }

 private:
  Matrix* yBlock_ = nullptr;
  MvNames* yNames_ = nullptr;
  Vector* yMatch_ = nullptr;  // per model Y variable, its column in the Y block (0: absent)
};
