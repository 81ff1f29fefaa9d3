#pragma once
// The PLS discriminant model: a CalModel of model type 12 whose Ys are the classes of a class
// variable. It has no text file form.
#include "qem/models/cal_model.h"

class QEM_API PlsDAModel : public CalModel {
 public:
  PlsDAModel(const char* name, ModelFBReg* record);

  bool CanSaveType(ULONG type) override;
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;

  // Replaces the record's class sizes by a converted copy.
  void SetClassSize(Vector* sizes);
  // The class value of class i + 1.
  LONG GetClassNameAsLong(ULONG i) const;
};
