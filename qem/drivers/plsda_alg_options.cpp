// The PLS-DA driver's options and preferences, its comparison of options with a stored result,
// its information lines and the table edits its results survive.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/plsda_alg.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

// Answers what the program asks the PLS-DA driver about its options and a result: whether given
// options match the result, what its information page says, and whether a table edit leaves it
// valid. Option work goes to the shared calibration helpers, with the class column compared here
// in addition. The edit checks find the result through the context or the result id, use RecordOf
// to make sure it is a calibration set, and compare its class column with the edited place.
constexpr int kTitleWidth = 43;

// The result carried in the context comes first; failing that, the root that its handle names is
// used, and null comes back when that root is not a BaseRes.
BaseRes* resultOf(AlgContext* context) {
  if (!context) return nullptr;
  return context->result ? context->result
                         : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
}

void addCentred(MvNames* list, const char* text) {
  char line[kStrFieldLimit + 1] = {};
  CJustify(text, kTitleWidth, line);
  list->Add(line);
}

// Some row of first..last (counted from 1; first 0 means 1) is in the set's rows and included.
bool includesAnyRow(DataBitmap* rows, ULONG first, ULONG last) {
  if (!rows) return false;
  const ULONG base = rows->GetBaseIndex();
  // The loop counts rows from 1, so the map's base index is changed for its length and put back
  // afterwards; without that the map's other readers would be off by the difference.
  rows->SetBaseIndex(1);
  bool any = false;
  for (ULONG r = first ? first : 1; r <= last && !any; ++r) any = rows->IsBit(r) && !rows->TestBit(r);
  rows->SetBaseIndex(base);
  return any;
}

}  // namespace

bool PLSDAalg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CALOptions*>(options);
  CalibResTR* r = RecordOf(resultOf(context));
  // The class column is compared only once the common options match, since the && stops at the
  // first false. Equal settings on another class column still make a different model.
  return CompareCalOptions(options, context) && r->GetClassVarIndexForYs() == o->GetClassVarIndexForYs();
}

Options* PLSDAalg::CopyOptions(bool prediction) { return CopyCalOptions(prediction); }
bool PLSDAalg::SetOptions(Options* options) { return SetCalOptions(options); }
void PLSDAalg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }
void PLSDAalg::LoadDefaultOptions() { LoadCalDefaults(); }

MvNames* PLSDAalg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "PLSDAalg::GetAlgInfo")) return nullptr;
  // The list leaves with one reference for the caller to release. Without a result it is returned
  // empty rather than as null.
  list->AddRef();
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  const bool prediction = result->ID_Translate() == kPredictionKind;
  addCentred(list, prediction ? "PLS-DA Predict" : "PLS-DA");
  list->Add("\r\n");
  // The inner call runs first, so the sample lines stand above the X variable lines; the nested
  // calls below are ordered the same way.
  InfoIncludedXVars(h, InfoIncludedSamples(h, list));
  if (prediction) InfoSourceFile(h, InfoSourceSet(h, InfoModelName(h, list)));
  InfoPreprocessing(h, InfoClassVariable(h, list));
  if (!prediction) InfoMaxFactors(h, list);
  InfoProbThreshold(h, prediction, InfoValidation(h, InfoOptimalFactors(h, list)));
  InfoOSCComponents(h, InfoCalibTransfer(context, prediction, list));
  return list;
}

bool PLSDAalg::AlgResOKWithCVarDelete(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  // With the classes in column 2, deleting column 3 keeps the result, while deleting 2 removes its
  // classes and deleting 1 shifts them.
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResOKWithCVarInsert(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  // Inserting at the class column's own place pushes it along: with classes in column 2, an
  // insertion at 2 fails and one at 3 passes.
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  // The shared check sees just the X part of the range: with 100 X variables, columns 90 to 105
  // are passed on as 90 to 100.
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // The result's class column counts only where an included row changed; Y columns never do.
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG index = GetClassVarIndex(result);
  // A record also proves that id is not null, which the row check needs before it asks id for the
  // set.
  const bool usesClasses = RecordOf(result) && (result->ID_Translate() == kFittedKind || index != 0);
  // Class columns are numbered on from the X variables, so with 100 of these class column 2 is
  // table column 102.
  const ULONG q = xVars + index;
  if (usesClasses && firstCol <= q && q <= lastCol && includesAnyRow(qemXSMRowBitmap(id->GetHXcl()), firstRow, lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
