#pragma once
// The transform server: applies the transforms of a run to the X block of the included samples.
// It serves the transform algorithm and every driver that only needs transformed X (LWR). Run is
// given the run-options node (type 11, holding a RunOptionsXFORM whose TransformOptionsTR lists
// the methods and their member vectors) or its data-subset parent (type 7). With Align, the
// positions aligned to are written back into that transform record as role 12. A failing status
// carries its description as this thread's error object.
#include <cstdint>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {BE0DE472-A946-4F2C-8E03-C33B00CDB96C}
constexpr CLSID CLSID_XFormRun = {0xBE0DE472, 0xA946, 0x4F2C, {0x8E, 0x03, 0xC3, 0x3B, 0x00, 0xCD, 0xB9, 0x6C}};
// {BE78D871-07A5-4BDB-B5A8-B00AE8C46DCF}
constexpr IID IID_IXFormRun = {0xBE78D871, 0x07A5, 0x4BDB, {0xB5, 0xA8, 0xB0, 0x0A, 0xE8, 0xC4, 0x6D, 0xCF}};

// Results of GetResult.
enum XFormResult : ULONG {
  XFORM_RESULT_DATA = 0,     // included samples by every X variable, transformed
  XFORM_RESULT_ANCHORS = 1,  // Align only: included samples by included Y variables, the peak positions found
};

struct IXFormRun : IUnknown {
  // 3 to 5 are not called by the drivers; they answer E_NOTIMPL with a text.
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  // 6: a result of the last successful Run as a VT_R4 array, column after column, with its
  // column and row counts; another index, or none run, fails with a text.
  virtual HRESULT GetResult(ULONG index, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 7: reads the node and applies the transforms; the results of an earlier run stay on failure.
  virtual HRESULT Run(STOR_VANE_ID node) = 0;

 protected:
  ~IXFormRun() = default;
};
