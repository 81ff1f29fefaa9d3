// The CLS driver's builder names, the answers it gives from a result's record, its column and
// baseline names, its information lines and the run options it writes for the CLS servers.
#include "qem/drivers/cls/cls_alg.h"

#include <algorithm>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Answers the frame's questions about a CLS result and prepares the options record of a run. Most
// answers take the same path: a handle becomes a result, RecordOf takes the CLS record out of it,
// and a neutral value is returned when there is none. The chosen baseline counts from 1 in the
// frame and from 0 in the record, and GetOptimalComponents keeps the two in step. PutRunOptions
// stands apart: it collects transforms, settings and validation classes into one record and stores
// it under a new node.
constexpr char kPutSource[] = "CLSAlg::PutRunOptions";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
constexpr ULONG kTitleWidth = 43;
constexpr ULONG kPredictionKind = 19;
constexpr ULONG kClassValidation = 3;

// The position in this table is the verb's number, since the constructor copies the names by
// index. Inserting or moving a name renumbers the ones after it, and too few names would leave
// null pointers at the end.
const char* const kVerbNames[CLSAlg::kVerbs] = {
    "BuildXRes", "BuildYFit", "BuildBoundedPure", "BuildError", "BuildRegV", "BuildOutD", "BuildBaselineSel",
    "BuildYFitPlotDesc", "BuildBoundedPurePlotDesc", "BuildErrorPlotDesc", "BuildRegVPlotDesc", "BuildOutDPlotDesc",
    "BuildPdtBaselineSel", "BuildPdtBaselineSelPlotDesc", "BuildPdtXRes", "BuildPdtYPredAll",
    "BuildPdtYPredAllPlotDesc", "BuildPdtError", "BuildPdtYFit", "BuildPdtOutlierD", "BuildPdtOutlierPlotDesc"};

const char* const kDiagnosticNames[CLSAlg::kDiagnostics] = {"Mahalanobis Distance", "Sample Residual", "F Ratio",
                                                            "Probability"};

// The caller receives the list with a reference already added, or null when memory is short, so
// the name builders test the result before adding to it.
MvNames* newNames(ULONG size, const char* source) {
  auto* names = new MvNames(size, 1u);
  if (NoMemoryFor(names, source)) return nullptr;
  names->AddRef();
  return names;
}

// A null result and one of another type both come back as null, so callers need just one test.
BaseRes* resultAt(ULONG handle) { return dynamic_cast<BaseRes*>(qemGetAlgResult(handle, nullptr, nullptr)); }

// The included samples' values of the active class variable, for class validation.
NVectorFloat* validationClasses(ULONG xclHandle) {
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(xclHandle, 0));
  if (!classes) return nullptr;
  const ULONG n = classes->Size();
  auto* record = new NVectorFloat(1, n);
  if (NoMemoryFor(record, kPutSource)) return nullptr;
  // The vector counts from 1 and the record from 0, so with three samples items 1, 2 and 3 go to
  // 0, 1 and 2. Set takes the value first and the index second.
  for (ULONG i = 0; i < n; ++i) record->Set(classes->Get(i + 1), i);
  return record;
}

void declare(const char* text) { err_Declare(kPutSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text); }

}  // namespace

// The driver keeps its own reference to the dialog name until the destructor releases it. Both the
// name and the verb list are tested because either may be null.
CLSAlg::CLSAlg() : AlgorithmServer(kVerbs), dialogName_(new MvName("CLS_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList())
    for (ULONG k = 0; k < kVerbs; ++k) verbs->Set(k, kVerbNames[k]);
}

CLSAlg::~CLSAlg() {
  if (dialogName_) dialogName_->Release();
}

AlgorithmServer* NewCLSAlg() { return new CLSAlg; }

CLSOptions* CLSAlg::Current() const { return dynamic_cast<CLSOptions*>(CurrentOptions()); }

// Accepts null. Any result that is not a CLS result set gives null, which the getters below turn
// into 0, false or no validation.
CLSResTR* CLSAlg::RecordOf(BaseRes* result) {
  auto* set = dynamic_cast<CLSSETRes*>(result);
  return set ? set->GetResTR() : nullptr;
}

bool CLSAlg::CanSaveObject() { return true; }
const char* CLSAlg::ShortName() { return "CLS"; }
ALGO_ID CLSAlg::GetAlgoID() { return kAlgoID; }
// Excluding, including or deleting a Y changes the pure spectra of every Y.
bool CLSAlg::AlgResOKWithYVarExclude(TransformOptionsTR*) { return false; }
bool CLSAlg::AlgResOKWithYVarInclude(TransformOptionsTR*) { return false; }
bool CLSAlg::AlgResOKWithYVarDelete(TransformOptionsTR*) { return false; }
// CLS has no prediction preferences of its own here and sets up the regression ones.
void CLSAlg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }

