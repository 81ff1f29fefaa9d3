/*
 * Converts matrices to and from flat single-precision arrays, walking column after column in both
 * directions, so element k of an array with r rows is row k % r of column k / r. Going out, a
 * value that a float cannot hold becomes the missing marker. Coming in, shape and type are checked
 * before the data is touched, and values are only widened, so a marker comes back as about 1e38
 * and not as NaN.
 */
#include "components/algservers/common/server_arrays.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

float Outgoing(double v) {
  // NaN needs its own test, since every comparison with it is false; infinity is caught by the
  // range test.
  if (std::isnan(v) || std::fabs(v) > std::numeric_limits<float>::max()) return kServerMissing;
  return static_cast<float>(v);
}

}  // namespace

SAFEARRAY* MatrixToSafeArray(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows) {
  const uint64_t count = uint64_t(m.rows()) * uint64_t(m.cols());
  // Counted in 64 bits, and capped so that four bytes per value still fit a ULONG: 0x3FFFFFFF * 4
  // = 0xFFFFFFFC.
  if (!cols || !rows || count > 0x3FFFFFFFu) return nullptr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(count));
  if (!array) return nullptr;
  float* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
    SafeArrayDestroy(array);
    return nullptr;
  }
  for (Eigen::Index c = 0; c < m.cols(); ++c)
    for (Eigen::Index r = 0; r < m.rows(); ++r) *data++ = Outgoing(m(r, c));
  SafeArrayUnaccessData(array);
  *cols = static_cast<ULONG>(m.cols());
  *rows = static_cast<ULONG>(m.rows());
  return array;
}

HRESULT SafeArrayToMatrix(SAFEARRAY* array, ULONG cols, ULONG rows, Eigen::MatrixXd& out, std::string& error) {
  if (!array) {
    error = "No array was given.";
    return E_POINTER;
  }
  if (SafeArrayGetDim(array) != 1) {
    error = "The array is not one-dimensional.";
    return E_INVALIDARG;
  }
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_R4) {
    error = "The array does not hold single-precision values.";
    return E_INVALIDARG;
  }
  // The cast widens the product: in 32 bits, 65536 by 65536 would wrap to 0 and match an empty
  // array.
  const uint64_t want = uint64_t(cols) * rows;
  if (array->rgsabound[0].cElements != want || array->cbElements != sizeof(float)) {
    error = "The array does not hold columns times rows values.";
    return E_INVALIDARG;
  }
  // No values, yet billions of columns: the count alone would drive every loop over the matrix.
  if (want == 0 && (cols || rows)) {
    error = "An empty array has neither columns nor rows.";
    return E_INVALIDARG;
  }
  const float* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(const_cast<float**>(&data))))) {
    error = "The array cannot be read.";
    return E_INVALIDARG;
  }
  Eigen::MatrixXd read(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) read(r, c) = *data++;
  SafeArrayUnaccessData(array);
  out = std::move(read);
  return S_OK;
}
