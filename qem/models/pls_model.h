#pragma once
// The partial least squares model: a CalModel of model type 5, filled per Y from the linked PLS
// result, written as a text model in both forms; it notes whether the result holds what a Guided
// Wave file needs, and writes those files (one per Y).
#include <cstdio>
#include <string>
#include <vector>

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

  // Guided Wave files. The products of Y i (0-based) from the linked result and the Y's
  // calibration values: words 9-18 of its results entry; false when a component is missing or
  // does not fit, or the scores have no pseudo-inverse.
  bool ComputeAndSetGWProducts(ULONG i, const std::vector<double>& y);
  // One file per Y (the path itself for one Y, else the Y's name after the path's base), all
  // written to temporaries and put in place only when every one is whole.
  bool WriteGuidedWaveModel(const char* path) override;
  // The file of Y y (from 1) under that name; a failed write deletes it.
  bool WriteGuidedWaveSingleYModel(const char* fileName, ULONG y);
  // Every value as a single-precision float; an empty vector counts as a failed write.
  static bool WriteGWVectorAsFloats(FILE* file, const std::vector<float>& values);
  // The decimal value at the start of each included X name (0 when there is none).
  bool WriteIncludedXNamesAsScalars(FILE* file);

 private:
  bool writeEnhancedY(FILE* file, ULONG i, ULONG k);
  ULONG guidedWave_ = 0;
};