DataType* CLSAlg::InstVar(VarType type) {
  if (type == DT_AlgResults) return new CLSSETRes(false);
  if (type == DT_SubAlgResults) return new CLSRes(false);
  return nullptr;
}

// A result still fits the options only when validation, leave-out, threshold and calibration
// transfer all agree. The result in the context is preferred to the one behind its handle. Missing
// options or a missing record count as a mismatch, and the leave-out number is compared whatever
// the validation method.
bool CLSAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CLSOptions*>(options);
  BaseRes* result = context ? (context->result ? context->result : resultAt(context->hResult)) : nullptr;
  CLSResTR* r = RecordOf(result);
  return o && r && r->GetValidation() == o->GetValidation() && r->GetLeaveOut() == o->GetLeaveOut() &&
         r->GetProbThreshold() == o->GetModPro() && r->GetCalibTransfer() == (o->GetCalibTransfer() != 0);
}

// The columns run X, class, then Y, and the base check is asked about the X and Y parts separately
// so that class columns do not count as model data. With 100 X and 2 class columns, Y starts at
// 103, and a range of 90 to 105 is checked as 90 to 100 and 103 to 105.
bool CLSAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  // A 0 for the first column or row is raised to 1, as both count from 1 here.
  firstCol = std::max<ULONG>(firstCol, 1), firstRow = std::max<ULONG>(firstRow, 1);
  const ULONG xVars = qemGetNumIndepVars();
  const ULONG firstY = xVars + qemGetNumClassVars() + 1;
  if (firstCol <= xVars && AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow,
                                                                        std::min(lastCol, xVars), lastRow))
    return true;
  if (lastCol >= firstY && AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, std::max(firstCol, firstY),
                                                                        firstRow, lastCol, lastRow))
    return true;
  // The transforms are asked about the whole range, class columns included, because the two checks
  // above skipped those.
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

// --- names ---

MvNames* CLSAlg::GenVarianceColumnNames(ULONG kind, AlgResultID* id) {
  // Kind 0 gives the model column alone, kinds 3 and 4 add one column per included Y, and any
  // other kind gives an empty list. For kind 3 with Ys A and B the names are "Model ESS", "A
  // RMSEC" and "B RMSEC". Without an id the Y names cannot be found and are left out.
  MvNames* names = newNames(0, "CLSAlg::GenVarianceColumnNames");
  if (!names || (kind != 0 && kind != 3 && kind != 4)) return names;
  names->Add("Model ESS");
  if (kind == 0 || !id) return names;
  Counted<MvNames> ys = Counted<MvNames>::Hold(qemGenInclDependentNames(id->GetHXcl()));
  for (ULONG k = 0; ys && k < ys->Size(); ++k) {
    // Indexing starts at the list's own base, so the loop does not depend on whether the names
    // count from 0 or 1.
    const char* y = ys->Ref(ys->GetBaseIndex() + k);
    names->Add((std::string(y ? y : "") + " " + (kind == 3 ? "RMSEC" : "RMSEV")).c_str());
  }
  return names;
}

// Baselines stand in for factors, so both arguments are ignored and the list has one name per
// baseline. A missing text is added as an empty name to keep the later ones in position.
MvNames* CLSAlg::GenFactorNames(ULONG, bool) {
  MvNames* names = newNames(0, "CLSAlg::GenFactorNames");
  for (ULONG b = 0; names && b < kBaselines; ++b) {
    Counted<MvName> text = Counted<MvName>::Adopt(BaselineTypeName(b));
    names->Add(text && text->Text() ? text->Text() : "");
  }
  return names;
}

MvNames* CLSAlg::GenOutlierDiagNames(bool) {
  MvNames* names = newNames(0, "CLSAlg::GenOutlierDiagNames");
  for (ULONG k = 0; names && k < kDiagnostics; ++k) names->Add(kDiagnosticNames[k]);
  return names;
}

// --- the record's answers ---

ULONG CLSAlg::MaxComponentsAllowed(ULONG samples) { return samples / 2; }

ULONG CLSAlg::GetMaxComponents(BaseRes* result) {
  CLSResTR* r = RecordOf(result);
  return r ? r->GetComponents() : 0;
}

