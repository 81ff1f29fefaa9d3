#pragma once
// The ALS curve-resolution servers: the run server (runs and the rebinding of stored results) and
// the prediction server (amounts of new samples against a stored model). Matrices go out as
// VT_R4 one-dimensional arrays, column after column, with their column and row counts. A failing
// entry returns a negative status and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {78144E3D-97F6-4A44-AC92-F36CDDA64D8F}
constexpr CLSID CLSID_ALSRun = {0x78144E3D, 0x97F6, 0x4A44, {0xAC, 0x92, 0xF3, 0x6C, 0xDD, 0xA6, 0x4D, 0x8F}};
// {11B53ED2-A82E-4347-BA28-A3387843CCA9}
constexpr IID IID_IUALSRun = {0x11B53ED2, 0xA82E, 0x4347, {0xBA, 0x28, 0xA3, 0x38, 0x78, 0x43, 0xCC, 0xA9}};
// {83672F5B-9C5E-4258-AC3C-C652C84F6695}
constexpr IID IID_IUALSReload = {0x83672F5B, 0x9C5E, 0x4258, {0xAC, 0x3C, 0xC6, 0x52, 0xC8, 0x4F, 0x66, 0x95}};
// {2CAA85A9-AEEC-4B96-8FE2-D9A2D603A42B}
constexpr CLSID CLSID_ALSPredict = {0x2CAA85A9, 0xAEEC, 0x4B96, {0x8F, 0xE2, 0xD9, 0xA2, 0xD6, 0x03, 0xA4, 0x2B}};
// {E7BDA0F3-140A-40FE-A340-39B3E469295B}
constexpr IID IID_IUALSPredict = {0xE7BDA0F3, 0x140A, 0x40FE, {0xA3, 0x40, 0x39, 0xB3, 0xE4, 0x69, 0x29, 0x5B}};

// Run matrices (n included samples, m included variables, F = N = the maximum number of sources,
// s a source count from 1 to N; a count of 0 means the current solution).
enum ALSMatrix : unsigned char {
  ALS_MAT_EIGENVALUES = 0,      // F x 3: squared singular value, percent, cumulative percent
  ALS_MAT_LOADINGS = 1,         // m x F
  ALS_MAT_SCORES = 2,           // n x F
  ALS_MAT_PROFILES = 3,         // m x N at s, zero beyond s; makes s current
  ALS_MAT_AMOUNTS = 4,          // n x N at s, zero beyond s; makes s current
  ALS_MAT_INIT_PROFILES = 5,    // m x s
  ALS_MAT_INIT_AMOUNTS = 6,     // n x s
  ALS_MAT_RESIDUALS = 7,        // n x m at s
  ALS_MAT_RECONSTRUCTED = 8,    // n x m at s
  ALS_MAT_LACK_OF_FIT = 9,      // N x 1: 100 sqrt(sum E^2 / sum X^2) at s = 1..N
};
enum ALSVector : unsigned char {
  ALS_VEC_OFFSET = 0,  // m preprocessing offsets
  ALS_VEC_FACTOR = 1,  // m preprocessing divisors
};
// Prediction matrices (p new samples, s the model's sources).
enum ALSPredictMatrix : unsigned char {
  ALS_PRED_AMOUNTS = 0,        // p x s
  ALS_PRED_RESIDUALS = 1,      // p x m
  ALS_PRED_RECONSTRUCTED = 2,  // p x m
};

struct IUALSRun : IUnknown {
  // 3 to 6: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7: a VT_R4 one-dimensional array.
  virtual HRESULT GetResultVector(BYTE which, SAFEARRAY** values) = 0;
  // 8, 9: of the current solution; the convergence is the last relative change in lack of fit.
  virtual HRESULT GetIterations(ULONG* iterations) = 0;
  virtual HRESULT GetConvergence(float* convergence) = 0;
  // 10: the current source count.
  virtual HRESULT GetOptimalSources(ULONG* sources) = 0;
  // 11: the N pure picks, 1-based variables ("from Columns") or samples ("from Rows"), in pick
  // order, as a VT_R4 one-dimensional array.
  virtual HRESULT GetPureIndices(SAFEARRAY** indices) = 0;
  // 12
  virtual HRESULT GetResultMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 13: computes the run of a run-options node (RunOptionsALS, its parent the data subset);
  // flags is 0. A refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG flags) = 0;

 protected:
  ~IUALSRun() = default;
};

struct IUALSReload : IUnknown {
  // 3: rebinds a stored run to the data of a run-options node: X is rebuilt with the run's
  // transforms and the stored offset and factor (m each); the N 1-based pure indices and the
  // padded profiles (m x N) and amounts (n x N) at count are taken as stored, and recomputed
  // when null. count becomes current; other counts are computed when asked.
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** pure,
                                SAFEARRAY** profilesPadded, SAFEARRAY** amountsPadded, ULONG count) = 0;

 protected:
  ~IUALSReload() = default;
};

struct IUALSPredict : IUnknown {
  // 3: reads the stored model record (ModelALS) of a model node.
  virtual HRESULT LoadModel(STOR_VANE_ID model) = 0;
  // 4: the amounts of the included samples of a data-subset node, by non-negative least squares
  // when the model's amounts are non-negative, else by least squares, closed when the model's
  // amounts are.
  virtual HRESULT PredictNode(STOR_VANE_ID data) = 0;
  // 5; count is not used.
  virtual HRESULT GetPredictMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUALSPredict() = default;
};
