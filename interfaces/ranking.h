#pragma once
// The ranking components: RankSamples picks samples and RankVariables ranks X variables of a
// subset node of the data store (a data-subset record naming the X block, the row mark and the
// column mark, 1 = left out; for the class-weight methods also the class block, its mark
// selecting one class column). Both answer, through slot 3, a VT_R4 one-dimensional array
// (lower bound 0) of 1-based positions within the included rows or columns, in pick or rank
// order. A failing status carries its description as this thread's error object.
#include <cstdint>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {A695C4DF-0DEE-4EFC-AF5E-EF9053A21ACD}
constexpr CLSID CLSID_RankSamples = {0xA695C4DF, 0x0DEE, 0x4EFC, {0xAF, 0x5E, 0xEF, 0x90, 0x53, 0xA2, 0x1A, 0xCD}};
// {A695C4DE-0DEE-4EFC-AF5E-EF9053A21ACD}
constexpr IID IID_IRankSamples = {0xA695C4DE, 0x0DEE, 0x4EFC, {0xAF, 0x5E, 0xEF, 0x90, 0x53, 0xA2, 0x1A, 0xCD}};
// {F4FE74AD-AB64-4A57-AA18-D42696702A92}
constexpr CLSID CLSID_RankVariables = {0xF4FE74AD, 0xAB64, 0x4A57, {0xAA, 0x18, 0xD4, 0x26, 0x96, 0x70, 0x2A, 0x92}};
// {F4FE74AC-AB64-4A57-AA18-D42696702A92}
constexpr IID IID_IRankVariables = {0xF4FE74AC, 0xAB64, 0x4A57, {0xAA, 0x18, 0xD4, 0x26, 0x96, 0x70, 0x2A, 0x92}};

// Word 0 of the sample options.
enum SampleSelectMethod : uint32_t {
  SMPSEL_KENNARD_STONE = 0,
  SMPSEL_ORTHOGONAL_LEVERAGE = 1,
  SMPSEL_PCA_HYPERGRID = 2,
  SMPSEL_RANDOM = 3,
  SMPSEL_DUPLEX = 4,
};
// Word 0 of the variable options.
enum VariableSelectMethod : uint32_t {
  VARSEL_STD_DEV_RANK = 0,
  VARSEL_FISHER_WEIGHT = 1,
  VARSEL_VARIANCE_WEIGHT = 2,
  VARSEL_SLATZ = 3,
};

// Five 32-bit words each, passed by address. A count with the percentage flag 1 is that share
// of the included rows (or columns), cut to an integer.
struct udtSampleSelectOptions {
  uint32_t method;
  uint32_t number;
  uint32_t isPercent;
  uint32_t validation;  // Duplex's validation count, or the complement set's count
  uint32_t unused;      // never read; sent as 0
};
struct udtVariableSelectOptions {
  uint32_t method;
  uint32_t number;
  uint32_t isPercent;
  uint32_t slatzHi;  // the far threshold, as the bits of a float
  uint32_t slatzLo;  // the near threshold, as the bits of a float
};
static_assert(sizeof(udtSampleSelectOptions) == 20 && sizeof(udtVariableSelectOptions) == 20);

struct IRankSamples : IUnknown {
  // 3: Duplex answers twice the included rows: the calibration picks, then the validation
  // picks, each zero-padded.
  virtual HRESULT Select(STOR_VANE_ID subset, const udtSampleSelectOptions* options, SAFEARRAY** positions) = 0;

 protected:
  ~IRankSamples() = default;
};

struct IRankVariables : IUnknown {
  // 3: the weight methods may answer fewer positions than asked.
  virtual HRESULT Select(STOR_VANE_ID subset, const udtVariableSelectOptions* options, SAFEARRAY** positions) = 0;

 protected:
  ~IRankVariables() = default;
};
