// The LWR driver's run: the checks of the options against the data, the run's transforms
// applied by the transform server, the result set holding the training X block and the Y name,
// its plots and the completion of a stored result.
#include <numeric>
#include <vector>

#include "interfaces/algservers/xform.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/lwr/lwr_alg.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/run_value.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kRunSource[] = "LWRAlg::DoAlgRun";
constexpr char kExtractSource[] = "LWRAlg::ExtractResults";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
constexpr int kNoTransformsValue = 99;

// It returns nothing, so callers write it before a comma in the return statement and the value
// after the comma becomes the answer.
void declare(const char* text) { err_Declare(kRunSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// A record in which no method is used counts as no transforms. CheckAndTransform and
// ExtractResults both ask here, so they agree on whether an engine ran.
bool hasTransforms(AlgContext* context) {
  TransformOptionsTR* t = context ? context->TrnOpts() : nullptr;
  return t && t->AnyMethodUsed();
}

// An item whose making failed is refused; added, it belongs to the result.
bool addItem(ULONG root, const char* name, DataType* item) {
  // The hold lasts over the add, so an item that is refused is let go on return instead of being
  // left without an owner.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, nullptr, true);
}

// The first included Y name of the set, with one reference for the caller; null without one.
MvName* firstYName(ULONG hXcl) {
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenInclDependentNames(hXcl));
  const char* text = names && names->Size() ? names->Ref(names->GetBaseIndex()) : nullptr;
  auto* name = text ? new MvName(text, 0) : nullptr;
  if (name) name->AddRef();
  return name;
}

// The transformed block of the engine's last run, or null with the engine's text declared.
DataType* transformedX(IXFormRun* engine) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetResult(XFORM_RESULT_DATA, &cols, &rows, &values);
  DataType* item = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  // The array is freed here whether or not an item came of it. A call that succeeds without an
  // array gives null with no error declared, and addItem then refuses that null.
  if (values) SafeArrayDestroy(values);
  if (FAILED(hr)) ProcessCOMErrorBSTR(engine, IID_IXFormRun);
  return item;
}

// The transformed rows keep every X variable; the training block is their included columns, as
// it is without transforms. Takes the full block; answers a new one (or it), null on failure.
DataType* includedColumns(DataType* full, ULONG hXcl) {
  auto* m = dynamic_cast<Matrix*>(full);
  Exclude* set = qemXSMGet(hXcl);
  const ULONG xVars = qemGetNumIndepVars();
  // A null block, one that is not a matrix, or one whose width is not the number of X variables
  // goes back as it came. A failed transformedX therefore passes through as null.
  if (!m || !set || m->GetCols() != xVars) return full;
  // Positions count from 1. With four X variables and the third excluded the list is 1, 2, 4, and
  // its size of 3 against 4 calls for the cut below.
  const std::vector<ULONG> cols = qemIncludedPositions(set->GetColBitmap(), 1, xVars);
  if (cols.size() == xVars) return full;
  // From here the answer is a new matrix, so the full block is held and let go on return. The
  // returns above hand back the block itself and must not release it.
  Counted<DataType> held = Counted<DataType>::Hold(full);
  std::vector<ULONG> rows(m->GetRows());
  // Every row is kept: three rows give 1, 2, 3, counted from 1 like the columns.
  std::iota(rows.begin(), rows.end(), 1u);
  return qemCutMatrix(m, cols, rows);
}

}  // namespace

AlgResultID* LWRAlg::Run(AlgContext* context) {
  LWROptions* o = Current();
  if (!context || !o) return nullptr;
  // The transform record stays ours through every check and exit.
  TransformOptionsTR* t = context->TrnOpts();
  // Tag gives the value that UnTag needs later. All exits of CheckAndTransform come back through
  // this method, so one UnTag below matches it.
  const ULONG tag = t ? t->Tag() : 0;
  AlgResultID* made = CheckAndTransform(context, o);
  if (t) t->UnTag(tag);
  return made;
}

AlgResultID* LWRAlg::CheckAndTransform(AlgContext* context, LWROptions* o) {
  ULONG nX = 0, nS = 0;
  IncludedCountsOf(context->hXcl, nX, nS);
  const ULONG k = o->GetNeighbors(), f = o->GetComponents();
  if (k > nS) return declare("Number of Neighbors is greater than # of included samples."), nullptr;
  // This bound also protects the limit below: with k of 0 and a centring scaling, the unsigned
  // least - 1 would wrap round to a huge limit.
  if (k < 2) return declare("Number of Neighbors must be at least 2."), nullptr;
  const SCALING s = o->GetScaling();
  const bool centres = s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO;
  const ULONG least = std::min(k, nX);
  // Centring k samples leaves at most k - 1 independent directions, so one factor is lost when the
  // neighbours are what limits the rank. With k = 6 and 20 X variables the limit is 5; with k = 6
  // and 4 X variables it stays 4; with k = 4 and 4 X variables it is 3. Without centring it is
  // simply the smaller of the two.
  const ULONG limit = centres && nX >= k ? least - 1 : least;
  if (limit < f) {
    err_Declare(kRunSource, ERR_ERROR, 20017, 1, ERR_PARAM_INT, int(limit));
    return nullptr;
  }
  Exclude* set = qemXSMGet(context->hXcl);
  if (!set || qemGetNumDepVarsIncluded(set) != 1) return declare("LWR expects one and only one included Y."), nullptr;
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  // Column 1 is the whole Y block, because the check above let just one included Y through.
  if (!y || !y->ColAllNonEmptyValues(1)) return declare("Y data contains missing values."), nullptr;
  if (!hasTransforms(context)) {
    // Nothing to transform: the extraction takes the included X block itself.
    Counted<DataValueType> none = Counted<DataValueType>::Hold(new DataValueType(kNoTransformsValue));
    auto* made = none ? new RunValue(none.get()) : nullptr;
    if (NoMemoryFor(made, kRunSource)) return nullptr;
    // The caller receives the value with one reference, as it does from Transform.
    made->AddRef();
    return made;
  }
  // The record can be used without a null check here, since hasTransforms has just found a used
  // method in it.
  if (context->TrnOpts()->IsMethodUsed(XFM_Align)) return declare("Align method is not permitted for LWR."), nullptr;
  return Transform(context);
}

