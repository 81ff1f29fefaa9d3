#pragma once
// The contract of the echo server, a test-only run server that exercises the glue every
// algorithm server shares: it keeps the included X of a run node and answers numbered matrices.
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {5E3C2A10-7D41-4F8B-9A26-3B1C0E8D4F71}: the run server.
constexpr CLSID CLSID_EchoRun = {0x5E3C2A10, 0x7D41, 0x4F8B, {0x9A, 0x26, 0x3B, 0x1C, 0x0E, 0x8D, 0x4F, 0x71}};
// {5E3C2A11-7D41-4F8B-9A26-3B1C0E8D4F71}: a second class of the same library, served alike.
constexpr CLSID CLSID_EchoPredict = {0x5E3C2A11, 0x7D41, 0x4F8B, {0x9A, 0x26, 0x3B, 0x1C, 0x0E, 0x8D, 0x4F, 0x71}};
// {A4D0B6E2-19C3-4E57-8F0A-6C2B7D9E1A35}
constexpr IID IID_IEchoRun = {0xA4D0B6E2, 0x19C3, 0x4E57, {0x8F, 0x0A, 0x6C, 0x2B, 0x7D, 0x9E, 0x1A, 0x35}};

struct IEchoRun : IUnknown {
  // 3: copies the included X of a run-options or data-subset node.
  virtual HRESULT RunNode(STOR_VANE_ID node) = 0;
  // 4: item 0 the included X (samples by included variables), 1 its column means (one row);
  // any other item fails with a text.
  virtual HRESULT GetMatrix(BYTE item, ULONG* cols, ULONG* rows, SAFEARRAY** values) = 0;
  // 5: takes a cols by rows array and hands back a new one with the same values.
  virtual HRESULT Echo(SAFEARRAY* in, ULONG cols, ULONG rows, ULONG* outCols, ULONG* outRows, SAFEARRAY** out) = 0;

 protected:
  ~IEchoRun() = default;
};
