#pragma once
// Matrices across the server boundary: one-dimensional arrays of single-precision values stored
// column after column, with their column and row counts beside them. Whoever makes or receives
// an array destroys it.
#include <string>

#include <Eigen/Dense>

#include "platform/com/safearray.h"

constexpr float kServerMissing = 1e38f;

// A new VT_R4 array of m (rows by columns) with cols and rows set; a NaN or a value beyond the
// single-precision range goes out as 1e38. Null when memory is short.
SAFEARRAY* MatrixToSafeArray(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows);
// The array's cols by rows values into out (rows by columns). Refused with a text: no array, a
// type other than VT_R4, another dimension count, or an element count other than cols x rows.
// out is left as it was on a refusal.
HRESULT SafeArrayToMatrix(SAFEARRAY* array, ULONG cols, ULONG rows, Eigen::MatrixXd& out, std::string& error);
