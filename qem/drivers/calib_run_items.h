#pragma once
// The requests a factor-regression driver makes of a PLS-family run server (the PLS run and the
// PLS-DA run answer them with the same entries and item numbers), and the items of one Y or class
// of a run in the order a result keeps them.
#include <string>

#include "interfaces/algservers/pls.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/counted.h"
#include "qem/workspace/result_functions.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace calibrun {

constexpr unsigned char kMaxByte = 255;
constexpr ULONG kThresholdCount = 5;

inline BYTE AsByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

// The array as a new object of that kind (count 0); the array is destroyed either way.
inline DataType* FromArray(SAFEARRAY* values, VarType kind, ULONG cols, ULONG rows) {
  DataType* made = values ? GenDatatypeFromSA(values, kind, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Adds an item the result holds from now on; a null item (a failed request) is left out.
inline bool AddItem(ULONG root, const char* name, DataType* item, const char* sub = nullptr, bool flag = true) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

template <class Server>
Matrix* RunMatrix(Server* server, ULONG which, ULONG y, ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetResultMatrix(AsByte(which), y, AsByte(count), &cols, &rows, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Matrix*>(FromArray(values, DT_Matrix, cols, rows));
}

template <class Server>
Vector* ScalingVector(Server* server, ULONG which, bool yBlock) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetScalingVector(AsByte(which), yBlock ? VARIANT_TRUE : VARIANT_FALSE, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(FromArray(values, DT_Vector, 0, 0));
}

template <class Server>
Vector* OptimalFactors(Server* server) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetOptimalFactors(&values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(FromArray(values, DT_Vector, 0, 0));
}

// Components x 5: row k the thresholds at k factors; a row the server does not give keeps zeros.
template <class Server>
Matrix* OutlierThresholds(Server* server, ULONG y, ULONG components, const char* source) {
  auto* table = new Matrix(kThresholdCount, components);
  if (NoMemoryFor(table, source)) return nullptr;
  for (ULONG k = 1; k <= components; ++k) {
    Counted<Matrix> t = Counted<Matrix>::Hold(RunMatrix(server, PLS_MAT_OUTLIER_THRESHOLDS, y, k));
    if (!t || t->GetCols() < 1 || t->GetRows() < kThresholdCount) continue;
    for (ULONG j = 1; j <= kThresholdCount; ++j) table->Set(j, k, t->Get(1, j));
  }
  return table;
}

// Column 1 of m as a new vector of its own.
inline Vector* FirstColumn(Matrix* m, const char* source) {
  if (!m || m->GetCols() < 1) return nullptr;
  auto* v = new Vector(m->GetRows(), 0);
  if (NoMemoryFor(v, source)) return nullptr;
  for (ULONG r = 1; r <= m->GetRows(); ++r) v->Set(r, m->Get(1, r));
  return v;
}

// The run items of Y y (from 0) under folder, in the order of a fitted result.
template <class Server>
void AddRunItems(Server* server, ULONG root, const char* folder, ULONG y, ULONG components, bool validated,
                 ULONG oscComponents, const char* source) {
  AddItem(root, "Score", RunMatrix(server, PLS_MAT_SCORES, y, 0), folder);
  AddItem(root, "U", RunMatrix(server, PLS_MAT_U, y, 0), folder);
  AddItem(root, "V", RunMatrix(server, PLS_MAT_V, y, 0), folder);
  AddItem(root, "S", RunMatrix(server, PLS_MAT_S, y, 0), folder);
  AddItem(root, "UY", RunMatrix(server, PLS_MAT_UY, y, 0), folder);
  AddItem(root, "Errors", RunMatrix(server, PLS_MAT_ERRORS, y, 0), folder);
  Matrix* eigen = RunMatrix(server, PLS_MAT_EIGENVALUES, y, 0);
  Counted<Matrix> heldEigen = Counted<Matrix>::Hold(eigen);
  AddItem(root, "Eigenvalues Matrix", eigen, folder);
  AddItem(root, "Eigenvalues Vector", FirstColumn(eigen, source), folder);
  AddItem(root, "OutlierDiagThresholds", OutlierThresholds(server, y, components, source), folder);
  AddItem(root, "ResSumSquares", RunMatrix(server, PLS_MAT_RES_SUM_SQUARES, y, 0), folder);
  if (validated) {
    AddItem(root, "PredVal", RunMatrix(server, PLS_MAT_VALIDATED_Y, y, 0), folder);
    AddItem(root, "ESSValidated", RunMatrix(server, PLS_MAT_VALIDATED_ESS, y, 0), folder);
    AddItem(root, "MahalDistValidated", RunMatrix(server, PLS_MAT_VALIDATED_MAHAL, y, 0), folder);
  }
  AddItem(root, "Scores Nipals", RunMatrix(server, PLS_MAT_NIPALS_SCORES, y, 0), folder);
  AddItem(root, "Loading Nipals", RunMatrix(server, PLS_MAT_NIPALS_LOADINGS, y, 0), folder);
  if (oscComponents > 0) {
    AddItem(root, "DOSCweights", RunMatrix(server, PLS_MAT_OSC_WEIGHTS, y, 0), folder);
    AddItem(root, "DOSCloadings", RunMatrix(server, PLS_MAT_OSC_LOADINGS, y, 0), folder);
    AddItem(root, "DOSCscores", RunMatrix(server, PLS_MAT_OSC_SCORES, y, 0), folder, false);
  }
}

}  // namespace calibrun
