#pragma once
// The PCA run server: one object computes a run on a run-options node of the data store (or
// rebinds stored results to the node's data) and then answers numbered result matrices and
// vectors. Matrices go out as VT_R4 one-dimensional arrays, column after column, with their
// column and row counts; 1e38 marks a value that does not exist. A failing entry returns a
// negative status and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {CE415B87-E8DB-476F-90B2-18FBBBE3E4E9}
constexpr CLSID CLSID_PcaRun = {0xCE415B87, 0xE8DB, 0x476F, {0x90, 0xB2, 0x18, 0xFB, 0xBB, 0xE3, 0xE4, 0xE9}};
// {12420525-2C75-4144-ACD7-2882643A78C4}
constexpr IID IID_IPcaRun = {0x12420525, 0x2C75, 0x4144, {0xAC, 0xD7, 0x28, 0x82, 0x64, 0x3A, 0x78, 0xC4}};
// {B7E61CEF-4993-4E1C-88AA-B007822DDE05}: the reload that takes the Q critical quantities.
constexpr IID IID_IPcaReloadTheta = {0xB7E61CEF, 0x4993, 0x4E1C, {0x88, 0xAA, 0xB0, 0x07, 0x82, 0x2D, 0xDE, 0x05}};
// {6714E06D-B3C6-406C-8C2F-0DBDAE4A9637}: the reload without them.
constexpr IID IID_IPcaReload = {0x6714E06D, 0xB3C6, 0x406C, {0x8C, 0x2F, 0x0D, 0xBD, 0xAE, 0x4A, 0x96, 0x37}};

// Result matrices (n included samples, m included X variables, F factors computed, k a factor
// count; a count 0 asks for the optimal count, a count above F is refused).
enum PcaMatrix : unsigned char {
  PCA_MAT_EIGENVALUES = 0,         // F x 3: eigenvalue, percent of the total, cumulative percent
  PCA_MAT_ERROR = 1,               // F x 1 RSS, or F x 2 (PRESS, RSS) with validation
  PCA_MAT_SCORES = 2,              // n x F
  PCA_MAT_LOADINGS = 3,            // m x F
  PCA_MAT_DIAGNOSTICS = 4,         // n x 5 at k: T2, sample residual, F ratio, probability, Q
  PCA_MAT_RESIDUALS = 5,           // n x m at k
  PCA_MAT_RECONSTRUCTED = 6,       // n x m at k
  PCA_MAT_MODELLING_POWER = 7,     // m x 1 at k
  PCA_MAT_ROTATED_EIGENVALUES = 8, // F x 3
  PCA_MAT_ROTATED_SCORES = 9,      // n x F, the first R factors rotated
  PCA_MAT_ROTATED_LOADINGS = 10,   // m x F
  PCA_MAT_THRESHOLDS = 11,         // 5 x 1 at k, in the order of the diagnostics
  PCA_MAT_TRANSFORMED_X = 13,      // n x m, after the transforms, before column preprocessing
  PCA_MAT_FACTOR_CONTRIBUTION = 14,// n x m at k = a: x_ij p_ja
  PCA_MAT_PREPROCESSED_X = 15,     // n x m
  PCA_MAT_ERROR_CONTRIBUTION = 18, // n x m at k: e_ij squared
  PCA_MAT_THETA = 19,              // F x 3: theta 1-3 at k = 1..F
  PCA_MAT_SCORE_CONTRIBUTION = 20, // n x m at k: the T2 contributions
};
enum PcaVector : unsigned char {
  PCA_VEC_OFFSET = 0,  // m preprocessing offsets
  PCA_VEC_FACTOR = 1,  // m preprocessing divisors
};

struct IPcaRun : IUnknown {
  // 3: computes the run of a run-options node (its parent the data subset); reserved is 0.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) = 0;
  // 4
  virtual HRESULT GetResultMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 5
  virtual HRESULT GetOptimalFactors(BYTE* count) = 0;
  // 6: a VT_R4 one-dimensional array.
  virtual HRESULT GetResultVector(BYTE which, SAFEARRAY** values) = 0;