// The frame's choice wins when it lies in 1 to 5. Otherwise the record's setting is used, capped
// at 4 and raised by one: a stored 2 gives 3 and a stored 9 gives 5. With neither, the answer is
// 1.
ULONG CLSAlg::GetOptimalComponents(ULONG resultHandle, ULONG) {
  CLSResTR* r = RecordOf(resultAt(resultHandle));
  ULONG chosen = GetBestI(resultHandle, 0);
  if (chosen < 1 || chosen > kBaselines) chosen = r ? std::min<ULONG>(r->GetThingySetting(), kBaselines - 1) + 1 : 1;
  // This getter also writes: the answer goes back into the record less one, so a choice made in
  // the frame reaches the record when it is next asked for. The value is 0 to 4 and fits a byte.
  if (r) r->SetThingySetting(static_cast<BYTE>(chosen - 1));
  return chosen;
}

bool CLSAlg::GetCalibTransfer(BaseRes* result) {
  CLSResTR* r = RecordOf(result);
  return r && r->GetCalibTransfer();
}

ULONG CLSAlg::GetLeaveOut(BaseRes* result) {
  CLSResTR* r = RecordOf(result);
  return r ? r->GetLeaveOut() : 0;
}

VALIDATING CLSAlg::GetValidation(BaseRes* result) {
  CLSResTR* r = RecordOf(result);
  return r ? r->GetValidation() : VALIDATING_NONE;
}

// Counts come from the result's exclusion handle, not from the record. A missing result, a missing
// handle or a failed count gives 0.
ULONG CLSAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG CLSAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

float CLSAlg::GetProbThreshold(BaseRes* result) {
  CLSResTR* r = RecordOf(result);
  return r ? r->GetProbThreshold() : 0.0f;
}

float CLSAlg::GetBaselineValue(BaseRes* result) { return GetProbThreshold(result); }

// Subtracting one cannot wrap, because GetOptimalComponents returns at least 1. The call also
// updates the record's setting.
MvName* CLSAlg::GetBaselineTypeName(ULONG resultHandle) {
  return BaselineTypeName(GetOptimalComponents(resultHandle, 0) - 1);
}

// Returns null only when the list cannot be made; without a result the list is empty. Each helper
// appends its own text, so the order of the calls is the order of the lines.
MvNames* CLSAlg::GetAlgInfo(AlgContext* context) {
  MvNames* list = newNames(0, "CLSAlg::GetAlgInfo");
  if (!list) return nullptr;
  const ULONG h = context ? context->hResult : kNoHandle;
  BaseRes* result = resultAt(h);
  if (!result) return list;
  const bool prediction = result->ID_Translate() == kPredictionKind;
  char line[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "CLS Predict" : "CLS", kTitleWidth, line);
  list->Add(line), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  }
  InfoNumComponents(h, list);
  InfoValidation(h, list);
  InfoProbThreshold(h, prediction, list);
  InfoBaselineType(h, list);
  InfoCalibTransfer(context, prediction, list);
  return list;
}

// --- run options ---

bool CLSAlg::PutRunOptions(AlgContext* context, IShareData* store, float probability, VALIDATING validation,
                           ULONG leaveOut, bool classVector, STOR_VANE_ID& node) {
  // Cleared first so that every early return leaves the caller with node 0.
  node = 0;
  if (!context || !store) {
    declare("The CLS run has no data store to run with.");
    return false;
  }
  // Only a failure of the transform step itself stops the run, not an older pending error.
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  // Null transforms without the failure flag mean the run has none, and it goes on.
  if (!transforms && failed) return false;
  auto* record = new RunOptionsCLS;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(static_cast<SCALING>(0), probability, validation, leaveOut);
  record->TrnOpts_Share(transforms);
  // The record has its share by now, so this function gives up its own hold; the early exit above
  // has to do the same.
  if (transforms) transforms->ShakeTag();
  // Classes are attached only for class validation, when the caller asks for them and qemACGet
  // allows it. If they cannot be built, the run options are still written without them.
  if (classVector && ULONG(validation) == kClassValidation && qemACGet()) {
    if (NVectorFloat* classes = validationClasses(context->hXcl)) {
      record->ValClassVar_Share(classes);
      classes->ShakeTag();
    }
  }
  // The steps run in this order and stop at the first failure. A node that was already created is
  // then deleted, so no node without its type or record stays in the store.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare("The run options could not be written to the data store.");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}
