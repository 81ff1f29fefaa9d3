#pragma once
// The principal components regression model: a CalModel of model type 6, filled per Y from the
// linked PCR result, written as a text model in both forms.
#include "qem/models/cal_model.h"

class QEM_API PcrModel : public CalModel {
 public:
  PcrModel(const char* name, ModelFBReg* record);

  bool CanSaveType(ULONG type) override;
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  float GetModRes(ULONG i) override;

  void SetVandS(ULONG i, Matrix* v, Matrix* s);
  void SetUY(ULONG i, Matrix* uy);
  bool DoASCIIModelWrite(FILE* file, bool enhanced);
};
