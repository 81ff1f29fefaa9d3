#pragma once
// The SIMCA servers. The run server makes one principal-component model per class of the active
// class variable and a three-component projection of all included samples, so every sample can be
// judged against every class, and can be primed again with a stored run; the prediction server
// loads a stored SIMCA model and classifies new samples against its classes. Matrices go out as VT_R4 one-dimensional arrays, column after column, with their
// column and row counts; 1e38 marks a value that does not exist. Classes are counted from 1 in
// ascending class value; class 0 is the whole set. A failing entry returns a negative status and
// leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// {CACAEFC1-2E4D-441E-BFF6-7F31489DE8E0}
constexpr CLSID CLSID_SimcaRun = {0xCACAEFC1, 0x2E4D, 0x441E, {0xBF, 0xF6, 0x7F, 0x31, 0x48, 0x9D, 0xE8, 0xE0}};
// {B3AF1C2D-52A7-4719-8DBE-E2213DA33BAF}
constexpr IID IID_ISimcaRun = {0xB3AF1C2D, 0x52A7, 0x4719, {0x8D, 0xBE, 0xE2, 0x21, 0x3D, 0xA3, 0x3B, 0xAF}};
// {5E0C7A14-9B3D-4F62-A8C1-27D94E6B0F35}: the reload, asked from the run object.
constexpr IID IID_ISimcaReload = {0x5E0C7A14, 0x9B3D, 0x4F62, {0xA8, 0xC1, 0x27, 0xD9, 0x4E, 0x6B, 0x0F, 0x35}};
// {C81F2B6E-4A07-4D93-B5E2-913A6C0D8F47}
constexpr CLSID CLSID_SimcaPredict = {0xC81F2B6E, 0x4A07, 0x4D93, {0xB5, 0xE2, 0x91, 0x3A, 0x6C, 0x0D, 0x8F, 0x47}};
// {0D6B94A3-E15C-4B28-9F7A-6C3E82B1D540}
constexpr IID IID_ISimcaPredict = {0x0D6B94A3, 0xE15C, 0x4B28, {0x9F, 0x7A, 0x6C, 0x3E, 0x82, 0xB1, 0xD5, 0x40}};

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

// Re-primes a run server with a stored run: method 3 rebuilds the included X (after the run's
// transforms) and the class membership of the node's class variable, and takes the projection
// of all samples (offset and factor m, loadings m x 3; all three none: computed again); method 4
// then loads every class 1..C in turn: U n_c x F, S F x F, V m x F, offset and factor m, the
// run's F, n_c, the chosen count and the class variance. The class is preprocessed with the
// stored vectors and V becomes its loadings. Until the last class is loaded the server answers
// every request with a negative status and a text, as does one whose reload failed.
struct ISimcaReload : IUnknown {
  // 3
  virtual HRESULT BeginReload(STOR_VANE_ID node, LONG classVariable, SAFEARRAY** offset, SAFEARRAY** factor,
                              SAFEARRAY** loadings) = 0;
  // 4
  virtual HRESULT LoadClass(ULONG classIndex, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** offset,
                            SAFEARRAY** factor, ULONG maxFactors, ULONG classSize, ULONG chosen, float variance) = 0;

 protected:
  ~ISimcaReload() = default;
};

// Prediction matrices of method 5 (n_p predicted samples, m model columns, C model classes, f_c
// a class's optimal count, N adjustment rows). Items of the whole set take class 0.
enum SimcaPredictItem : unsigned char {
  SIMCA_PDT_CLASS_PREDICT = 0,  // 0: n_p x max(2, C), the classes within threshold by increasing distance, then 0
  SIMCA_PDT_DISTANCES = 2,      // 0: n_p x C, s / s0
  SIMCA_PDT_THRESHOLDS = 3,     // 0: C x 1 at the prediction's probability
  SIMCA_PDT_PROBABILITIES = 4,  // 0: n_p x C, the F(1, d) distribution function at the squared distance
  SIMCA_PDT_SCORES = 5,         // class: n_p x f_c
  SIMCA_PDT_STD_HI_LO = 6,      // class: 2 x f_c, minimum and maximum of the model's class scores
  SIMCA_PDT_X_RESIDUALS = 7,    // class: n_p x m, in the class's preprocessed units
  SIMCA_PDT_X_RECONSTRUCTED = 8,  // class: n_p x m
  SIMCA_PDT_ADJUSTED_X = 9,     // 0: N x m, the adjustment rows after the model adjustment
  SIMCA_PDT_SCORE_STATS = 10,   // class: 2 x f_c, mean and standard deviation of the model's class scores
};

struct ISimcaPredict : IUnknown {
  // 3: reads the SIMCA model record of a model node (type 9). adjustType 0 is none, 1 bias, 2
  // ratio, 3 direct, 4 piecewise direct standardisation with window points; block holds rows
  // samples of the new instrument (rows x m) and classVector their class values; with
  // useClassMean each class's mean spectrum stands for its rows.
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** block, SAFEARRAY** classVector, VARIANT_BOOL useClassMean) = 0;
  // 4: classifies the included samples of a data-subset node at probability p; augment 1.0
  // widens each residual by the sample's distance within the class model.
  virtual HRESULT Predict(STOR_VANE_ID data, float p, float augment) = 0;
  // 5
  virtual HRESULT GetPdtMatrix(BYTE item, BYTE classIndex, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 6: the predicted samples on given global vectors: offset and factor m, loadings m x 3; n_p x 3.
  virtual HRESULT GetGlobalScores(SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** loadings, ULONG* cols,
                                  ULONG* rows, SAFEARRAY** values) = 0;
  // 7: the class value of every predicted sample (n_p); (C + 1) x (C + 1): rows the actual class,
  // then the samples of no model class; columns the best class, then no match.
  virtual HRESULT GetMisclassifications(SAFEARRAY** classValues, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~ISimcaPredict() = default;
};
