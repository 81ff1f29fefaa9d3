#pragma once
// The classical least-squares servers. The run server fits the pure-component spectra of the
// included X block on the included Ys under five baselines (1 none, 2 constant, 3 linear,
// 4 quadratic, 5 cubic) and answers per baseline; the prediction server loads a stored CLS model
// and resolves new samples. Matrices go out as VT_R4 one-dimensional arrays, column after column,
// with their column and row counts; 1e38 marks a value that does not exist. A failing entry
// returns a negative status and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {3F6A2C91-7D4B-4E18-9B25-C0E7A1D48F36}
constexpr CLSID CLSID_CLSRun = {0x3F6A2C91, 0x7D4B, 0x4E18, {0x9B, 0x25, 0xC0, 0xE7, 0xA1, 0xD4, 0x8F, 0x36}};
// {8B1D5E07-2C9A-4F63-A7E4-5D19C3B60A82}
constexpr IID IID_IUCLSRun = {0x8B1D5E07, 0x2C9A, 0x4F63, {0xA7, 0xE4, 0x5D, 0x19, 0xC3, 0xB6, 0x0A, 0x82}};
// {D47C0B3E-91F5-4A26-8E0D-6B2F7A95C1E4}: the reload, asked from the run object.
constexpr IID IID_IUCLSReload = {0xD47C0B3E, 0x91F5, 0x4A26, {0x8E, 0x0D, 0x6B, 0x2F, 0x7A, 0x95, 0xC1, 0xE4}};
// {16E9A4D2-5B07-4C3F-B8A1-9F4E2D7C05B3}
constexpr CLSID CLSID_CLSPredict = {0x16E9A4D2, 0x5B07, 0x4C3F, {0xB8, 0xA1, 0x9F, 0x4E, 0x2D, 0x7C, 0x05, 0xB3}};
// {A2C85F19-4E6D-4B70-9D3C-E1087B4A26F5}
constexpr IID IID_IUCLSPredict = {0xA2C85F19, 0x4E6D, 0x4B70, {0x9D, 0x3C, 0xE1, 0x08, 0x7B, 0x4A, 0x26, 0xF5}};

constexpr unsigned kCLSBaselines = 5;

// Run results (n included samples, m included X variables, p Ys). The sub-index is the baseline
// 1..5 (0: the best one); the argument is a Y 1..p where the entry says so.
enum ClsRunResult : unsigned char {
  CLS_RES_PURES = 1,             // p x m: the pure-component spectra, free of baseline
  CLS_RES_ERRORS = 2,            // p x 6: RMSEV, PRESS val, r val, RMSEC, PRESS cal, r cal (p x 3 unvalidated)
  CLS_RES_X_RESIDUALS = 3,       // n x m: the model residual with the baseline removed
  CLS_RES_MODEL_RESIDUAL = 4,    // 5 x (1 + p): ESS per baseline, then per Y RMSEC (RMSEV when validated)
  CLS_RES_VAL_PREDICTIONS = 5,   // n x p: validated estimates (validated runs only)
  CLS_RES_VAL_X_RESIDUALS = 6,   // n x m: validated X residuals (validated runs only)
  CLS_RES_Y_FIT = 7,             // n x 6 for Y a: measured, pred val, res val, pred cal, res cal, SPE (n x 4 unvalidated)
  CLS_RES_BOUNDED_PURE = 8,      // m x 3 for Y a: pure spectrum, upper and lower bound at the probability
  CLS_RES_OUTLIERS = 9,          // n x 4: Mahalanobis distance, sample residual, F ratio, probability
  CLS_RES_THRESHOLDS = 10,       // 4 x 1: the thresholds of the four diagnostics
  CLS_RES_REGRESSION = 11,       // m x 1 for Y a: its regression vector
  CLS_RES_TRANSFORMED_X = 12,    // n x m: the X block after the run's transforms
};

struct IUCLSRun : IUnknown {
  // 3 to 6: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7: the best baseline 1..5.
  virtual HRESULT GetBestBaseline(ULONG* baseline) = 0;
  // 8
  virtual HRESULT GetResult(BYTE which, ULONG argument, ULONG baseline, ULONG* cols, ULONG* rows,
                            SAFEARRAY** values) = 0;
  // 9: runs a run-options node (RunOptionsCLS; its parent the data subset); reserved is 0. A
  // refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) = 0;

 protected:
  ~IUCLSRun() = default;
};

// Rebinds a stored run to the data of a node: the transformed X and the Ys are taken from the
// node, the pure spectra (p x m) and the model residual (5 x (1 + p)) as given, baseline the
// chosen one, which becomes the best. A validated run then gets its validated estimates (n x p)
// and X residuals (n x m) of the five baselines back. Every request answers as after the run.
struct IUCLSReload : IUnknown {
  // 3
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** pures, SAFEARRAY** modelResidual, ULONG baseline) = 0;
  // 4: p, m and n as the run had them; the arrays in baseline order.
  virtual HRESULT ReloadValidation(ULONG pures, ULONG variables, ULONG samples, SAFEARRAY** predictions0,
                                   SAFEARRAY** predictions1, SAFEARRAY** predictions2, SAFEARRAY** predictions3,
                                   SAFEARRAY** predictions4, SAFEARRAY** residuals0, SAFEARRAY** residuals1,
                                   SAFEARRAY** residuals2, SAFEARRAY** residuals3, SAFEARRAY** residuals4) = 0;

 protected:
  ~IUCLSReload() = default;
};

// Prediction results (n_p predicted samples, q matched Ys); the sub-index is the baseline (0: the
// model's), the argument a model Y 1..p where the entry says so.
enum ClsPredictResult : unsigned char {
  CLS_PDT_PREDICTIONS = 0,     // n_p x p
  CLS_PDT_ERRORS = 1,          // 8 x q: RMSEP, SEP, Bias, PRESS, r, Slope, Intercept, Baseline
  CLS_PDT_X_RESIDUALS = 2,     // n_p x m
  CLS_PDT_Y_FIT = 3,           // n_p x 4 for Y a: measured, predicted, residual, SPE (n_p x 2 unmatched)
  CLS_PDT_OUTLIERS = 4,        // n_p x 4 as the run's
  CLS_PDT_THRESHOLDS = 5,      // 4 x 1 at the prediction's probability
  CLS_PDT_ADJUSTED_X = 6,      // rows x m: the transfer rows after the model adjustment
};

struct IUCLSPredict : IUnknown {
  // 3: reads the CLS model record of a model node (type 9). adjustType 0 is none, 1 bias, 2
  // ratio, 3 direct, 4 piecewise with window points; xRows holds rows transfer samples of the
  // new instrument (rows x m, column after column) and yColumns their Ys (rows x p); tolerance
  // is that of the pseudo-inverses.
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** xRows, SAFEARRAY** yColumns) = 0;
  // 4: resolves the included samples of a data-subset node; nameMatch (may be null) holds per
  // model Y its 1-based position among the data's included Ys, 0 when absent.
  virtual HRESULT PredictNode(STOR_VANE_ID data, float probability, SAFEARRAY** nameMatch) = 0;
  // 5
  virtual HRESULT GetResult(BYTE which, ULONG argument, ULONG baseline, ULONG* cols, ULONG* rows,
                            SAFEARRAY** values) = 0;

 protected:
  ~IUCLSPredict() = default;
};
