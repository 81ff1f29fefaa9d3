// The PLS-DA driver's options and preferences, its comparison of options with a stored result,
// its information lines and the table edits its results survive.
#include <algorithm>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"

namespace {

// A result object already in the context wins over a lookup by handle. A null context or a lookup
// that finds no BaseRes gives null, which callers pass on to RecordOf.
BaseRes* resultOf(AlgContext* context) {
  if (!context) return nullptr;
  return context->result ? context->result
                         : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
}

// Some row of first..last (counted from 1; first 0 means 1) is in the set's rows and included.
bool includesAnyRow(DataBitmap* rows, ULONG first, ULONG last) {
  if (!rows) return false;
  const ULONG base = rows->GetBaseIndex();
  // Bits are addressed by table row number while the base is 1; the previous base is put back
  // before returning.
  rows->SetBaseIndex(1);
  bool any = false;
  // IsBit skips rows past the bitmap's end, and a set bit marks a left-out row. Rows 4 to 6 with
  // row 5 left out still count through row 4.
  for (ULONG r = first ? first : 1; r <= last && !any; ++r) any = rows->IsBit(r) && !rows->TestBit(r);
  rows->SetBaseIndex(base);
  return any;
}

}  // namespace

bool PLSDAalg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CALOptions*>(options);
  CalibResTR* r = RecordOf(resultOf(context));
  // The class variable is read from both sides only after CompareCalOptions has accepted the pair.
  return CompareCalOptions(options, context) && r->GetClassVarIndexForYs() == o->GetClassVarIndexForYs();
}

Options* PLSDAalg::CopyOptions(bool prediction) { return CopyCalOptions(prediction); }
bool PLSDAalg::SetOptions(Options* options) { return SetCalOptions(options); }
void PLSDAalg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }
void PLSDAalg::LoadDefaultOptions() { LoadCalDefaults(); }

MvNames* PLSDAalg::GetAlgInfo(AlgContext* context) { return ComposeCalInfo(context); }

bool PLSDAalg::AlgResOKWithCVarDelete(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  // Deleting variable 3 leaves a result on variable 2 alone, but deleting 1 shifts its index and
  // deleting 2 removes its classes.
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResOKWithCVarInsert(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  // Equality fails here too, because inserting at the result's own index moves its variable up by
  // one.
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // The result's class column counts only where an included row changed; Y columns never do.
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG index = GetClassVarIndex(result);
  const bool usesClasses = RecordOf(result) && (result->ID_Translate() == kFittedKind || index != 0);
  // Class columns follow the X columns directly: with 50 X variables, class variable 2 is column
  // 52.
  const ULONG q = xVars + index;
  if (usesClasses && firstCol <= q && q <= lastCol && includesAnyRow(qemXSMRowBitmap(id->GetHXcl()), firstRow, lastRow))
    return true;
  // Ranges that miss both the X part and the class column can still matter through the transforms.
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
