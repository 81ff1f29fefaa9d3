// The PCA driver's run, extraction and reload.
#include "qem/drivers/pca/pca_alg.h"

#include <cstdio>

#include "interfaces/algservers/pca.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/models/pca_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kPutSource[] = "PCAAlg::PutRunOptions";
constexpr char kExtractSource[] = "PCAAlg::ExtractResults";
constexpr char kLoadSource[] = "PCAAlg::CompleteLoading";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
constexpr BYTE kMaxByte = 255;

// The order is the verb number: the constructor copies entry v to slot v of the driver's verb
// list. A name put in the middle would renumber all that follow.
const char* const kVerbs[PCAAlg::kVerbCount] = {
    "BuildRes", "BuildModPow", "BuildOutlierDiagnostics", "BuildErrorContribution",
    "BuildOutlierDiagnosticsPlotDesc", "ComputeXPreprocessed", "ComputePdtXPreprocessed", "BuildXReconstructed",
    "BuildPdtErrorContribution", "BuildPdtSE", "BuildPdtXRes", "BuildPdtXRecon", "BuildPdtOutlierDiagnostics",
    "BuildPdtOutlierDiagnosticsPlotDesc", "BuildFacSel", "RotatedEigenvaluesVerb", "BuildScoresContrib",
    "BuildPdtScoresContrib", "ComputeCumScoreContrib", "ComputePdtCumScoreContrib", "GetLoadings",
    "GetRotatedLoadings", "GetScores", "GetRotatedScores", "GetPdtScores"};

// Clips instead of wrapping: 300 becomes 255, where a plain cast would give 44.
BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
}

// Adds an item the result holds from now on; a null item (a failed request) is left out.
bool addItem(ULONG root, const char* name, DataType* item, bool flag = true) {
  // Held for the length of the call, so an item that the result does not take is freed here. After
  // a call that returns false the pointer must not be used.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, nullptr, flag);
}

// The included samples' values of the active class variable, for class validation; null
// without an active class variable.
NVectorFloat* validationClasses(ULONG xclHandle) {
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(xclHandle, 0));
  if (!classes) return nullptr;
  const ULONG n = classes->Size();
  auto* record = new NVectorFloat(1, n);
  if (NoMemoryFor(record, kPutSource)) return nullptr;
  // The vector counts from 1 and the record from 0. The caller owns the record and gives it up
  // with ShakeTag once it is shared.
  for (ULONG i = 0; i < n; ++i) record->Set(classes->Get(i + 1), i);
  return record;
}

// The copies of the stored items the reload hands over; every array is destroyed with it.
struct ReloadArrays {
  SAFEARRAY* eigen = nullptr;
  SAFEARRAY* loadings = nullptr;
  SAFEARRAY* scores = nullptr;
  SAFEARRAY* error = nullptr;
  SAFEARRAY* offset = nullptr;
  SAFEARRAY* factor = nullptr;
  SAFEARRAY* theta = nullptr;
  ReloadArrays() = default;
  // A copy would destroy the same arrays a second time.
  ReloadArrays(const ReloadArrays&) = delete;
  ReloadArrays& operator=(const ReloadArrays&) = delete;
  ~ReloadArrays() {
    for (SAFEARRAY* a : {eigen, loadings, scores, error, offset, factor, theta})
      if (a) SafeArrayDestroy(a);
  }
};

SAFEARRAY* arrayOf(AlgResultID* id, const char* item, VarType kind) {
  // Availability is asked first, so a missing item gives null. The array that comes back belongs
  // to the caller, here ReloadArrays.
  DataType* d = qemAlgResAvailable(id, item, nullptr) ? qemGetAlgResult(id, item, nullptr) : nullptr;
  return d ? GenSAFromDatatype(d, kind) : nullptr;
}

// The first column of "Error": the calibration fit the reload's s0 comes from.
SAFEARRAY* firstErrorColumn(AlgResultID* id) {
  auto* error = qemAlgResAvailable(id, "Error", nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "Error", nullptr))
                                                         : nullptr;
  if (!error) return nullptr;
  Counted<Matrix> column = Counted<Matrix>::Hold(new Matrix(1, error->GetRows()));
  if (NoMemoryFor(column.get(), kLoadSource)) return nullptr;
  for (ULONG r = 1; r <= error->GetRows(); ++r) column->Set(1, r, error->Get(1, r));
  return GenSAFromDatatype(column.get(), DT_Matrix);
}

}  // namespace

