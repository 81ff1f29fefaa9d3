#pragma once
// The LWR prediction server. It loads a stored LWR model (the transformed training X and its one
// Y, the neighbour and factor counts, the local regression and the preprocessing) and predicts
// the included samples of a data node: each from a local PLS1 or PCR fitted on its nearest
// training samples. Matrices go out as VT_R4 one-dimensional arrays, column after column, with
// their column and row counts; 1e38 marks a value that does not exist. A failing entry returns
// a negative status and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {5C2E8A17-93D4-4B6F-A1E8-27F04D9B3C65}
constexpr CLSID CLSID_LWRPredict = {0x5C2E8A17, 0x93D4, 0x4B6F, {0xA1, 0xE8, 0x27, 0xF0, 0x4D, 0x9B, 0x3C, 0x65}};
// {E94B1F60-2A7C-4D85-B3F9-6C18E05A7D24}
constexpr IID IID_IULWRPredict = {0xE94B1F60, 0x2A7C, 0x4D85, {0xB3, 0xF9, 0x6C, 0x18, 0xE0, 0x5A, 0x7D, 0x24}};

// Items of the last prediction (n_p predicted samples, m model X variables).
enum LwrPredictItem : ULONG {
  LWR_ITEM_ERRORS = 0,       // 8 x 1: RMSEP, SEP, Bias, PRESS, r, Factors, Slope, Intercept; only with a measured Y
  LWR_ITEM_PREDICTED = 1,    // n_p x 1
  LWR_ITEM_Y_FIT = 2,        // n_p x 5 measured, predicted, residual, upper, lower; n_p x 3 predicted, upper, lower
  LWR_ITEM_OUTLIERS = 3,     // n_p x 4: Mahalanobis distance, F ratio, probability, leverage
  LWR_ITEM_CUTOFFS = 4,      // 1 x 4: the cutoffs of the four diagnostics
  LWR_ITEM_X_RECONSTRUCTED = 5,  // n_p x m, in the units of the transformed X
  LWR_ITEM_X_RESIDUALS = 6,      // n_p x m
};

struct IULWRPredict : IUnknown {
  // 3: reads the LWR model record of a model node (type 9) and keeps a copy of all it needs.
  virtual HRESULT LoadModel(STOR_VANE_ID model) = 0;
  // 4: predicts the included samples of a data-subset node at the probability limit. The Y the
  // subset leaves included, when there is exactly one, is the measured Y of the error analysis.
  virtual HRESULT PredictNode(STOR_VANE_ID data, float probability) = 0;
  // 5: not used by callers; answers E_NOTIMPL.
  virtual HRESULT Unused5() = 0;
  // 6: an item of the last prediction; reserved is 0.
  virtual HRESULT GetItem(ULONG item, ULONG reserved, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IULWRPredict() = default;
};
