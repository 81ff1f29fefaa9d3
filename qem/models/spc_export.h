#pragma once
// The calibration-file export of a PCR or PLS model: one file of 32-bit floats per Y (a header,
// the spectral regions of the included X variables, the Y's name, scaled loadings, regression
// coefficients on the scaled scores, inverse eigenvalues, the model residual, and means and
// norms as the scaling has them). Every file goes to a temporary beside its target; they are put
// in place together only when every one is whole.
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class CalModel;
class Matrix;

class QEM_API SPC {
 public:
  static constexpr ULONG kHeaderWords = 63;
  static constexpr ULONG kNameWords = 15;
  static constexpr ULONG kErrOSC = 20951, kErrNotNumeric = 20952, kErrTransforms = 20953, kErrScaling = 20954;

  // Takes a reference on the model; the destructor gives it back.
  explicit SPC(CalModel* model);
  ~SPC();
  SPC(const SPC&) = delete;
  SPC& operator=(const SPC&) = delete;

  // The files of every Y: the path itself for one Y, else the path's base followed by the Y's
  // number. False when the model is refused or any file cannot be written whole (then no target
  // is touched).
  bool SaveSPCModel(const char* path);
  // The preprocessed included X of the model's run and its Y scaled as the model scales
  // (samples by columns); new matrices with one reference each, the caller's.
  bool GetData(ULONG modelType, Matrix*& x, Matrix*& y);

 private:
  bool Refused();
  bool NamesNumeric() const;
  void BuildHeader();
  // The model matrices of Y i (from 1), each column by column.
  struct Matrices {
    std::vector<float> loadings, coefficients, inverse;
  };
  bool ModelMatrices(ULONG i, const Matrix& x, const Matrix& y, Matrices& out) const;
  std::vector<float> NameWords(ULONG i) const;
  // The model residual, then the means and the norms the scaling keeps.
  bool Tail(ULONG i, ULONG xCount, std::vector<float>& tail) const;
  bool WriteY(const std::string& file, ULONG i, const Matrix& x, const Matrix& y) const;

  CalModel* model_;
  std::vector<float> header_;
  std::vector<float> regions_;  // per region: first, last, 1.0, count
};
