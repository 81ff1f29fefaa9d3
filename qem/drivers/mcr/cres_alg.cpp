// The MCR driver's options (the three-control dialog, the comparison with a stored result, the
// run options for the server), its position names and the answers it gives from a result's record.
#include "qem/drivers/mcr/cres_alg.h"

#include <algorithm>
#include <cstdio>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kPutSource[] = "CResAlg::PutRunOptions";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
// The only control whose value is read or set; the other two are static text.
constexpr ULONG kSourcesControl = 302;
constexpr ULONG kTitleWidth = 43;
constexpr ULONG kPredictionKind = 21;

// Control number and kind: 1 static text, 2 edit field.
constexpr ULONG kControls[2 * CResAlg::kDialogControls] = {300, 1, 301, 1, 302, 2};

// Gives null for a null result as well as for one of another driver, so callers need a single
// check.
MCRResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<CRESRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

// A result given directly in the context wins; the handle is looked up only when there is none.
MCRResTR* recordOf(AlgContext* context) {
  if (!context) return nullptr;
  BaseRes* result = context->result ? context->result
                                    : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
  return recordOf(result);
}

void declare(const char* text) { err_Declare(kPutSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text); }

// The list is returned with one reference already taken, which passes on to the caller. Null means
// that memory ran out, reported under the given source.
MvNames* newNames(ULONG size, const char* source) {
  auto* names = new MvNames(size, 1u);
  if (NoMemoryFor(names, source)) return nullptr;
  names->AddRef();
  return names;
}

}  // namespace

// The dialog name is held by reference for the driver's lifetime and released in the destructor.
CResAlg::CResAlg() : AlgorithmServer(kVerbs), dialogName_(new MvName("CRES_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  // The plots' expressions and scripts reach the builders by these names.
  const char* const names[kVerbs] = {"BuildCResEigenVal",       "BuildCResLoading",        "BuildCResScore",
                                     "BuildCResFeasibleRegion", "BuildCResPuresShape",     "BuildCResPuresAmount",
                                     "BuildCResSolutionSelect", "BuildCResBoundedProfile", "BuildCResBoundedConc",
                                     "BuildCResXResiduals",     "BuildCResPdtNScores",     "BuildCResPdtAmount"};
  // A name's place in the array is its verb number, so reordering the array would rebind the
  // verbs. The list is tested on each pass because it may be null.
  for (ULONG k = 0; VerbList() && k < kVerbs; ++k) VerbList()->Set(k, names[k]);
}

CResAlg::~CResAlg() {
  if (dialogName_) dialogName_->Release();
}

AlgorithmServer* NewCResAlg() { return new CResAlg; }

// Null when no options are set or when they are of another type; the dialog methods test for this
// before using them.
CRESOptions* CResAlg::Current() const { return dynamic_cast<CRESOptions*>(CurrentOptions()); }

bool CResAlg::CanSaveObject() { return true; }
const char* CResAlg::ShortName() { return "MCR"; }
ALGO_ID CResAlg::GetAlgoID() { return kAlgoID; }
// Only an algorithm result can be instantiated here; other types get null.
DataType* CResAlg::InstVar(VarType type) { return type == DT_AlgResults ? new CRESRes(false) : nullptr; }

// Only the component count decides. Missing options, or a context without an MCR record, count as
// different.
bool CResAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CRESOptions*>(options);
  MCRResTR* r = recordOf(context);
  return o && r && r->GetComponents() == o->GetComponents();
}

Options* CResAlg::CopyOptions(bool) {
  auto* copy = new CRESOptions;
  if (NoMemoryFor(copy, "CResAlg::CopyOptions")) return nullptr;
  copy->Copy(Current());
  return copy;
}

// The values are copied into the driver's own object, made on the first call, so later changes to
// the caller's object do not reach the driver. Options of another type are refused and leave the
// current ones alone.
bool CResAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<CRESOptions*>(options);
  if (!given) return false;
  if (!Current()) {
    auto* made = new CRESOptions;
    if (NoMemoryFor(made, "CResAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

// If memory runs out, the options held before stay in place.
void CResAlg::LoadDefaultOptions() {
  auto* o = new CRESOptions;
  if (NoMemoryFor(o, "CResAlg::LoadDefaultOptions")) return;
  SetCurrentOptions(o);
}

// The literal stands in if the name object could not be made, so the dialog can still be found.
const char* CResAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "CRES_OPTIONS_DLG"; }
ULONG CResAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
const ULONG* CResAlg::GetOptionsDlgCtrlList() { return kControls; }

// The caller may pass null for enabled. The static controls report enabled and carry no data, so a
// null return is normal for them.
DlgCtrlData* CResAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext*) {
  if (control != kSourcesControl) {
    if (enabled) *enabled = 1;
    return nullptr;
  }
  // Two sources are all the server resolves: the number is shown, not offered.
  if (enabled) *enabled = 0;
  CRESOptions* o = Current();
  if (!o) return nullptr;
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, "CResAlg::GetOptionsDlgCtrlData")) return nullptr;
  char text[32];
  std::snprintf(text, sizeof text, "%d", int(o->GetComponents()));
  d->text = text;
  return d;
}