AlgorithmServer* NewPCAAlg() {
  auto* driver = new PCAAlg;
  return NoMemoryFor(driver, "NewPCAAlg") ? nullptr : driver;
}

PCAAlg::PCAAlg() : AlgorithmServer(kVerbCount), dialogName_(new MvName("PCA_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount; ++v) verbs->Set(verbs->GetBaseIndex() + v, kVerbs[v]);
}

PCAAlg::~PCAAlg() {
  if (dialogName_) dialogName_->Release();
}

PCAOptions* PCAAlg::Current() const { return dynamic_cast<PCAOptions*>(CurrentOptions()); }

DataType* PCAAlg::InstVar(VarType type) {
  if (type != DT_AlgResults) return nullptr;
  auto* result = new PCARes(false);
  return NoMemoryFor(result, "PCAAlg::InstVar") ? nullptr : result;
}

MvModel* PCAAlg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelPCA ? static_cast<ModelPCA*>(stored) : nullptr;
  auto* model = new PcaModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "PCAAlg::CreateModel") ? nullptr : model;
}

bool PCAAlg::CanSaveObject() { return true; }
const char* PCAAlg::ShortName() { return "PCA"; }
ALGO_ID PCAAlg::GetAlgoID() { return kAlgoID; }

AlgResultID* PCAAlg::NewEngineValue(IPcaRun* server) { return WrapRunEngine(server, "PCAAlg::Run"); }

// --- run options ---

PCARunSettings PCAAlg::SettingsOf(const PCAOptions* o) {
  // Run options come from the current options before a run and, in the overload below, from the
  // stored record on reload. Both fill the same structure, so PutRunOptions serves the two paths.
  // A null source leaves the structure's defaults.
  PCARunSettings s;
  if (!o) return s;
  s.scaling = o->GetScaling();
  s.maxFactors = o->GetComponents();
  s.probThreshold = o->GetProbThreshold();
  s.validation = o->GetValidation();
  s.leaveOut = o->GetLeaveOut();
  s.rotation = o->GetRotationType();
  s.rotateNum = o->GetRotateNum();
  s.qThreshFlag = o->GetQthreshFlag() ? 1 : 0;
  return s;
}

PCARunSettings PCAAlg::SettingsOf(PCAResTR* r) {
  PCARunSettings s;
  if (!r) return s;
  // These are the values ExtractResults stored, so a reload asks the server for what the run
  // asked, whatever the current options are by then.
  s.scaling = r->GetScaling();
  s.maxFactors = r->GetComponents();
  s.probThreshold = r->GetProbThreshold();
  s.validation = r->GetValidation();
  s.leaveOut = r->GetLeaveOut();
  s.rotation = r->GetRotationType();
  s.rotateNum = r->GetRotateNum();
  s.qThreshFlag = r->GetQthreshFlag() ? 1 : 0;
  return s;
}

bool PCAAlg::PutRunOptions(AlgContext* context, const PCARunSettings& s, STOR_VANE_ID& node) {
  // The node is 0 on each failing path; a nonzero one is for the caller to use, and ReloadEngine
  // deletes it afterwards.
  node = 0;
  IShareData* store = qemSvInterface();
  if (!context || !store) {
    declare(kPutSource, "The PCA run has no data store to run with.");
    return false;
  }
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  // Null alone is no failure: a run may have no transforms, and the flag tells the two cases
  // apart.
  if (!transforms && failed) return false;  // the step declared its own error
  auto* record = new RunOptionsPCA;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(s.scaling, s.maxFactors, s.probThreshold, s.validation, s.leaveOut, s.rotation, s.rotateNum,
               RunOptionsPCA::kExtensionMarker, 1, s.qThreshFlag);
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  if (s.validation == VALIDATING_CLASS) {
    // Without an active class variable the record goes out with no class values; this method does
    // not treat that as an error.
    if (NVectorFloat* classes = validationClasses(context->hXcl)) {
      record->ValClassVar_Share(classes);
      classes->ShakeTag();
    }
  }
  // The steps run left to right and stop at the first failure, so a node may exist without its
  // type or record. It is deleted below and node goes back to 0, so the caller never sees a
  // half-filled one.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "Could not populate the Storvane");
    if (node) store->DeleteNode(node);
    node = 0;
    // The record is released here on failure only; once PutRecord succeeds, this method leaves it
    // to the store.
    record->ShakeTag();
    return false;
  }
  return true;
}

