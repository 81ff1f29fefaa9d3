#pragma once
// The PLS run server: one object computes a PLS1 regression per Y of a run-options node of the
// data store and then answers numbered result matrices per Y and the preprocessing vectors.
// Matrices go out as VT_R4 one-dimensional arrays, column after column, with their column and
// row counts; 1e38 marks a value that does not exist. A failing entry returns a negative status
// and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// {3F799E48-122C-4001-8D78-3DC35CB43C00}
constexpr CLSID CLSID_PLSRun = {0x3F799E48, 0x122C, 0x4001, {0x8D, 0x78, 0x3D, 0xC3, 0x5C, 0xB4, 0x3C, 0x00}};
// {5BDDE481-8372-4F4E-978E-A0EE6C9448E0}
constexpr IID IID_IUPLSRun = {0x5BDDE481, 0x8372, 0x4F4E, {0x97, 0x8E, 0xA0, 0xEE, 0x6C, 0x94, 0x48, 0xE0}};

// The largest factor count a run may ask (it travels as one byte).
constexpr unsigned kPLSMaxFactors = 255;

// Result matrices of one Y (n included samples, m included X variables, K factors computed, k a
// factor count; a count 0 asks for the optimal count of that Y, a count above K is refused).
// The items that take no count ignore it.
enum PlsMatrix : unsigned char {
  PLS_MAT_EIGENVALUES = 0,          // K x 3: X variance of factor a, its percent, cumulative percent
  PLS_MAT_ERRORS = 1,               // K x 6: RMSEV or RMSEC, PRESS val, r val, RMSEC, PRESS cal, r cal
  PLS_MAT_RES_SUM_SQUARES = 2,      // K x 1: X residual sum of squares at k
  PLS_MAT_FACTOR_SELECT = 3,        // K x 6 as item 1; asking it at k makes k the optimum of the Y
  PLS_MAT_Y_FIT = 4,                // n x 3 (5) at k: measured, [validated, its residual,] fitted, residual
  PLS_MAT_SCORES = 5,               // n x K: U S, that is the preprocessed X times V
  PLS_MAT_V = 6,                    // m x K: the NIPALS weights
  PLS_MAT_S = 7,                    // K x K upper bidiagonal
  PLS_MAT_U = 8,                    // n x K orthonormal
  PLS_MAT_UY = 9,                   // K x 1: U' y
  // n x 5 at k: Mahalanobis distance (T2), studentized residual, F ratio, probability, leverage
  PLS_MAT_OUTLIER_DIAGNOSTICS = 10,
  PLS_MAT_OUTLIER_THRESHOLDS = 11,  // 5 x 1 at k, in the order of the diagnostics
  PLS_MAT_X_RESIDUALS = 12,         // n x m at k
  PLS_MAT_X_RECONSTRUCTED = 13,     // n x m at k
  PLS_MAT_REGRESSION = 14,          // m x 1 at k: b_k = V_k S_k^-1 UY_k
  PLS_MAT_CORRELATION = 15,         // m x 1: correlation of each X column with y
  PLS_MAT_NIPALS_SCORES = 16,       // n x K
  PLS_MAT_NIPALS_LOADINGS = 17,     // m x K
  PLS_MAT_VALIDATED_Y = 18,         // n x K: the left-out predictions at k = 1..K
  PLS_MAT_VALIDATED_ESS = 19,       // n x K: their squared errors
  PLS_MAT_VALIDATED_MAHAL = 20,     // n x K: the left-out samples' Mahalanobis distances in their folds
  PLS_MAT_TRANSFORMED_X = 21,       // n x m after the transforms, before the column preprocessing
  PLS_MAT_PREPROCESSED_X = 22,      // n x m after it
  // Direct OSC per Y with c components, its pseudo-inverse cutting singular values below the
  // run's OSC tolerance times the largest; the factors of that Y describe the corrected X.
  PLS_MAT_OSC_WEIGHTS = 23,         // m x c
  PLS_MAT_OSC_LOADINGS = 24,        // m x c
  PLS_MAT_OSC_SCORES = 25,          // n x c
  PLS_MAT_X_OSC = 26,               // n x m: the preprocessed X after the OSC correction
  PLS_MAT_CONTRIBUTION_SCORES = 27, // n x m at k = a: x_ij w_ja
};
enum PlsVector : unsigned char {
  PLS_VEC_MEANS = 0,  // offsets of the block
  PLS_VEC_NORMS = 1,  // divisors of the block
};