// The return value tells whether the control was handled, not whether its text was a number: "3"
// sets 3, while "abc" changes nothing and still returns true.
bool CResAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  CRESOptions* o = Current();
  if (control != kSourcesControl || !o || !data) return false;
  unsigned value = 0;
  if (std::sscanf(data->text.c_str(), "%u", &value) == 1) o->SetComponents(value);
  return true;
}

bool CResAlg::PutRunOptions(AlgContext* context, IShareData* store, SCALING scaling, ULONG sources,
                            STOR_VANE_ID& node) {
  // Cleared first, so that every failure leaves the caller with node 0.
  node = 0;
  if (!context || !store) {
    declare("The MCR run has no data store to run with.");
    return false;
  }
  // Only a failure of the transform step itself stops the run, not an older pending error.
  bool failed = false;
  // Null has two meanings here: no transforms to apply, or a failed step. The flag tells them
  // apart, and a run without transforms goes on.
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;
  auto* record = new RunOptionsSMCR;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(scaling, sources);
  // The record shares the transforms, so the reference obtained above is given back right after.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  // The steps depend on each other and stop at the first failure. A node number of 0 also counts
  // as failure, even when the call reports success.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare("The run options could not be written to the data store.");
    // A node that was created but not completed is removed again, so no half-written options stay
    // in the store. The record is released here only on this failure path.
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

// --- names ---

MvNames* CResAlg::GenFactorNames(ULONG, bool) {
  MvNames* names = newNames(NumSolutionPositions, "CResAlg::GenFactorNames");
  if (!names) return nullptr;
  char text[16];
  for (ULONG i = 1; i <= NumSolutionPositions; ++i) {
    // Spreads the positions evenly from 0 to 1. The ends and position 11 get words instead of
    // numbers; with 21 positions the eleventh is 10/20, exactly halfway.
    const float at = float(i - 1) / float(NumSolutionPositions - 1);
    std::snprintf(text, sizeof text, "%.2f", double(at));
    names->Set(i, i == 1 ? "Inner" : i == 11 ? "Mean" : i == NumSolutionPositions ? "Outer" : text);
  }
  return names;
}

MvNames* CResAlg::GenVarianceColumnNames(ULONG, AlgResultID*) {
  // There is a single column, and its heading is a blank.
  MvNames* names = newNames(1, "CResAlg::GenVarianceColumnNames");
  if (names) names->Set(1, " ");
  return names;
}

// --- the record's answers ---

bool CResAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                         ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  // The X columns come first in the table, and the base check is limited to them. With 30 X
  // variables, a range of columns 28 to 33 is checked as 28 to 30, and 31 to 33 skips that check.
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // The transforms are asked about the full range, Y columns included.
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

ULONG CResAlg::GetMaxComponents(BaseRes* result) {
  MCRResTR* r = recordOf(result);
  return r ? r->GetComponents() : 0;
}

// Takes a handle instead of a result, so it looks the result up first; an unknown handle or
// another driver's result gives 0.
ULONG CResAlg::GetOptimalComponents(ULONG resultHandle, ULONG) {
  MCRResTR* r = recordOf(dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr)));
  return r ? r->GetThingySetting() : 0;
}

SCALING CResAlg::GetScaling(BaseRes* result) {
  MCRResTR* r = recordOf(result);
  return r ? r->GetScaling() : static_cast<SCALING>(0);
}

ULONG CResAlg::GetOptimalSolution(BaseRes* result) {
  MCRResTR* r = recordOf(result);
  return r ? r->GetOptimalSolution() : 0;
}

ULONG CResAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  // The handle is tested before the lookup; no result, no set or a failed count all give 0.
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG CResAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

MvNames* CResAlg::GetAlgInfo(AlgContext* context) {
  // Null is returned only when the list cannot be made; a context without a result gives an empty
  // list.
  MvNames* list = newNames(0, "CResAlg::GetAlgInfo");
  if (!list) return nullptr;
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  const bool prediction = result->ID_Translate() == kPredictionKind;
  // One extra character leaves room for the terminator.
  char line[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "MCR Predict" : "MCR", kTitleWidth, line);
  list->Add(line), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  // A prediction also names the model, source set and source file it came from, between the
  // included counts and the solution lines.
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  }
  InfoAssumedSources(h, list);
  InfoOptimalSolution(h, list);
  return list;
}
