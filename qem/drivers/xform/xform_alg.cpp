/*
 * Runs the transform list of a run through a COM engine and files the outcome as a result set. Run
 * refuses unparsed entries, an empty transform list and a selection without samples, then hands
 * the engine its options through a temporary store node and returns the engine wrapped in a
 * RunValue. ExtractResults needs that value: it copies the matrices out, commits them and files
 * the plots. The driver's own settings live in one TransformOptions object that the dialog edits,
 * while Run takes its transforms from the context. CompleteLoading checks a result set that came
 * from a file.
 */
#include "qem/drivers/xform/xform_alg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "interfaces/algservers/xform.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "grafon/windows/message_box.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/algorithms/run_value.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kRunSource[] = "XFormAlg::DoAlgRun";
constexpr char kData[] = "Data";
constexpr char kAnchors[] = "ComputedAnchors";
constexpr char kAnchorOriginal[] = "AlignToAnchorOriginal Vector";
constexpr ULONG kTransformOptionsNode = 11;
constexpr ULONG kAnchorItem = 11;
constexpr float kYZeroTolerance = 1e-24f;

// Tolerates a null record, so callers can pass the transforms of a context that may not exist.
bool aligns(TransformOptionsTR* t) { return t && t->AnyMethodUsed() && t->IsMethodUsed(XFM_Align); }

void declare(ULONG number) { err_Declare(kRunSource, ERR_ERROR, number, 0); }

// The engine's matrix of that index as a new Matrix (the caller's), or null with the engine's
// description declared when report is set.
DataType* engineMatrix(IXFormRun* engine, ULONG index, bool report) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  HRESULT hr = engine->GetResult(index, &cols, &rows, &values);
  // The matrix is built from the array before the array is destroyed, and the array is destroyed
  // even when GetResult failed but still handed one back.
  DataType* m = SUCCEEDED(hr) ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  if (FAILED(hr) && report) ProcessCOMErrorBSTR(engine, IID_IXFormRun);
  return m;
}

// A null item answers false before qemAddDatum is reached, so the results of engineMatrix and
// CopyOptions can be passed in unchecked.
bool addItem(ULONG result, const char* name, DataType* item) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(result, name, item, nullptr, true);
}

// The run-options node of the engine, under the subset node of the run; 0 when it cannot be made.
STOR_VANE_ID putRunOptions(IShareData* store, STOR_VANE_ID subset, TransformOptionsTR* transforms) {
  auto* options = new RunOptionsXFORM;
  if (NoMemoryFor(options, kRunSource)) return 0;
  options->TrnOpts_Share(transforms);
  STOR_VANE_ID node = 0;
  // The order matters: the node must exist before it can take a type and a record. The first step
  // that fails ends the chain, and all failures share the cleanup below.
  if (!store || FAILED(store->CreateNode(subset, 3, &node)) || !node ||
      FAILED(store->SetNodeType(node, kTransformOptionsNode)) || FAILED(store->PutRecord(node, options))) {
    // A node that was already made is deleted again, so a failed attempt leaves no half-filled
    // node under the subset.
    if (node) store->DeleteNode(node);
    options->ShakeTag();
    err_Declare(kRunSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "Could not populate the Storvane");
    return 0;
  }
  return node;
}

}  // namespace

AlgorithmServer* NewXFormAlg() {
  auto* driver = new XFormAlg;
  return NoMemoryFor(driver, "NewXFormAlg") ? nullptr : driver;
}

XFormAlg::XFormAlg() : AlgorithmServer(1) {
  // MakeAlgPlots puts this same name into PlotSpec().itemName, so the two strings should change
  // together.
  if (MvNames* verbs = VerbList()) verbs->Set(verbs->GetBaseIndex(), "BuildTransformedXBlock");
  dialogName_ = new MvName("XFORM_OPTIONS_DLG", 0);
  if (dialogName_) dialogName_->AddRef();
  // Binds a settings object from the start, because Transforms() is dereferenced throughout the
  // driver without a null check.
  ReplaceOptions(new TransformOptions);
}

XFormAlg::~XFormAlg() {
  if (dialogName_) dialogName_->Release();
}

// The unchecked cast holds as long as the current options are bound through ReplaceOptions, whose
// parameter admits no other options type.
TransformOptions* XFormAlg::Transforms() const { return static_cast<TransformOptions*>(CurrentOptions()); }

// A null is ignored, so the settings bound earlier stay in place.
void XFormAlg::ReplaceOptions(TransformOptions* options) {
  if (options) SetCurrentOptions(options);
}

