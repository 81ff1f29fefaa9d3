#pragma once
// The PCR servers. The run server computes a principal components regression per Y of a
// run-options node of the data store (or takes back a stored run through its reload
// interface) and then answers numbered result matrices per Y and the preprocessing vectors;
// the prediction server applies a stored PCR model to new data. Matrices go out as VT_R4
// one-dimensional arrays, column after column, with their column and row counts; 1e38 marks a
// value that does not exist. A failing entry returns a negative status and leaves its text as
// this thread's error object. Slot numbers count after the three IUnknown slots; the slots
// marked unused answer E_NOTIMPL.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// {8A4D2E61-57C3-4B90-9E1F-3D6A0C7B52E4}
constexpr CLSID CLSID_PCRRun = {0x8A4D2E61, 0x57C3, 0x4B90, {0x9E, 0x1F, 0x3D, 0x6A, 0x0C, 0x7B, 0x52, 0xE4}};
// {C27B9F04-6E18-4D3A-B5C9-81F2E0A64D17}
constexpr IID IID_IUPCRRun = {0xC27B9F04, 0x6E18, 0x4D3A, {0xB5, 0xC9, 0x81, 0xF2, 0xE0, 0xA6, 0x4D, 0x17}};
// {4E93A1C8-0B7D-45F2-8A36-D5C14E29B70F}
constexpr IID IID_IUPCRReload = {0x4E93A1C8, 0x0B7D, 0x45F2, {0x8A, 0x36, 0xD5, 0xC1, 0x4E, 0x29, 0xB7, 0x0F}};
// {71D0F3B5-A248-4C6E-9B17-E3084C5AD926}
constexpr CLSID CLSID_PCRPredict = {0x71D0F3B5, 0xA248, 0x4C6E, {0x9B, 0x17, 0xE3, 0x08, 0x4C, 0x5A, 0xD9, 0x26}};
// {B5E62C09-3F71-4A8D-86B4-1C9D7E05F3A2}
constexpr IID IID_IUPCRPredict = {0xB5E62C09, 0x3F71, 0x4A8D, {0x86, 0xB4, 0x1C, 0x9D, 0x7E, 0x05, 0xF3, 0xA2}};

// The largest factor count a run may ask (it travels as one byte).
constexpr unsigned kPCRMaxFactors = 255;

// Result matrices of one Y (n included samples, m included X variables, K factors computed, k a
// factor count; a count 0 asks for the optimal count of that Y, a count above K is refused).
// The items that take no count ignore it. X~ is the preprocessed X, X~ = U S V' truncated at K.
enum PcrMatrix : unsigned char {
  PCR_MAT_EIGENVALUES = 0,          // K x 3: s_a^2, its percent of the total sum of squares, cumulative
  PCR_MAT_ERRORS = 1,               // K x 6: RMSEV or RMSEC, PRESS val, r val, RMSEC, PRESS cal, r cal
  PCR_MAT_RES_SUM_SQUARES = 2,      // K x 1: X residual sum of squares at k
  PCR_MAT_FACTOR_SELECT = 3,        // K x 6 as item 1; asking it at k makes k the optimum of the Y
  PCR_MAT_Y_FIT = 4,                // n x 3 at k: measured, fitted, validated (1e38 without)
  PCR_MAT_SCORES = 5,               // n x K: U S = X~ V
  PCR_MAT_V = 6,                    // m x K orthonormal loadings
  PCR_MAT_S = 7,                    // K x K diagonal singular values
  PCR_MAT_U = 8,                    // n x K orthonormal
  PCR_MAT_UY = 9,                   // K x 1: U' y~
  // n x 5 at k: Mahalanobis distance (T2), studentized residual, F ratio, probability, leverage
  PCR_MAT_OUTLIER_DIAGNOSTICS = 10,
  PCR_MAT_OUTLIER_THRESHOLDS = 11,  // 5 x 1 at k, in the order of the diagnostics
  PCR_MAT_X_RESIDUALS = 12,         // n x m at k
  PCR_MAT_X_RECONSTRUCTED = 13,     // n x m at k
  PCR_MAT_REGRESSION = 14,          // m x 1 at k: b_k = V_k S_k^-1 UY_k
  PCR_MAT_CORRELATION = 15,         // m x 1: correlation of each X column with y
  PCR_MAT_VALIDATED_Y = 16,         // n x K: the left-out predictions at k = 1..K
  PCR_MAT_VALIDATED_ESS = 17,       // n x K: their squared errors
  PCR_MAT_VALIDATED_MAHAL = 18,     // n x K: the left-out samples' Mahalanobis distances
  PCR_MAT_TRANSFORMED_X = 19,       // n x m after the transforms, before the column preprocessing
  PCR_MAT_PREPROCESSED_X = 20,      // n x m after it
  PCR_MAT_OSC_WEIGHTS = 21,         // m x c
  PCR_MAT_OSC_LOADINGS = 22,        // m x c
  PCR_MAT_OSC_SCORES = 23,          // n x c
  PCR_MAT_X_OSC = 24,               // n x m: the preprocessed X after the OSC correction
  PCR_MAT_CONTRIBUTION_SCORES = 25, // n x m at k = a: x~_ij v_ja
};
enum PcrVector : unsigned char {
  PCR_VEC_MEANS = 0,  // offsets of the block
  PCR_VEC_NORMS = 1,  // divisors of the block
};