struct IUPLSRun : IUnknown {
  // 3: runs a run-options node (RunOptionsPLS; its parent the data subset); reserved is 0. A
  // refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) = 0;
  // 4: y counts from 0 over the included Y.
  virtual HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 5: which is a PlsVector; yBlock false gives X's, true Y's (one entry per included Y).
  virtual HRESULT GetScalingVector(BYTE which, VARIANT_BOOL yBlock, SAFEARRAY** values) = 0;
  // 6: the optimal factor count of every Y, a VT_R4 one-dimensional array.
  virtual HRESULT GetOptimalFactors(SAFEARRAY** values) = 0;

 protected:
  ~IUPLSRun() = default;
};

// The reload of a stored run, asked of a run server object; the same entries and arrays as the
// PCR reload (interfaces/algservers/pcr.h), S upper bidiagonal.
// {9C5E1A37-D46B-4F02-8E7A-2B1F60C3D85E}
constexpr IID IID_IUPLSReload = {0x9C5E1A37, 0xD46B, 0x4F02, {0x8E, 0x7A, 0x2B, 0x1F, 0x60, 0xC3, 0xD8, 0x5E}};
struct IUPLSReload : IUnknown {
  // 3
  virtual HRESULT ReloadScaling(STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans,
                                SAFEARRAY** yNorms) = 0;
  // 4
  virtual HRESULT ReloadY(ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                          SAFEARRAY** eigenvalues, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) = 0;
  // 5
  virtual HRESULT ReloadValidation(ULONG y, BYTE components, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** ess,
                                   SAFEARRAY** mahal) = 0;

 protected:
  ~IUPLSReload() = default;
};

// The PLS prediction server: the entries of the PCR prediction server (interfaces/algservers/
// pcr.h) and its items 0-10; the score statistics are item 12 here, and there is no item 11.
// {2D71B8E4-05A9-4C3F-9B6D-E48A13F7C290}
constexpr CLSID CLSID_PLSPredict = {0x2D71B8E4, 0x05A9, 0x4C3F, {0x9B, 0x6D, 0xE4, 0x8A, 0x13, 0xF7, 0xC2, 0x90}};
// {F6A03D59-8B1E-47C4-A2D8-7C95E06B14F3}
constexpr IID IID_IUPLSPredict = {0xF6A03D59, 0x8B1E, 0x47C4, {0xA2, 0xD8, 0x7C, 0x95, 0xE0, 0x6B, 0x14, 0xF3}};
constexpr unsigned char PLS_PDT_SCORE_STATS = 12;
struct IUPLSPredict : IUnknown {
  // 3
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** x, SAFEARRAY** y) = 0;
  // 4
  virtual HRESULT PredictNode(STOR_VANE_ID data, float p, SAFEARRAY* match) = 0;
  // 5
  virtual HRESULT GetPredictMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUPLSPredict() = default;
};

// The PLS-DA run server: the PLS run on dummy Ys, one per class of a class variable of the
// run's data (the distinct values of its included samples, ascending; 1 for a member, else 0),
// with the PLS items per class; and the class tables at a chosen factor count per class. A
// class is a candidate for a sample when its prediction is at least 0.5 and the sample's
// F-ratio probability in that class's model does not exceed the probability limit; the best
// candidate is the one with the largest prediction.
// {6E2B94D1-3A7C-4F58-B1E6-94C2D07A5B3F}
constexpr CLSID CLSID_PLSDARun = {0x6E2B94D1, 0x3A7C, 0x4F58, {0xB1, 0xE6, 0x94, 0xC2, 0xD0, 0x7A, 0x5B, 0x3F}};
// {A41D7F26-C9E3-4B80-8F15-3D6E2A9C0B74}
constexpr IID IID_IUPLSDARun = {0xA41D7F26, 0xC9E3, 0x4B80, {0x8F, 0x15, 0x3D, 0x6E, 0x2A, 0x9C, 0x0B, 0x74}};

