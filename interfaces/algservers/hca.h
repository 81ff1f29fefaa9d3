#pragma once
// The hierarchical cluster analysis server: it agglomerates the objects of a run (the included
// samples, or the included variables) and keeps only the merge list. There is no prediction
// server. A failing status carries its description as this thread's error object.
#include <cstdint>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// {6E3EB2D3-EB66-49B9-A564-8446012DD905}
constexpr CLSID CLSID_HCARun = {0x6E3EB2D3, 0xEB66, 0x49B9, {0xA5, 0x64, 0x84, 0x46, 0x01, 0x2D, 0xD9, 0x05}};
// {5135A503-A2BD-4D53-9EA4-0FED03DCF78E}
constexpr IID IID_IHCARun = {0x5135A503, 0xA2BD, 0x4D53, {0x9E, 0xA4, 0x0F, 0xED, 0x03, 0xDC, 0xF7, 0x8E}};

// One merge of the list GetClusters answers, 16 bytes little-endian: the larger and the smaller
// 1-based id of the two groups joined (a group's id is its smallest object id, so after the merge
// both ids stand for the new group), the size of the new group, and the merge's similarity
// 1 - height / largest height (1 for every merge when the largest height is 0).
constexpr uint32_t kHCAMergeBytes = 16;
constexpr uint32_t kHCALinkageCount = 7;   // CLUSTERING 0..6
constexpr uint32_t kHCADistanceCount = 2;  // DISTANCE 0..1

struct IHCARun : IUnknown {
  // 3 to 5: not used by callers; they answer E_NOTIMPL.
  virtual HRESULT Unused3() = 0;
  virtual HRESULT Unused4() = 0;
  virtual HRESULT Unused5() = 0;
  // 6: the largest merge height, the merge count (objects - 1) and a new one-dimensional VT_UI1
  // array of 16 bytes a merge, in agglomeration order. The caller destroys the array.
  virtual HRESULT GetClusters(float* largestDistance, ULONG* merges, SAFEARRAY** list) = 0;
  // 7: clusters the run of a run-options node (RunOptionsHCA); flags is 0. A refusal keeps the
  // list of the previous run.
  virtual HRESULT RunNode(STOR_VANE_ID node, ULONG flags) = 0;

 protected:
  ~IHCARun() = default;
};
