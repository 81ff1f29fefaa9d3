#pragma once
// The k-nearest-neighbour servers. The run server classifies the included samples of a run by
// leave-one-out votes for k = 1..kmax and keeps what later requests need; the prediction server
// loads a stored KNN model and classifies new samples against its training rows. Matrices go out
// as VT_R4 one-dimensional arrays, column after column, with their column and row counts; 1e38
// marks a value that does not exist. A failing entry returns a negative status and leaves its
// text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// {23F5BF42-30D5-45DB-BC17-8D71744DE954}
constexpr CLSID CLSID_KNNRun = {0x23F5BF42, 0x30D5, 0x45DB, {0xBC, 0x17, 0x8D, 0x71, 0x74, 0x4D, 0xE9, 0x54}};
// {704D7139-6FCC-49D0-9FFF-DC81771580EB}
constexpr IID IID_IUKNNRun = {0x704D7139, 0x6FCC, 0x49D0, {0x9F, 0xFF, 0xDC, 0x81, 0x77, 0x15, 0x80, 0xEB}};
// {4C2A4B07-6507-41FA-8DE6-25DA50A2AE9F}: the reload, asked from the run object.
constexpr IID IID_IUKNNReload = {0x4C2A4B07, 0x6507, 0x41FA, {0x8D, 0xE6, 0x25, 0xDA, 0x50, 0xA2, 0xAE, 0x9F}};
// {E4D05526-FF2A-4645-927A-2EA100797D48}
constexpr CLSID CLSID_KNNPredict = {0xE4D05526, 0xFF2A, 0x4645, {0x92, 0x7A, 0x2E, 0xA1, 0x00, 0x79, 0x7D, 0x48}};
// {9A0C53B1-7E64-4C1D-A2F8-51D6B03E9C27}
constexpr IID IID_IUKNNPredict = {0x9A0C53B1, 0x7E64, 0x4C1D, {0xA2, 0xF8, 0x51, 0xD6, 0xB0, 0x3E, 0x9C, 0x27}};

// The largest number of neighbours a run may ask (it travels as one byte).
constexpr unsigned kKNNMaxNeighbors = 255;

// Run matrices (n included samples, m included X variables, C classes, kmax the run's maximum
// number of neighbours). Only the confusion table takes a count k: 0 asks for the optimal k,
// a count above kmax is refused.
enum KnnMatrix : unsigned char {
  KNN_MAT_MISSES = 0,          // kmax x 1: leave-one-out misses for k = 1..kmax
  KNN_MAT_VOTES = 1,           // n x kmax: the voted class value at each k
  KNN_MAT_CONFUSION = 3,       // C x C at k: rows actual, columns voted, counts
  KNN_MAT_CLASS_FIT = 4,       // n x C: (near distance - class mean) / class sd
  KNN_MAT_CLASS_VALUES = 5,    // n x 1
  KNN_MAT_CLASS_INFO = 6,      // C x 2: class value, count, ascending by value
  KNN_MAT_NEAR_DISTANCES = 7,  // C x 2: mean and sd of the members' near distances to their class
  KNN_MAT_TRANSFORMED_X = 8,   // n x m after the transforms, before the column preprocessing
  KNN_MAT_PREPROCESSED_X = 9,  // n x m after it
};
enum KnnVector : unsigned char {
  KNN_VEC_OFFSET = 0,  // m preprocessing offsets
  KNN_VEC_FACTOR = 1,  // m preprocessing divisors
};

struct IUKNNRun : IUnknown {
  // 3 to 6: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7
  virtual HRESULT GetResultMatrix(BYTE which, BYTE k, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 8: a VT_R4 one-dimensional array.
  virtual HRESULT GetResultVector(BYTE which, SAFEARRAY** values) = 0;
  // 9: the smallest k with the fewest misses.
  virtual HRESULT GetOptimalNeighbors(BYTE* k) = 0;
  // 10: one threshold per class at probability p, a VT_R4 one-dimensional array.
  virtual HRESULT GetClassFitThresholds(float p, SAFEARRAY** values) = 0;
  // 11: runs a run-options node (RunOptionsKNN; its parent the data subset). classVar counts
  // from 1 in the class block; reserved is 0. A refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG classVar, ULONG reserved) = 0;

 protected:
  ~IUKNNRun() = default;
};

// Rebinds a run's stored arrays to the data of the node (run options or its data subset): X is
// rebuilt from the node's data with the run's transforms and the given offset and factor (m
// each); class values n x 1, class table C x 2 and votes n x kmax are taken as given; k is the
// chosen number of neighbours, which becomes the optimal one. Every request then answers as
// after the run.
struct IUKNNReload : IUnknown {
  // 3
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** classValues, SAFEARRAY** classInfo,
                                SAFEARRAY** votes, SAFEARRAY** offset, SAFEARRAY** factor, ULONG classes,
                                BYTE k) = 0;

 protected:
  ~IUKNNReload() = default;
};

// Prediction matrices (n_p predicted samples, C model classes, N adjustment rows).
enum KnnPredictMatrix : unsigned char {
  KNN_PDT_VOTES = 0,       // n_p x 1: the voted class value
  KNN_PDT_CLASS_FIT = 1,   // n_p x C
  KNN_PDT_THRESHOLDS = 2,  // C x 1 at the prediction's probability
  KNN_PDT_ADJUSTED_X = 3,  // N x m: the adjustment block after the model adjustment
};

struct IUKNNPredict : IUnknown {
  // 3: reads the KNN model record of a model node (type 9). adjustType 0 is none, 1 bias, 2
  // ratio, 3 direct, 4 piecewise direct standardisation with window points; block holds rows
  // samples of the new instrument (rows x m, column after column) and classVector their class
  // values; with useClassMean each class's mean spectrum stands for its rows.
  virtual HRESULT LoadModel(STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                            SAFEARRAY** block, SAFEARRAY** classVector, VARIANT_BOOL useClassMean) = 0;
  // 4: classifies the included samples of a data-subset node; p is the probability of the
  // class-fit thresholds.
  virtual HRESULT PredictNode(STOR_VANE_ID data, float p) = 0;
  // 5: count is not used.
  virtual HRESULT GetPredictMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUKNNPredict() = default;
};