AlgResultID* LWRAlg::Transform(AlgContext* context) {
  auto* engine = static_cast<IXFormRun*>(GetCOMInterface(CLSID_XFormRun, IID_IXFormRun, false));
  if (!engine) return declare("Could not get the Transform interface"), nullptr;
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  AlgResultID* made = nullptr;
  if (AddRunOptionsToSv(context, store, node)) {
    // The node carries the options to the engine and is needed for this call only. It is deleted
    // below after success and failure alike; when AddRunOptionsToSv fails it has already cleaned
    // up its own.
    if (FAILED(engine->Run(node))) {
      ProcessCOMErrorBSTR(engine, IID_IXFormRun);
    } else {
      // The engine travels inside the run value, because ExtractResults later asks the same engine
      // for the transformed block.
      Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(engine)));
      made = kept ? new RunValue(kept.get()) : nullptr;
      if (NoMemoryFor(made, kRunSource)) made = nullptr;
      if (made) made->AddRef();
    }
    store->DeleteNode(node);
  }
  engine->Release();
  return made;
}

// On true the caller owns the node and must delete it. On false the node is 0 and nothing is left
// in the store.
bool LWRAlg::AddRunOptionsToSv(AlgContext* context, IShareData* store, STOR_VANE_ID& node) {
  node = 0;
  if (!context || !store) return declare("The LWR run has no data store to run with."), false;
  // Only a failure of the transform step itself stops the run, not an older pending error.
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;
  auto* record = new RunOptionsXFORM;
  if (NoMemoryFor(record, kRunSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  // The run record shares the transforms first and the local tag is shaken afterwards. In the
  // other order nothing would hold the transforms yet.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  // The steps stop at the first failure. A creation that reports success but gives node 0 is
  // treated as a failure too.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare("Could not populate the Storvane");
    // A half-filled node is removed and the handle zeroed, and the record is shaken because no
    // node has taken it over.
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

AlgResultID* LWRAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  auto* run = dynamic_cast<RunValue*>(made);
  LWROptions* o = Current();
  if (!run || !context || !o) {
    err_Declare(kExtractSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "There is no LWR run to extract.");
    return nullptr;
  }
  // This cast undoes the one in Transform, which stored the engine as IUnknown; the two have to
  // name the same interface.
  auto* engine = static_cast<IXFormRun*>(run->EngineInterface());
  Counted<LWRRes> result = Counted<LWRRes>::Hold(new LWRRes(false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetResTR()) return nullptr;
  LWRResTR* r = result->GetResTR();
  r->SetScaling(o->GetScaling());
  r->SetBestNumFactors(static_cast<BYTE>(o->GetComponents()));
  r->SetNeighbors(o->GetNeighbors());
  r->SetAlgoID(o->GetAlgoID());
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // The notes item goes in empty and is filled after the commit. From here each failure goes
  // through DiscardResultSet, since the result set already exists.
  if (!addItem(root, "INFO", new MvName)) return DiscardResultSet(id);
  // Both branches give the included columns only: the engine's block is cut down to them, while
  // the workspace builds the other one that way. If the engine gives no data, the null runs
  // through includedColumns to addItem, which refuses it.
  DataType* x = hasTransforms(context) && engine ? includedColumns(transformedX(engine), context->hXcl)
                                                 : qemGenIncludedXBlock(context->hXcl);
  if (!addItem(root, "LWR_XDATA", x)) return DiscardResultSet(id);
  StoreTrnOptsVectors(context, root);
  if (!qemCommitAlgResults(id, false)) return DiscardResultSet(id);
  MvName* yName = firstYName(context->hXcl);
  // The result takes its own reference, so the one from firstYName is released just after. A null
  // name merely clears the field.
  result->SetYVarName(yName);
  if (yName) yName->Release();
  context->hResult = root;
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  // Reached only after the commit, so a run refused earlier leaves the stored preferences
  // unchanged.
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  const bool plotted = MakeAlgPlots(id);
  ShowRunStatus(0);
  // A result whose plots fail is taken back out rather than reported missing while it stays.
  return plotted ? id : DiscardResultSet(id);
}

bool LWRAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  // The plot specification is shared between plots, so it is cleared before the fields for this
  // one are set.
  ClearPlotSpec();
  PlotSpec().itemName = "BuildLWRXData";
  PlotSpec().title = "Training Data";
  PlotSpec().invalidateOnClassVar = 1;
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  // The plots are committed last. If the view could not be made, this is not reached and
  // ExtractResults discards the whole result.
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool LWRAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  auto* res = id ? dynamic_cast<LWRRes*>(id->GetBaseRes()) : nullptr;
  if (!res || !context) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  if (!qemAlgResAvailable(id, "LWR_XDATA", nullptr)) {
    err_Declare("LWRAlg::CompleteLoading", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "No transformed X data in file");
    return false;
  }
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  // The archive holds no Y name, so it is taken again from the exclusion set, and only once the
  // stored data and transform options have passed.
  MvName* yName = firstYName(context->hXcl);
  res->SetYVarName(yName);
  if (yName) yName->Release();
  return true;
}