// --- run ---

AlgResultID* PCAAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  auto* server = static_cast<IPcaRun*>(GetCOMInterface(CLSID_PcaRun, IID_IPcaRun, false));
  if (!server) return nullptr;
  // The three steps are handed over as callables: write the options node, run the server on it,
  // store the alignment anchor. They capture the context and the server by reference and so must
  // not outlive this call.
  AlgResultID* made = RunOnOptionsNode(
      server, IID_IPcaRun, "PCAAlg::Run",
      [&](STOR_VANE_ID& node) { return PutRunOptions(context, SettingsOf(Current()), node); },
      [&](STOR_VANE_ID node) { return server->RunNode(node, 0); },
      [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  server->Release();
  return made;
}

Matrix* PCAAlg::GenATLAlgRunResultMatrix(IPcaRun* server, ULONG which, ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const bool asked = server && SUCCEEDED(server->GetResultMatrix(asByte(which), asByte(count), &cols, &rows, &values));
  DataType* made = asked ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  if (!made) {
    char text[96];
    std::snprintf(text, sizeof text, "PCAAlg::GenATLAlgRunResultMatrix failed for eWhich:%i byteBestI:%i", int(which),
                  int(count));
    err_PostMessage(text);
  }
  return static_cast<Matrix*>(made);
}

Vector* PCAAlg::GetRunVector(IPcaRun* server, ULONG which) {
  SAFEARRAY* values = nullptr;
  const bool asked = server && SUCCEEDED(server->GetResultVector(asByte(which), &values));
  DataType* made = asked ? GenDatatypeFromSA(values, DT_Vector, 0, 0) : nullptr;
  if (values) SafeArrayDestroy(values);
  return static_cast<Vector*>(made);
}

Matrix* PCAAlg::GenThresholdTable(IPcaRun* server, ULONG factors, ULONG computed) {
  // One row per factor asked and one column per diagnostic. With 5 factors asked and 3 computed,
  // rows 4 and 5 are filled with kMissing, and the server is not asked for them.
  auto* table = new Matrix(kDiagnostics, factors);
  if (NoMemoryFor(table, kExtractSource)) return nullptr;
  for (ULONG i = 1; i <= factors; ++i) {
    // A factor the server did not compute has no thresholds to ask for.
    Counted<Matrix> t = Counted<Matrix>::Hold(i <= computed ? GenATLAlgRunResultMatrix(server, PCA_MAT_THRESHOLDS, i)
                                                            : nullptr);
    // Five values as one column; anything else leaves the row missing rather than half-filled.
    const bool whole = t && t->GetCols() == 1 && t->GetRows() == kDiagnostics;
    for (ULONG j = 1; j <= kDiagnostics; ++j) table->Set(j, i, whole ? t->Get(1, j) : kMissing);
  }
  return table;
}

// --- results ---

AlgResultID* PCAAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  // Turns the value Run returned into a stored result: the record takes the options, an id is made
  // for it, ExtractInto adds the items and commits, and the plots come last. A step that fails
  // before the plots gives null.
  auto* run = dynamic_cast<RunValue*>(made);
  auto* server = run ? static_cast<IPcaRun*>(run->EngineInterface()) : nullptr;
  PCAOptions* o = Current();
  if (!server || !context || !o) {
    declare(kExtractSource, "There is no PCA run to extract.");
    return nullptr;
  }
  Counted<PCARes> result = Counted<PCARes>::Hold(new PCARes(false));
  if (NoMemoryFor(result.get(), kExtractSource)) return nullptr;
  PCAResTR* r = result->GetPCAResTR();
  if (!r) return nullptr;
  // CompleteLoading rebuilds the run options from this record, so a setting left out here would be
  // lost on reload.
  r->SetScaling(o->GetScaling());
  r->SetComponents(o->GetComponents());
  r->SetValidation(o->GetValidation());
  r->SetLeaveOut(asByte(o->GetLeaveOut()));
  r->SetProbThreshold(o->GetProbThreshold());
  r->SetRotationType(o->GetRotationType());
  r->SetRotateNum(asByte(o->GetRotateNum()));
  r->SetQthreshFlag(o->GetQthreshFlag() != 0);
  result->SetAdjustInfoFlag(o->GetStoreAdjustInfo() != 0);
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  // Once the id is made, a failure has to go through DiscardResultSet instead of returning a plain
  // null.
  if (!ExtractInto(server, run->Engine(), context, id)) return DiscardResultSet(id);
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  // ExtractInto has committed the items by now, so the plots work on a complete result.
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

bool PCAAlg::ExtractInto(IPcaRun* server, DataType* engine, AlgContext* context, AlgResultID* id) {
  PCAOptions* o = Current();
  auto* result = static_cast<PCARes*>(id->GetBaseRes());
  PCAResTR* r = result ? result->GetPCAResTR() : nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Added empty at the start and filled in by ComposeAlgInfo at the end, when the record, the
  // items and the result handle are in place.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (!r || !info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  // INFO and the engine are required; the later items are optional, and a failed request just
  // leaves its item out. The engine goes in with false, as it does in CompleteLoading, which makes
  // a new one for a loaded result.
  if (!engine || !qemAddDatum(root, "IDoAlgRun", engine, nullptr, false)) return false;
  BYTE best = 0;
  // A failure is reported but does not stop the extraction; best starts at 0 for that case.
  if (FAILED(server->GetOptimalFactors(&best))) ProcessCOMErrorBSTR(server, IID_IPcaRun);
  r->SetThingySetting(best);
  Matrix* eigen = GenATLAlgRunResultMatrix(server, PCA_MAT_EIGENVALUES, 0);
  // The record keeps the maximum asked, as the options that made it; the server may have
  // computed fewer when the data hold fewer.
  const ULONG computed = eigen ? eigen->GetRows() : 0;
  addItem(root, "hLs", GenATLAlgRunResultMatrix(server, PCA_MAT_SCORES, 0));
  addItem(root, "hLc", GenATLAlgRunResultMatrix(server, PCA_MAT_LOADINGS, 0));
  addItem(root, "hLambda", eigen);
  addItem(root, "Error", GenATLAlgRunResultMatrix(server, PCA_MAT_ERROR, 0));
  if (o->GetRotationType() != ROTATING_NONE) {
    addItem(root, "hVScore", GenATLAlgRunResultMatrix(server, PCA_MAT_ROTATED_SCORES, 0));
    addItem(root, "hVLoading", GenATLAlgRunResultMatrix(server, PCA_MAT_ROTATED_LOADINGS, 0));
    addItem(root, "hVEigen", GenATLAlgRunResultMatrix(server, PCA_MAT_ROTATED_EIGENVALUES, 0));
  }
  addItem(root, "Offset", GetRunVector(server, PCA_VEC_OFFSET));
  addItem(root, "Factor", GetRunVector(server, PCA_VEC_FACTOR));
  if (o->GetQthreshFlag()) addItem(root, "ThetaForQcrit", GenATLAlgRunResultMatrix(server, PCA_MAT_THETA, 0));
  StoreTrnOptsVectors(context, root);
  if (o->GetStoreAdjustInfo()) {
    Matrix* x = GenATLAlgRunResultMatrix(server, PCA_MAT_TRANSFORMED_X, 0);
    // Keeps the matrix alive past addItem, because the sample order is worked out from it next.
    // The order is stored only if the data were.
    Counted<Matrix> held = Counted<Matrix>::Hold(x);
    if (addItem(root, "TransformedXData", x, false)) addItem(root, "BestOrderOfSamples", PdtSampleSelectPrefs(x));
  }
  if (const ULONG factors = r->GetComponents())
    addItem(root, "OutlierDiagThresholds", GenThresholdTable(server, factors, computed));
  // The last step that can fail. The chosen factor, the handle in the context and the info text
  // follow only for a committed result.
  if (!qemCommitAlgResults(id, false)) return false;
  SetBestI(id, best, nullptr);
  context->hResult = root;
  ComposeAlgInfo(context, info.get());
  return true;
}

// --- reload ---

bool PCAAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  auto* result = id ? dynamic_cast<PCARes*>(id->GetBaseRes()) : nullptr;
  PCAResTR* r = result ? result->GetPCAResTR() : nullptr;
  if (!r || !context) return false;
  // The chosen factor comes from the record; the server is not asked for its optimum on reload.
  SetBestI(id, r->GetThingySetting(), nullptr);
  if (qemAlgResAvailable(id, "SVD Sdiag", nullptr) || qemAlgResAvailable(id, "Qcrit", nullptr)) {
    err_PostMessage("Files obsoleted during Qcrit development are not supported.");
    return false;
  }
  if (!TrnOptsValidForLoad(id->GetXclHandle(), id->GetAlgResRootHDtm())) return false;
  auto* server = static_cast<IPcaRun*>(GetCOMInterface(CLSID_PcaRun, IID_IPcaRun, false));
  if (!server) return false;
  bool bound = ReloadEngine(id, context, server);
  // The server joins the result only once it answers for it.
  if (bound) {
    DataValueType* value = new DataValueType(static_cast<IUnknown*>(server));
    // The value wraps the server for storage; if it cannot be made or added, the load fails as a
    // whole.
    bound = !NoMemoryFor(value, kLoadSource) && addItem(id->GetAlgResRootHDtm(), "IDoAlgRun", value, false);
  }
  // This matrix is asked from the reloaded server, so it has to wait until the binding worked. Its
  // own failure does not fail the load.
  if (bound && r->GetCalibTransfer())
    addItem(id->GetAlgResRootHDtm(), "TransformedXData", GenATLAlgRunResultMatrix(server, PCA_MAT_TRANSFORMED_X, 0),
            false);
  // Drops the reference taken at creation on both outcomes; the stored value is what the result
  // keeps.
  server->Release();
  if (!bound) return false;
  // A result without these three items does not count as loaded, even if the server took the
  // arrays.
  return qemAlgResAvailable(id, "Offset", nullptr) && qemAlgResAvailable(id, "Factor", nullptr) &&
         qemAlgResAvailable(id, "Error", nullptr);
}

