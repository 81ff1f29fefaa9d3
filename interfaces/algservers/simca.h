#pragma once
// The SIMCA run server: one principal-component model per class of the active class variable and
// a three-component projection of all included samples, so every sample can be judged against
// every class. Matrices go out as VT_R4 one-dimensional arrays, column after column, with their
// column and row counts; 1e38 marks a value that does not exist. Classes are counted from 1 in
// ascending class value; class 0 is the whole set. A failing entry returns a negative status and
// leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {CACAEFC1-2E4D-441E-BFF6-7F31489DE8E0}
constexpr CLSID CLSID_SimcaRun = {0xCACAEFC1, 0x2E4D, 0x441E, {0xBF, 0xF6, 0x7F, 0x31, 0x48, 0x9D, 0xE8, 0xE0}};
// {B3AF1C2D-52A7-4719-8DBE-E2213DA33BAF}
constexpr IID IID_ISimcaRun = {0xB3AF1C2D, 0x52A7, 0x4719, {0x8D, 0xBE, 0xE2, 0x21, 0x3D, 0xA3, 0x3B, 0xAF}};

// Items of GetMatrix (n included samples, m included X variables, C classes, F the run's factor
// count, n_c a class's samples in sample order). "At the counts" items take a parameter vector of
// one factor count for every class, or one per class; none means the optimal counts.
enum SimcaItem : unsigned char {
  SIMCA_ITEM_SELF_PREDICTION = 0,    // class 0, at the counts: n x 2, best and next-best class value (0 none)
  SIMCA_ITEM_GLOBAL_SCORES = 1,      // class 0: n x 3
  SIMCA_ITEM_REFERENCE_POINTS = 2,   // class 0: (C 1200) x 3, each class's confidence ellipsoid
  SIMCA_ITEM_DISTANCES = 3,          // class 0, at the counts: n x C, s / s0 of every sample to every class
  SIMCA_ITEM_THRESHOLDS = 4,         // class 0, (k): C x 1
  SIMCA_ITEM_MISCLASSIFIED = 5,      // class 0, at the counts: C x (C + 1), the last column "No match"
  SIMCA_ITEM_INTERCLASS_RESIDUALS = 6,  // class 0, at the counts: C x C
  SIMCA_ITEM_INTERCLASS_DISTANCES = 7,  // class 0, at the counts: C x C
  SIMCA_ITEM_DISCRIMINATING_POWER = 8,  // class 0, at the counts: m x 1
  SIMCA_ITEM_TOTAL_MODELING_POWER = 9,  // class 0, at the counts: m x 1
  SIMCA_ITEM_EIGENVALUES = 10,       // class: F x 3, eigenvalue, percent of the class variance, cumulative
  SIMCA_ITEM_SCORES = 11,            // class: n_c x F
  SIMCA_ITEM_LOADINGS = 12,          // class: m x F ("V")
  SIMCA_ITEM_OUTLIER_DIAGNOSTICS = 13,  // class, (k): n_c x 3, Mahalanobis distance, residual, probability
  SIMCA_ITEM_OUTLIER_THRESHOLDS = 14,   // class, (k): 3 x 1 in the order of the diagnostics
  SIMCA_ITEM_X_RESIDUALS = 15,       // class, (k): n_c x m
  SIMCA_ITEM_X_RECONSTRUCTED = 16,   // class, (k): n_c x m
  SIMCA_ITEM_MODELING_POWER = 17,    // class, (k): m x 3, power, residual variance, data variance
  SIMCA_ITEM_U = 18,                 // class: n_c x F
  SIMCA_ITEM_S = 19,                 // class: F x F, singular values on the diagonal
  SIMCA_ITEM_CLASS_GLOBAL_SCORES = 20,  // class: n_c x 3
  SIMCA_ITEM_TRANSFORMED_X = 21,     // class 0: n x m, after the transforms, before column preprocessing
  SIMCA_ITEM_PREPROCESSED_X = 22,    // class: n_c x m, after the class's preprocessing
};
constexpr unsigned char kSimcaItemCount = 23;
enum SimcaVector : unsigned char {
  SIMCA_VEC_OFFSET = 0,  // m preprocessing offsets
  SIMCA_VEC_FACTOR = 1,  // m preprocessing divisors
};
// Points of one outline of a class ellipsoid; an ellipsoid is three outlines.
constexpr unsigned kSimcaOutlinePoints = 400;

struct ISimcaRun : IUnknown {
  // 3 to 6: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7: an item for a class (0 the whole set); counts is a VT_R4 vector or null.
  virtual HRESULT GetMatrix(BYTE item, BYTE classIndex, SAFEARRAY* counts, ULONG* cols, ULONG* rows,
                            SAFEARRAY** values) = 0;
  // 8: a class's preprocessing vector; class 0 under global scope.
  virtual HRESULT GetVector(BYTE classIndex, BYTE which, SAFEARRAY** values) = 0;
  // 9: the optimal factor count of every class.
  virtual HRESULT GetOptimalFactors(SAFEARRAY** values) = 0;
  // 10: every class's variance, the total sum of squares of its preprocessed block.
  virtual HRESULT GetClassVariances(SAFEARRAY** values) = 0;
  // 11: the projection of all included samples: offset and factor (m), loadings m x 3.
  virtual HRESULT GetGlobalProjection(SAFEARRAY** offset, SAFEARRAY** factor, ULONG* cols, ULONG* rows,
                                      SAFEARRAY** loadings) = 0;
  // 12: runs SIMCA on a run-options node (RunOptionsSIMCA) with the 1-based class variable of the
  // subset's class block; reserved is 0. A refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, LONG classVariable, ULONG reserved) = 0;

 protected:
  ~ISimcaRun() = default;
};
