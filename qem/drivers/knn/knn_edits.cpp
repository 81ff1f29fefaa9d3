// Which table edits a KNN run survives: it depends on the class variable that was active when it
// ran and on the class values of its included samples, besides the X block.
#include <algorithm>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/drivers/knn/knn_alg.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"

namespace {

constexpr ULONG kRunKind = 4;

KNNResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<KNNRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

// Some row of first..last is in the exclusion set's rows and included.
bool includesAnyRow(DataBitmap* rows, ULONG first, ULONG last) {
  if (!rows) return false;
  const ULONG base = rows->GetBaseIndex();
  rows->SetBaseIndex(1);
  bool any = false;
  for (ULONG r = first ? first : 1; r <= last && !any; ++r) any = rows->IsBit(r) && !rows->TestBit(r);
  rows->SetBaseIndex(base);
  return any;
}

}  // namespace

bool KNNAlg::AlgResOKWithCVarDelete(ULONG index, AlgContext* context) {
  KNNResTR* r = context ? recordOf(context->result) : nullptr;
  return r && r->GetClassVarIndex() < index;
}

bool KNNAlg::AlgResOKWithCVarInsert(ULONG index, AlgContext* context) {
  KNNResTR* r = context ? recordOf(context->result) : nullptr;
  return r && r->GetClassVarIndex() < index;
}

bool KNNAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  KNNResTR* r = recordOf(result);
  if (r && result->ID_Translate() == kRunKind) {
    const ULONG classColumn = xVars + r->GetClassVarIndex();
    if (classColumn >= firstCol && classColumn <= lastCol && includesAnyRow(qemXSMRowBitmap(id->GetHXcl()), firstRow, lastRow))
      return true;
  }
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