// --- the slots with a fixed answer ---

bool XFormAlg::BuildPdtItems(AlgResultID*) { return true; }
MvModel* XFormAlg::CreateModel(MvName*, ModelBase*) { return nullptr; }
bool XFormAlg::CanSaveObject() { return true; }
AlgResultID* XFormAlg::Predict(AlgContext*) { return nullptr; }
const char* XFormAlg::ShortName() { return "XFORM"; }
ALGO_ID XFormAlg::GetAlgoID() { return kXFormAlgoID; }

// Compares the given settings with those of the context, not with the driver's own; if either
// record is absent the answer is false.
bool XFormAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* given = dynamic_cast<TransformOptions*>(options);
  TransformOptionsTR* run = context ? context->TrnOpts() : nullptr;
  return given && run && given->GetTransformOptionsTR() && run->Compare(*given->GetTransformOptionsTR());
}

DataType* XFormAlg::InstVar(VarType type) {
  if (type != DT_AlgResults) return nullptr;
  auto* result = new XFormAlgRes;
  return NoMemoryFor(result, "XFormAlg::InstVar") ? nullptr : result;
}

// Returns a new object filled from the driver's settings, so later edits in the dialog go to a
// different object. ExtractInto files such a copy beside the data.
Options* XFormAlg::CopyOptions(bool) {
  auto* copy = new TransformOptions;
  if (NoMemoryFor(copy, "XFormAlg::CopyOptions")) return nullptr;
  copy->CopyTrnOpts(*Transforms());
  return copy;
}

// Copies the values into the driver's own object instead of adopting the caller's. Options of
// another type are refused before anything changes.
bool XFormAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<TransformOptions*>(options);
  if (!given) return false;
  Transforms()->CopyTrnOpts(*given);
  return true;
}

DataType* XFormAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG) {
  if (verb != 0 || !id || !qemAlgResAvailable(id, kData, nullptr)) return nullptr;
  auto* data = dynamic_cast<Matrix*>(qemGetAlgResult(id, kData, nullptr));
  // A copy of count 0, the caller's, as every verb answers; the stored block stays the result's.
  Matrix* copy = data ? new Matrix(data) : nullptr;
  return NoMemoryFor(copy, "XFormAlg::DoAlgVerb") ? nullptr : copy;
}

// IncludedCountsOf fills both counts at once and this method passes on one of them. A null result
// or a failed count reads as 0.
ULONG XFormAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG XFormAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

// Without a stored preference the current settings stay as they are, which is what lets
// LoadDefaultOptions call this as its second step.
void XFormAlg::InitPredictionPrefs() {
  TransformOptionsTR* stored = qemUserPrefXFormsGen("XFORM_Options", "XFORM_Data");
  if (!stored) return;
  auto* options = new TransformOptions(stored);
  if (NoMemoryFor(options, "XFormAlg::InitPredictionPrefs")) {
    // No options object took the record over, so it is let go here.
    stored->ShakeTag();
    return;
  }
  ReplaceOptions(options);
}

void XFormAlg::LoadDefaultOptions() {
  auto* defaults = new TransformOptions;
  // Defaults go in first and the stored preferences replace them afterwards; the other way round
  // the defaults would wipe out the preferences.
  if (!NoMemoryFor(defaults, "XFormAlg::LoadDefaultOptions")) ReplaceOptions(defaults);
  InitPredictionPrefs();
}

