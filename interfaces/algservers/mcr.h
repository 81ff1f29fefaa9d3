#pragma once
// The curve-resolution servers. The run server resolves the included X block of a run into two
// sources and the band of feasible solutions between their inner and outer bounds, sampled at 21
// positions (1 the inner bound, 21 the outer, position q the fraction (q - 1)/20 of the way); the
// prediction server loads a stored MCR model and resolves new samples with its profiles.
// Matrices go out as VT_R4 one-dimensional arrays, column after column, with their column and
// row counts; 1e38 marks a value that does not exist. A failing entry returns a negative status
// and leaves its text as this thread's error object.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {5B0E7C21-93A4-4F6D-8C1E-2D7A6B19F3C4}
constexpr CLSID CLSID_MCRRun = {0x5B0E7C21, 0x93A4, 0x4F6D, {0x8C, 0x1E, 0x2D, 0x7A, 0x6B, 0x19, 0xF3, 0xC4}};
// {A61F4D38-0B7E-4C52-9E3A-74C8D1E2B605}
constexpr IID IID_IUSMCRRun = {0xA61F4D38, 0x0B7E, 0x4C52, {0x9E, 0x3A, 0x74, 0xC8, 0xD1, 0xE2, 0xB6, 0x05}};
// {C3D82E97-5F1A-4B06-A8D4-19E7F05C2B83}: the reload, asked from the run object.
constexpr IID IID_IUSMCRReload = {0xC3D82E97, 0x5F1A, 0x4B06, {0xA8, 0xD4, 0x19, 0xE7, 0xF0, 0x5C, 0x2B, 0x83}};
// {7E4A19C5-2D83-4F7B-B061-C5A93E8D4F12}
constexpr CLSID CLSID_MCRPredict = {0x7E4A19C5, 0x2D83, 0x4F7B, {0xB0, 0x61, 0xC5, 0xA9, 0x3E, 0x8D, 0x4F, 0x12}};
// {E82B6F04-A9C7-4D1E-8F35-0B6D2C7A91E8}
constexpr IID IID_IUSMCRPredict = {0xE82B6F04, 0xA9C7, 0x4D1E, {0x8F, 0x35, 0x0B, 0x6D, 0x2C, 0x7A, 0x91, 0xE8}};

// The number of sources resolved, the positions the band is sampled at and the one proposed.
constexpr unsigned kMCRSources = 2;
constexpr unsigned kMCRPositions = 21;
constexpr unsigned kMCROptimalPosition = 11;

// Run matrices (n included samples, m included X variables, s = 2 sources). Matrices 6 to 8
// take a position 1..21 as the count (0: the optimal position); 9 and 10 the source number 1 or
// 2 and count 0.
enum McrMatrix : unsigned char {
  MCR_MAT_EIGENVALUES = 0,        // s x 3: squared singular value, percent of the sum of squares, cumulative
  MCR_MAT_SCORES = 1,             // n x s
  MCR_MAT_LOADINGS = 2,           // m x s
  MCR_MAT_NORMALIZED_SCORES = 3,  // n x s: rotated scores over the reconstructed intensity
  MCR_MAT_BOUNDS = 4,             // 4 x 2: outer, inner, inner, outer points (x, y) on the line of 3
  MCR_MAT_NORMALIZED_LOADINGS = 5,  // m x s: the loadings rotated to equal positive sums
  MCR_MAT_PROFILES = 6,           // m x s at a position, unit area
  MCR_MAT_AMOUNTS = 7,            // n x s at a position, least squares on the profiles
  MCR_MAT_RESIDUALS = 8,          // n x m at a position
  MCR_MAT_BOUND_PROFILES = 9,     // m x 2 for a source: inner and outer bound profiles
  MCR_MAT_BOUND_AMOUNTS = 10,     // n x 2 for a source: its amounts at the inner and outer bound
};
enum McrVector : unsigned char {
  MCR_VEC_OFFSET = 0,  // m preprocessing offsets
  MCR_VEC_FACTOR = 1,  // m preprocessing divisors
};

struct IUSMCRRun : IUnknown {
  // 3 to 6: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  virtual HRESULT Unused6() = 0;
  // 7: the proposed position, 11 after a run, the chosen one after a reload.
  virtual HRESULT GetOptimalPosition(ULONG* position) = 0;
  // 8: a VT_R4 one-dimensional array.
  virtual HRESULT GetResultVector(BYTE which, SAFEARRAY** values) = 0;
  // 9
  virtual HRESULT GetBoundedResultMatrix(BYTE which, ULONG source, ULONG count, ULONG* cols, ULONG* rows,
                                         SAFEARRAY** values) = 0;
  // 10: runs a run-options node (RunOptionsSMCR; its parent the data subset); reserved is 0.
  // A number of sources other than 2 is refused. A refusal keeps the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) = 0;

 protected:
  ~IUSMCRRun() = default;
};

// Rebinds a run's stored arrays to the data of the node (run options or its data subset): X is
// rebuilt from the node's data with the run's transforms and the given offset and factor (m
// each); the eigenvalue table (s x 3), loadings (m x s), scores (n x s), normalized loadings
// (m x s), normalized scores (n x s) and bounds (4 x 2) are taken as given; position is the
// chosen one, which becomes the optimal one. Every request then answers as after the run.
struct IUSMCRReload : IUnknown {
  // 3
  virtual HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** eigenvalues,
                                SAFEARRAY** loadings, SAFEARRAY** scores, SAFEARRAY** normalizedLoadings,
                                SAFEARRAY** normalizedScores, SAFEARRAY** bounds, ULONG position) = 0;

 protected:
  ~IUSMCRReload() = default;
};

// Prediction matrices (n_p predicted samples).
enum McrPredictMatrix : unsigned char {
  MCR_PDT_NORMALIZED_SCORES = 0,  // n_p x s, count 0
  MCR_PDT_AMOUNTS = 1,            // n_p x s at the position given as the count (0: the model's)
};

struct IUSMCRPredict : IUnknown {
  // 3: reads the MCR model record of a model node (type 9).
  virtual HRESULT LoadModel(STOR_VANE_ID model) = 0;
  // 4: resolves the included samples of a data-subset node with the model.
  virtual HRESULT PredictNode(STOR_VANE_ID data) = 0;
  // 5
  virtual HRESULT GetPredictMatrix(BYTE which, ULONG count, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;

 protected:
  ~IUSMCRPredict() = default;
};