struct IUPCRRun : IUnknown {
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7: the optimal factor count of every Y, a VT_R4 one-dimensional array.
  virtual HRESULT GetOptimalFactors(SAFEARRAY** values) = 0;
  virtual HRESULT Unused8() = 0;
  // 9: which is a PcrVector; block 0 gives X's, -1 Y's (one entry per included Y).
  virtual HRESULT GetScalingVector(BYTE which, LONG block, SAFEARRAY** values) = 0;
  // 10: y counts from 0 over the included Y.
  virtual HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 11: runs a run-options node (RunOptionsPCR; its parent the data subset); reserved is 0. A
  // refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) = 0;

 protected:
  ~IUPCRRun() = default;
};

// The reload of a stored run, asked of a run server object. The arrays are one-dimensional
// VT_R4, column after column; the caller destroys them. Nothing is refitted: X is rebuilt from
// the node's data with the run's transforms and the given means and norms, and every later item
// answers from it and the stored factors. A refusal leaves the server as it was before the call
// that failed; a later reload of scaling starts afresh.
struct IUPCRReload : IUnknown {
  // 3: the run-options node of the stored run (its parent the data subset) and the X means and
  // norms (m each) and Y means and norms (one per Y).
  virtual HRESULT ReloadScaling(STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans,
                                SAFEARRAY** yNorms) = 0;
  // 4: y from 0. u n x K, s K x K, v m x K, uy K, errors K x 6 (or the 5 columns of old files),
  // eigenvalues K; the OSC arrays may be null; count is the chosen factor count.
  virtual HRESULT ReloadY(ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                          SAFEARRAY** eigenvalues, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) = 0;
  // 5: y from 0; components K; rows n; the validated predictions n x K, and (may be null) their
  // squared errors and Mahalanobis distances, n x K each.
  virtual HRESULT ReloadValidation(ULONG y, BYTE components, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** ess,
                                   SAFEARRAY** mahal) = 0;

 protected:
  ~IUPCRReload() = default;
};

// Prediction matrices of model Y y (n_p predicted samples, m model columns, K model factors, N
// adjustment rows, k a factor count: 0 asks for the model's chosen count of the Y, a count above
// K is refused). Items that take no count ignore it.
enum PcrPredictMatrix : unsigned char {
  // 8 x 1 at k over the samples with a matched measured Y: RMSEP, SEP, Bias, PRESS, r, Factors,
  // Slope and Intercept of predicted regressed on measured
  PCR_PDT_ERROR_ANALYSIS = 0,
  PCR_PDT_SCORES = 1,               // n_p x K: the projected scores x~ V
  PCR_PDT_OUTLIER_DIAGNOSTICS = 2,  // n_p x 5 at k, against the model's training samples
  PCR_PDT_OUTLIER_THRESHOLDS = 3,   // 5 x 1 at k
  PCR_PDT_Y = 4,                    // n_p x 3 at k: predicted, lower and upper limit
  PCR_PDT_Y_FIT = 5,                // n_p x 2 at k: measured (1e38 without a match), predicted
  PCR_PDT_X_RESIDUALS = 6,          // n_p x m at k
  PCR_PDT_X_RECONSTRUCTED = 7,      // n_p x m at k
  PCR_PDT_ADJUSTED_X = 8,           // N x m: the transfer rows after the adjustment
  PCR_PDT_X_OSC = 9,                // n_p x m: the preprocessed rows after the OSC correction
  PCR_PDT_CONTRIBUTION_SCORES = 10, // n_p x m at k = a: x~_ij v_ja
  PCR_PDT_SCORE_STATS = 11,         // 2 x K: mean and standard deviation of the model's scores
};

struct IUPCRPredict : IUnknown {
  // 3: reads the regression model record of a model node (a PCR model). adjustType 0 is none,
  // 1 bias, 2 ratio, 3 direct, 4 piecewise direct standardisation with window points; x holds
  // rows transfer samples (rows x m over the model's columns, in transformed units) and y their
  // Y values (rows x Ys, may be null). A refusal keeps the model loaded before.
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** x, SAFEARRAY** y) = 0;
  // 4: predicts the included samples of a data-subset node; p is the probability of the limits
  // and thresholds; match (may be null) holds per model Y the 1-based position among the
  // node's included Y of its measured values, 0 for none.
  virtual HRESULT PredictNode(STOR_VANE_ID data, float p, SAFEARRAY* match) = 0;
  // 5
  virtual HRESULT GetPredictMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUPCRPredict() = default;
};