bool XFormAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  CentralData* table = qemLibraryState().centralData;
  const ULONG xVars = table ? table->GetNumIndepVars() : 0;
  const ULONG classVars = table ? table->GetNumClassVars() : 0;
  // Columns count from 1, so a first column of 0 is taken as 1.
  const ULONG first = firstCol ? firstCol : 1;
  if (first <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, first, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // The columns run X variables, class variables, then Y variables. With 100 X and 2 class
  // variables firstY is 103, so a range of 90 to 110 is tested as 90 to 100 for X and, when Align
  // is used, as 103 to 110 for Y. Columns 101 and 102 reach neither of these tests, only the final
  // one, which gets the range unclipped.
  const ULONG firstY = xVars + classVars + 1;
  if (aligns(transforms) && lastCol >= firstY &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, std::max(first, firstY), firstRow, lastCol, lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

// --- run ---

// Only the entries this step finds unparsed count: an older pending record stops nothing.
bool XFormAlg::DeclareEntryErrors() {
  bool any = false;
  // The order fixes the error number: entry k is declared as 20700 + k, so an unparsed subValue at
  // index 2 gives 20702. Reordering the list would attach the wrong messages.
  const bool valid[] = {entries_.normalize, entries_.multiply, entries_.subValue, entries_.subVar};
  for (ULONG k = 0; k < 4; ++k)
    if (!valid[k]) {
      // The loop goes on after a bad entry, so one attempt to run reports all of them.
      declare(20700 + k);
      any = true;
    }
  return any;
}

// The checks that need no engine come first, so a refused run never asks for the COM interface.
// Each refusal declares an error and returns null.
AlgResultID* XFormAlg::Run(AlgContext* context) {
  if (DeclareEntryErrors()) return nullptr;
  TransformOptionsTR* transforms = context ? context->TrnOpts() : nullptr;
  if (!transforms || !transforms->AnyMethodUsed()) {
    declare(20704);
    return nullptr;
  }
  ULONG xVars = 0, samples = 0;
  // A selection whose counts cannot be read is reported in the same way as one with no samples.
  if (!IncludedCountsOf(context->hXcl, xVars, samples) || samples == 0) {
    err_Declare(kRunSource, ERR_ERROR, 20025, 2, ERR_PARAM_STRING, "The number of included samples", ERR_PARAM_INT, 0);
    return nullptr;
  }
  auto* engine = static_cast<IXFormRun*>(GetCOMInterface(CLSID_XFormRun, IID_IXFormRun, false));
  if (!engine) {
    err_Declare(kRunSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "Could not get the Transform interface");
    return nullptr;
  }
  bool failed = false;
  TransformOptionsTR* run = GenRunTrnOptsTR(context, &failed);
  // Our own tag keeps the record through every path; the node's records go with the node.
  const ULONG tag = run ? run->Tag() : 0;
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = run ? putRunOptions(store, context->svNode, run) : 0;
  AlgResultID* value = nullptr;
  if (node) {
    if (FAILED(engine->Run(node))) {
      ProcessCOMErrorBSTR(engine, IID_IXFormRun);
    } else {
      // The engine travels inside the returned value because the results are still in it:
      // ExtractResults fetches the matrices later through EngineInterface().
      Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(engine)));
      value = kept ? new RunValue(kept.get()) : nullptr;
      if (NoMemoryFor(value, kRunSource)) value = nullptr;
      if (value) value->AddRef();
    }
    // The node only carries the options to the engine, so it goes whether or not the engine
    // succeeded.
    store->DeleteNode(node);
  }
  if (run) run->UnTag(tag);
  engine->Release();
  return value;
}

// --- results ---

AlgResultID* XFormAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  // A value that is not a RunValue, or one without an engine, gives null before any result set is
  // created.
  auto* run = dynamic_cast<RunValue*>(made);
  IUnknown* engine = run ? run->EngineInterface() : nullptr;
  if (!engine || !context) return nullptr;
  ShowRunStatus(1018);
  auto* result = new XFormAlgRes;
  if (NoMemoryFor(result, "XFormAlg::ExtractResults")) return nullptr;
  Counted<XFormAlgRes> held = Counted<XFormAlgRes>::Hold(result);
  AlgResultID* id = CreateAlgResultID(result, context->hXcl);
  if (!id) return nullptr;
  if (ExtractInto(engine, context, id)) {
    ShowRunStatus(1019);
    // The results are committed by now, so the answer of the plot step is not consulted and a
    // failed plot does not discard them.
    MakeAlgPlots(id);
    ShowRunStatus(0);
    return id;
  }
  return DiscardResultSet(id);
}

// Files the items under the root of the result set and commits them. INFO, the data and the
// settings are required, and failing to file one of them makes ExtractResults discard the set; the
// anchor items are optional.
bool XFormAlg::ExtractInto(IUnknown* unknown, AlgContext* context, AlgResultID* id) {
  auto* engine = static_cast<IXFormRun*>(unknown);
  const ULONG h = id->GetAlgResRootHDtm();
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (!info || !qemAddDatum(h, "INFO", info.get(), nullptr, true)) return false;
  if (!addItem(h, kData, engineMatrix(engine, XFORM_RESULT_DATA, true))) return false;
  // Validation comes before the copy, so the filed settings are the ones Validate left behind.
  Transforms()->Validate();
  if (!addItem(h, "TransformOptions", CopyOptions(false))) return false;
  if (Transforms()->isMethodUsed(XFM_Align)) {
    addItem(h, kAnchors, engineMatrix(engine, XFORM_RESULT_ANCHORS, false));
    // CompleteLoading looks for this item: an Align result without it may be treated as obsolete.
    if (DataType* original = GetTransformItem(kAnchorItem)) qemAddDatum(h, kAnchorOriginal, original, nullptr, true);
  }
  if (!qemCommitAlgResults(id, false)) return false;
  // GetAlgInfo reads the handle from the context, so it is set before the info text is composed.
  // INFO was filed empty and is filled through the pointer still held here.
  context->hResult = h;
  ComposeAlgInfo(context, info.get());
  return true;
}