bool PCAAlg::ReloadEngine(AlgResultID* id, AlgContext* context, IPcaRun* server) {
  auto* result = id ? dynamic_cast<PCARes*>(id->GetBaseRes()) : nullptr;
  PCAResTR* r = result ? result->GetPCAResTR() : nullptr;
  if (!r || !context || !server) return false;
  // Its destructor frees the arrays whichever way the method ends from here. A missing item stays
  // null and is passed to the server as such.
  ReloadArrays a;
  a.eigen = arrayOf(id, "hLambda", DT_Matrix);
  a.loadings = arrayOf(id, "hLc", DT_Matrix);
  a.error = firstErrorColumn(id);
  a.scores = arrayOf(id, "hLs", DT_Matrix);
  a.offset = arrayOf(id, "Offset", DT_Vector);
  a.factor = arrayOf(id, "Factor", DT_Vector);
  // The stored theta item decides which reload interface is used: with it the call takes one array
  // more.
  const bool theta = qemAlgResAvailable(id, "ThetaForQcrit", nullptr);
  if (theta) a.theta = arrayOf(id, "ThetaForQcrit", DT_Matrix);
  STOR_VANE_ID node = 0;
  // The server is given context->svNode, not this node, so the options must be in place under it
  // before the reload call.
  if (!PutRunOptions(context, SettingsOf(r), node)) return false;
  const BYTE count = r->GetThingySetting();
  bool ok = false;
  HRESULT hr = E_FAIL;
  if (theta) {
    IPcaReloadTheta* reload = nullptr;
    // A server without this interface leaves ok false, and the reload counts as failed.
    if (SUCCEEDED(server->QueryInterface(IID_IPcaReloadTheta, reinterpret_cast<void**>(&reload))) && reload) {
      hr = reload->ReloadResults(context->svNode, &a.eigen, &a.loadings, &a.scores, &a.error, &a.offset, &a.factor,
                                 &a.theta, count);
      ok = SUCCEEDED(hr);
      if (!ok) ProcessCOMErrorBSTR(reload, IID_IPcaReloadTheta);
      reload->Release();
    }
  } else {
    IPcaReload* reload = nullptr;
    if (SUCCEEDED(server->QueryInterface(IID_IPcaReload, reinterpret_cast<void**>(&reload))) && reload) {
      hr = reload->ReloadResults(context->svNode, &a.eigen, &a.loadings, &a.scores, &a.error, &a.offset, &a.factor,
                                 count);
      ok = SUCCEEDED(hr);
      if (!ok) ProcessCOMErrorBSTR(reload, IID_IPcaReload);
      reload->Release();
    }
  }
  // The node served this one call and is removed on success and failure alike.
  qemSvInterface()->DeleteNode(node);
  return ok;
}
