// Which rows or columns of the data a multi-series view draws as curves.
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/data_bitmap.h"

namespace {

// A copy held once by the caller; null for no bitmap.
DataBitmap* heldCopy(DataBitmap* bits) {
  DataBitmap* copy = bits ? new DataBitmap(*bits) : nullptr;
  if (copy) copy->AddRef();
  return copy;
}

bool bitAt(DataBitmap* bits, ULONG position) {
  ULONG i = bits->GetBaseIndex() + position;
  return bits->IsBit(i) && bits->TestBit(i);
}

// Rows outside the view's class are left out as well as the excluded ones.
DataBitmap* sampleExclusions(ViewInfo* view, ULONG h, bool original, ULONG classVar) {
  DataBitmap* rows = heldCopy(qemXSMRowBitmap(h));
  if (!rows || original || classVar == 0) return rows;
  DataBitmap* members = qemGenClassBitmap(classVar, static_cast<float>(view->PerClassName()));
  if (members) members->AddRef();
  for (ULONG p = 0; p < rows->NumBits(); ++p)
    if (!bitAt(rows, p) && !(members && bitAt(members, p))) rows->SetBit(rows->GetBaseIndex() + p, true);
  if (members) members->Release();
  return rows;
}

DataBitmap* variableExclusions(ViewInfo* view, ULONG h, bool original) {
  if (original) return heldCopy(qemXSMColBitmap(h));
  ULONG number = 0;
  if (view && view->ExclusionsModelXVarRef(number)) return view->ExclusionsModelXVarGenRef();
  DataBitmap* cols = heldCopy(qemXSMColBitmap(h));
  if (cols) cols->Resize(qemGetNumIndepVars(), false);
  return cols;
}

DataBitmap* exclusions(ViewInfo* view, ULONG h, LabelNamesType type, ULONG count) {
  bool original = view && view->OriginalData();
  ULONG classVar = view ? view->PerClassAlgRunCVarIdx() : 0;
  switch (type) {
    case LNT_Own: {
      DataBitmap* none = new DataBitmap(count, false, 1);
      if (none) none->AddRef();
      return none;
    }
    case LNT_Samples: return sampleExclusions(view, h, original, classVar);
    case LNT_Variables: return variableExclusions(view, h, original);
    default: return nullptr;
  }
}

}  // namespace

// Without an exclusion bitmap nothing is drawn: the map has no entries.
NVectorInt* ViewServerMS::GenTracesMap(LabelNamesType type, ULONG count) {
  DataBitmap* left = exclusions(ViewInfoRef(), GetHEXCLUDE(), type, count);
  ULONG n = left ? left->NumBits() : 0;
  NVectorInt* map = new NVectorInt(1, n);
  for (ULONG p = 0; map && p < n; ++p) map->Set(bitAt(left, p) ? 0 : static_cast<int32_t>(p + 1), p);
  if (left) left->Release();
  return map;
}