MvNames* XFormAlg::GetAlgInfo(AlgContext* context) {
  char title[kStrFieldLimit + 1];
  CJustify("Transform", 43, title);
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "XFormAlg::GetAlgInfo")) return nullptr;
  list->AddRef();
  list->Add(title);
  list->Add("");
  list->Add("");
  list->Add("");
  const ULONG h = context ? context->hResult : kNoHandle;
  // The inner call runs first, so the samples are handled before the X variables. Both calls
  // return the list to go on with, hence the reassignment.
  list = InfoIncludedXVars(h, InfoIncludedSamples(h, list));
  return AppendTransformLines(context ? context->TrnOpts() : nullptr, list);
}

// --- plots and loading ---

bool XFormAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  // PlotSpec() is shared state, so it is cleared before the fields for this view are set.
  ClearPlotSpec();
  PlotSpec().itemName = "BuildTransformedXBlock";
  PlotSpec().title = "Transformed";
  PlotSpec().modelColumnsOnly = 1;
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  // Missing anchors are normal for a run without Align; anchors that exist but cannot be plotted
  // make the whole step fail.
  if (AlgResAvailable(id, kAnchors, nullptr) && !AddAnchorsPlot(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool XFormAlg::AddAnchorsPlot(AlgResultID* id) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), "XFormAlg::MakeAlgPlots")) return false;
  Counted<MvNames> ys = Counted<MvNames>::Adopt(qemGenInclDependentNames(id->GetHXcl()));
  Counted<MvNames> samples = Counted<MvNames>::Adopt(qemGenInclSampleNames(id->GetHXcl()));
  view->AxisNamesXShareContents(ys.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  view->EditPermitted(false);
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), id->GetHXcl()));
  if (NoMemoryFor(plot.get(), "XFormAlg::MakeAlgPlots")) return false;
  plot->SetOMDisplay("Anchors", "OM_MATRIX");
  Datum* root = id->GetAlgResRootDatum();
  bool ok = qemPDStackAdd(plot.get()) && qemPDStackSetDataDatum(root, kAnchors, nullptr) &&
            qemPDStackSetNameParts("Anchors", nullptr, nullptr) && qemPDStackSetSelectionID("Sample", 0);
  if (ok) SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  // The commit runs even when an earlier step failed, and the answer is true only if both the
  // steps and the commit succeeded.
  Datum* filed = qemPDStackCommit(root);
  return ok && filed;
}

// Only missing transformed data rejects the file. Obsolete Align results bring a warning and a log
// line, and the load still succeeds.
bool XFormAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  if (!id || !AlgResAvailable(id, kData, nullptr)) {
    err_PostMessage("No transformed X data in file");
    return false;
  }
  TransformOptionsTR* record = context ? context->TrnOpts() : nullptr;
  if (!aligns(record) || AlgResAvailable(id, kAnchorOriginal, nullptr)) return true;
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(id->GetHXcl()));
  // Align results without the original anchor vector count as obsolete only if the included Y
  // block holds a value within 1e-24 of zero; otherwise they are accepted silently.
  if (!y || !y->Contains(0.0f, kYZeroTolerance)) return true;
  MvhlMessageBox("Obsolete Align Results In File!", "Check the log for a description of the obsolete Align result(s).",
                 MB_ICONEXCLAMATION);
  Counted<TransformOptions> shown = Counted<TransformOptions>::Hold(new TransformOptions(record));
  char* text = shown ? shown->GetLogText() : nullptr;
  const char* set = qemXSMXclName(id->GetHXcl());
  char line[1024];
  // Null strings are replaced by empty ones because %s must not get a null. A long settings text
  // is cut to fit the 1024 bytes, terminator included.
  std::snprintf(line, sizeof line, "Settings for obsolete results in '%s': %s", set ? set : "", text ? text : "");
  if (text) i_free(text);
  err_PostMessage(line);
  return true;
}
