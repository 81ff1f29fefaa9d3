#pragma once
// The partial least squares model: a CalModel of model type 5, filled per Y from the linked PLS
// result, written as a text model in both forms; it notes whether the result holds what a Guided
// Wave file needs.
#include "qem/models/cal_model.h"

class QEM_API PlsModel : public CalModel {
 public:
  PlsModel(const char* name, ModelFBReg* record);

  bool CanSaveType(ULONG type) override;
  bool WriteAsciiModel(FILE* file) override;
  bool WriteAsciiEnhancedModel(FILE* file) override;
  bool UpdateAlgLinked() override;
  float GetModRes(ULONG i) override;

  bool GetGuidedWaveFlag() const { return guidedWave_ != 0; }
  bool DoASCIIModelWrite(FILE* file, bool enhanced);

 private:
  bool writeEnhancedY(FILE* file, ULONG i, ULONG k);
  ULONG guidedWave_ = 0;
};