 protected:
  ~IPcaRun() = default;
};

// Both reloads take the data-subset node of the data the run was made on (or its run-options
// child), and the stored arrays, each one-dimensional VT_R4 column after column: eigenvalues
// F x 3, loadings m x F, scores n x F, the first error column F, offset m, factor m and, for the
// first, theta F x 3. A null array is taken, and a later request that needs it fails. Nothing is
// refitted: X is rebuilt from the node's data with the run's transforms and the given offset
// and factor; count is the chosen number of factors, which becomes the optimal one.
struct IPcaReloadTheta : IUnknown {
  // 3
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** eigenvalues, SAFEARRAY** loadings,
                                SAFEARRAY** scores, SAFEARRAY** error, SAFEARRAY** offset, SAFEARRAY** factor,
                                SAFEARRAY** theta, BYTE count) = 0;

 protected:
  ~IPcaReloadTheta() = default;
};

struct IPcaReload : IUnknown {
  // 3
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** eigenvalues, SAFEARRAY** loadings,
                                SAFEARRAY** scores, SAFEARRAY** error, SAFEARRAY** offset, SAFEARRAY** factor,
                                BYTE count) = 0;

 protected:
  ~IPcaReload() = default;
};

// {5D0C2A71-93E4-4B8F-A6C2-7E1B04F3D9A2}
constexpr CLSID CLSID_PcaPredict = {0x5D0C2A71, 0x93E4, 0x4B8F, {0xA6, 0xC2, 0x7E, 0x1B, 0x04, 0xF3, 0xD9, 0xA2}};
// {C3F81E26-4A57-4D09-B1E8-62D5A97C0B34}
constexpr IID IID_IUPCAPredict = {0xC3F81E26, 0x4A57, 0x4D09, {0xB1, 0xE8, 0x62, 0xD5, 0xA9, 0x7C, 0x0B, 0x34}};

// Prediction matrices (n_p predicted samples, m model columns, F model factors, N adjustment
// rows, k a factor count: 0 asks for the model's optimal count, a count above F is refused).
enum PcaPredictMatrix : unsigned char {
  PCA_PDT_SCORES = 0,               // n_p x F
  PCA_PDT_DIAGNOSTICS = 1,          // n_p x 5 at k, against the model's n and s0
  PCA_PDT_RESIDUALS = 2,            // n_p x m at k
  PCA_PDT_RECONSTRUCTED = 3,        // n_p x m at k
  PCA_PDT_THRESHOLDS = 4,           // 1 x 5 at k, in the order of the diagnostics
  PCA_PDT_SCORE_RANGE = 5,          // 2 x F: minimum, maximum of the model scores
  PCA_PDT_ADJUSTED_X = 6,           // N x m: the transfer rows after the adjustment
  PCA_PDT_FACTOR_CONTRIBUTION = 7,  // n_p x m at k = a: x_ij p_ja
  PCA_PDT_SCORE_STATS = 9,          // 2 x F: mean, standard deviation of the model scores
  PCA_PDT_ERROR_CONTRIBUTION = 12,  // n_p x m at k: e_ij squared
  PCA_PDT_SCORE_CONTRIBUTION = 13,  // n_p x m at k: the T2 contributions
  PCA_PDT_PREPROCESSED_X = 18,      // n_p x m
};

struct IUPCAPredict : IUnknown {
  // 3: reads the PCA model record of a model node (type 9). adjustType 0 is none, 1 bias, 2
  // ratio, 3 direct, 4 piecewise direct standardisation with window points; block holds rows
  // transfer samples of the new instrument (rows x m, column after column, in transformed
  // units); reserved is 0. A refusal keeps the model loaded before.
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** block, ULONG reserved) = 0;
  // 4: projects the included samples of a data-subset node; p is the probability of the
  // thresholds; augment 1.0 widens each sample residual by its score distance.
  virtual HRESULT PredictNode(STOR_VANE_ID data, float p, float augment) = 0;
  // 5
  virtual HRESULT GetPredictMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUPCAPredict() = default;
};