// Class tables, asked with one factor count per class (0: that class's optimal count).
enum PlsDaTable : unsigned char {
  // n x 2: the class values of the best and next-best candidate of each sample, 0 for none
  PLSDA_TABLE_CLASS_PREDICTED = 28,
  // C x (C + 1): samples of actual class r (model order) by best class c, then "No match"
  PLSDA_TABLE_MISCLASSIFICATION = 29,
};

struct IUPLSDARun : IUnknown {
  // 3: classVar counts the class variables of the data from 1; reserved is 0. A refusal keeps
  // the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG classVar, ULONG reserved) = 0;
  // 4: as the PLS run, cls counting the classes from 0.
  virtual HRESULT GetResultMatrix(BYTE which, ULONG cls, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 5, 6: as the PLS run, one Y entry per class.
  virtual HRESULT GetScalingVector(BYTE which, VARIANT_BOOL yBlock, SAFEARRAY** values) = 0;
  virtual HRESULT GetOptimalFactors(SAFEARRAY** values) = 0;
  // 7: which is a PlsDaTable; factors a VT_R4 vector of one count per class.
  virtual HRESULT GetClassTable(BYTE which, SAFEARRAY* factors, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUPLSDARun() = default;
};

// The reload of a stored PLS-DA run, asked of a run server object: the PLS reload, the class
// variable given with the scaling.
// {D83A5C19-6F2E-4A07-9C4B-E15F8B3D62A0}
constexpr IID IID_IUPLSDAReload = {0xD83A5C19, 0x6F2E, 0x4A07, {0x9C, 0x4B, 0xE1, 0x5F, 0x8B, 0x3D, 0x62, 0xA0}};
struct IUPLSDAReload : IUnknown {
  // 3
  virtual HRESULT ReloadScaling(STOR_VANE_ID node, ULONG classVar, SAFEARRAY** xMeans, SAFEARRAY** xNorms,
                                SAFEARRAY** yMeans, SAFEARRAY** yNorms) = 0;
  // 4
  virtual HRESULT ReloadY(ULONG cls, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                          SAFEARRAY** eigenvalues, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) = 0;
  // 5
  virtual HRESULT ReloadValidation(ULONG cls, BYTE components, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** ess,
                                   SAFEARRAY** mahal) = 0;

 protected:
  ~IUPLSDAReload() = default;
};

// The PLS-DA prediction server: a stored PLS-DA model (its class values the numbers in its Y
// names) predicts the included samples of a data node; the class column of the target, when
// given, holds one value per included sample. Items, per class: 0 predicted dummy Y (value,
// lower, upper), 1 projected scores, 2 outlier diagnostics, 3 outlier thresholds, 4 Y fit
// (measured dummy, predicted), 5 X residuals, 6 X reconstructed, 7 OSC-corrected X, 8
// contribution scores, 11 score statistics. Class tables 9 and 10 as 28 and 29 of the run, the
// misclassification table with one more row for target values the model lacks.
// {47C0E2B8-1D95-4E6A-A3F7-58B91C6D0E24}
constexpr CLSID CLSID_PLSDAPredict = {0x47C0E2B8, 0x1D95, 0x4E6A, {0xA3, 0xF7, 0x58, 0xB9, 0x1C, 0x6D, 0x0E, 0x24}};
// {B9F35A60-2C84-4D1B-8E07-6A2D4F19C3B5}
constexpr IID IID_IUPLSDAPredict = {0xB9F35A60, 0x2C84, 0x4D1B, {0x8E, 0x07, 0x6A, 0x2D, 0x4F, 0x19, 0xC3, 0xB5}};
enum PlsDaPdtTable : unsigned char {
  PLSDA_PDT_CLASS_PREDICTED = 9,
  PLSDA_PDT_MISCLASSIFICATION = 10,
};
struct IUPLSDAPredict : IUnknown {
  // 3
  virtual HRESULT LoadModel(STOR_VANE_ID model) = 0;
  // 4: classes may be null.
  virtual HRESULT PredictNode(STOR_VANE_ID data, SAFEARRAY* classes, float p) = 0;
  // 5
  virtual HRESULT GetPredictMatrix(BYTE which, ULONG cls, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 6
  virtual HRESULT GetClassTable(BYTE which, SAFEARRAY* factors, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUPLSDAPredict() = default;
};
