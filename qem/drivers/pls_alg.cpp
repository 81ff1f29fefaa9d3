// The PLS driver's construction, run and extraction of results.
#include "qem/drivers/pls_alg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/models/pls_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_fb_reg.h"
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

// Drives a PLS calibration through a COM run server in two steps that must come in order. Run
// writes the current options as a node in the data store, has the server compute from it and
// returns the server wrapped in a RunValue. ExtractResults unwraps that server, records the
// options and fetches the results, first those common to the whole run and then, in ExtractY, a
// numbered folder for each Y. The result set is committed once all Ys are in, and a failure on the
// way removes it. Both steps read Current(), so the options must not change in between.
constexpr char kPutSource[] = "PLSAlg::AddRunOptionsToSv";
constexpr char kExtractSource[] = "PLSAlg::ExtractResults";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
constexpr BYTE kMaxByte = 255;

// Entries 30 to 32; 0 to 29 are the base's.
const char* const kOwnVerbs[] = {"GetNipalsLoadings", "BuildNipalsXRes", "BuildNipalsXResPlotDesc"};

// Stops at 255 for the one-byte arguments of the server and the sub-result; a plain cast would
// wrap, turning 256 into 0 and 300 into 44.
BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
}

// Adds an item the result holds from now on; a null item (a failed request) is left out.
bool addItem(ULONG root, const char* name, DataType* item, const char* sub = nullptr, bool flag = true) {
  // Held before the add, so an item that does not get in is freed on return. The answer is false
  // for a null item as well as for a refused one, and callers use it to decide whether a dependent
  // step may follow.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

// The included samples' values of the active class variable; null without one.
NVectorFloat* validationClasses(ULONG xclHandle) {
  // An active class of 0 means none is chosen, and the run options then go without class values.
  if (qemACGet() == 0) return nullptr;
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(xclHandle, 0));
  if (!classes) return nullptr;
  const ULONG n = classes->Size();
  auto* record = new NVectorFloat(1, n);
  if (NoMemoryFor(record, kPutSource)) return nullptr;
  // The Vector counts from 1 and the NVectorFloat from 0, so sample 1 lands in slot 0.
  for (ULONG i = 0; i < n; ++i) record->Set(classes->Get(i + 1), i);
  return record;
}

// Uses up the array: it is destroyed whether or not the conversion worked, so a caller must not
// touch it again. A null array gives a null item.
DataType* fromArray(SAFEARRAY* values, VarType kind, ULONG cols, ULONG rows) {
  DataType* made = values ? GenDatatypeFromSA(values, kind, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Column 1 of the eigenvalue table as a vector.
Vector* firstColumn(Matrix* m) {
  // A missing or column-less table gives null, which addItem leaves out. Cells are addressed as
  // column, then row, both from 1.
  if (!m || !m->GetCols()) return nullptr;
  auto* v = new Vector(m->GetRows(), 0);
  if (NoMemoryFor(v, kExtractSource)) return nullptr;
  for (ULONG r = 1; r <= m->GetRows(); ++r) v->Set(r, m->Get(1, r));
  return v;
}

// Positions count from 1. A missing vector or a position past its end reads as 0, so a scaling
// vector the server did not deliver leaves 0 in the sub-result.
float entry(const Vector* v, ULONG i) { return v && i <= v->Size() ? v->Get(i) : 0.0f; }

}  // namespace

AlgorithmServer* NewPLSAlg() {
  auto* driver = new PLSAlg;
  return NoMemoryFor(driver, "NewPLSAlg") ? nullptr : driver;
}

PLSAlg::PLSAlg() : FactorBasedReg(kVerbCount), dialogName_(new MvName("PLS_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  // The driver's own verbs follow the base's in the same list. The loop length comes from the two
  // counts and not from kOwnVerbs, so a new verb needs both an entry there and a larger
  // kVerbCount. With 30 base verbs, v = 2 sets the entry 32 places after the base index.
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount - kBaseVerbCount; ++v)
      verbs->Set(verbs->GetBaseIndex() + kBaseVerbCount + v, kOwnVerbs[v]);
}

PLSAlg::~PLSAlg() {
  if (dialogName_) dialogName_->Release();
}

// Makes an empty result object for one of two type codes; another code gives null. Both are built
// with false, where the prediction code passes true.
DataType* PLSAlg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new PLSRes(false);
  if (type == DT_SubAlgResults) made = new CALIBRes(false);
  return made && !NoMemoryFor(made, "PLSAlg::InstVar") ? made : nullptr;
}

MvModel* PLSAlg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelFBReg ? static_cast<ModelFBReg*>(stored) : nullptr;
  auto* model = new PlsModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "PLSAlg::CreateModel") ? nullptr : model;
}

bool PLSAlg::CanSaveObject() { return true; }
bool PLSAlg::AlgResOKWithYVarExclude(TransformOptionsTR*) { return false; }
bool PLSAlg::AlgResOKWithYVarInclude(TransformOptionsTR*) { return false; }
bool PLSAlg::AlgResOKWithYVarDelete(TransformOptionsTR*) { return false; }
// The literal stands in when the name object could not be allocated in the constructor.
const char* PLSAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "PLS_OPTIONS_DLG"; }
const char* PLSAlg::ShortName() { return "PLS"; }
ALGO_ID PLSAlg::GetAlgoID() { return kAlgoID; }

// Wraps the server so it can travel as Run's answer, with one reference for the caller.
// ExtractResults casts the interface straight back to IUPLSRun without a QueryInterface, so no
// other interface may be wrapped here.
AlgResultID* PLSAlg::NewEngineValue(IUPLSRun* server) {
  Counted<DataValueType> value = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (NoMemoryFor(value.get(), "PLSAlg::Run")) return nullptr;
  auto* made = new RunValue(value.get());
  if (NoMemoryFor(made, "PLSAlg::Run")) return nullptr;
  made->AddRef();
  return made;
}

// --- run options ---

PLSRunSettings PLSAlg::SettingsOf(const CALOptions* o) {
  // Without options the settings keep the defaults PLSRunSettings gives them.
  PLSRunSettings s;
  if (!o) return s;
  s.scaling = o->GetScaling();
  s.components = o->GetComponents();
  s.probThreshold = o->GetProbThreshold();
  s.validation = o->GetValidation();
  s.leaveOut = o->GetLeaveOut();
  s.oscComponents = o->GetOSCComponents();
  s.oscTolerance = o->GetOSCTolerance();
  return s;
}

// Puts the options in a node under the context's own node. The node is non-zero only when the
// answer is true, and the caller must then delete it after the run.
bool PLSAlg::AddRunOptionsToSv(AlgContext* context, const PLSRunSettings& s, STOR_VANE_ID& node, bool classFlag) {
  node = 0;
  IShareData* store = qemSvInterface();
  if (!context || !store) {
    declare(kPutSource, "The PLS run has no data store to run with.");
    return false;
  }
  bool failed = false;
  // A null answer has two meanings: with the flag unset there are no transforms and the run goes
  // on without them, with it set the step failed and the run stops.
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;  // the step declared its own error
  auto* record = new RunOptionsPLS;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(s.scaling, s.components, s.probThreshold, s.validation, s.leaveOut, s.oscComponents, s.oscTolerance);
  // The record takes its share before this method gives up its own hold; the other way round the
  // transforms could be gone before they are attached. The class values below follow the same
  // order.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  if (classFlag && s.validation == VALIDATING_CLASS)
    if (NVectorFloat* classes = validationClasses(context->hXcl)) {
      record->ValClassVar_Share(classes);
      classes->ShakeTag();
    }
  // Each call needs the one before, so the chain stops at the first failure. A reported success
  // that yields no node counts as a failure too.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "Could not populate the Storvane");
    // A node made before the failure is deleted and zeroed here, or Run would delete it a second
    // time.
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

// --- run ---

AlgResultID* PLSAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  // Asked for first, so nothing is written to the store when the server cannot be had.
  auto* server = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
  if (!server) return nullptr;
  STOR_VANE_ID node = 0;
  AlgResultID* made = nullptr;
  if (AddRunOptionsToSv(context, SettingsOf(Current()), node, true)) {
    if (FAILED(server->RunNode(node, 0))) {
      ProcessCOMErrorBSTR(server, IID_IUPLSRun);
    } else {
      made = NewEngineValue(server);
      // Has to come before the node is deleted below, since it is handed that node.
      if (made) StoreAlignAnchor(context, node);
    }
  }
  // Reached on success and failure alike. Only Run's own reference goes here; the engine value has
  // to keep the server alive for ExtractResults.
  server->Release();
  if (node) qemSvInterface()->DeleteNode(node);
  return made;
}

// The y index counts from 0. A failing call may still have handed over an array, so that path
// destroys it as well. The cast relies on the conversion having been asked for DT_Matrix.
Matrix* PLSAlg::GetRunItem(IUPLSRun* server, ULONG which, ULONG y, ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetResultMatrix(asByte(which), y, asByte(count), &cols, &rows, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Matrix*>(fromArray(values, DT_Matrix, cols, rows));
}

// VARIANT_TRUE is -1 and not 1, so the flag is translated instead of passed on as a bool.
Vector* PLSAlg::GetScalingVector(IUPLSRun* server, ULONG which, bool yBlock) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetScalingVector(asByte(which), yBlock ? VARIANT_TRUE : VARIANT_FALSE, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(fromArray(values, DT_Vector, 0, 0));
}

Vector* PLSAlg::GetOptimalFactorVector(IUPLSRun* server) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(server->GetOptimalFactors(&values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(fromArray(values, DT_Vector, 0, 0));
}

// The server answers for one number of components at a time, with the thresholds down column 1.
// Each answer becomes a row of the table: for k = 3, row j of the answer goes to column j, row 3.
// A count without a usable answer is skipped and the others are still filled in.
Matrix* PLSAlg::GenOutlierThresholds(IUPLSRun* server, ULONG y, ULONG components) {
  auto* table = new Matrix(kThresholdCount, components);
  if (NoMemoryFor(table, kExtractSource)) return nullptr;
  for (ULONG k = 1; k <= components; ++k) {
    Counted<Matrix> t = Counted<Matrix>::Hold(GetRunItem(server, PLS_MAT_OUTLIER_THRESHOLDS, y, k));
    if (!t || t->GetCols() < 1 || t->GetRows() < kThresholdCount) continue;
    for (ULONG j = 1; j <= kThresholdCount; ++j) table->Set(j, k, t->Get(1, j));
  }
  return table;
}

// --- results ---

AlgResultID* PLSAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  // An answer that did not come from Run fails this cast and ends in the declared error below.
  auto* run = dynamic_cast<RunValue*>(made);
  auto* server = run ? static_cast<IUPLSRun*>(run->EngineInterface()) : nullptr;
  CALOptions* o = Current();
  if (!server || !context || !o) {
    declare(kExtractSource, "There is no PLS run to extract.");
    return nullptr;
  }
  Counted<PLSRes> result = Counted<PLSRes>::Hold(new PLSRes(false));
  if (NoMemoryFor(result.get(), kExtractSource)) return nullptr;
  CalibResTR* r = result->GetAlgResTR();
  if (!r) return nullptr;
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  // Without a Y block the count is 0, and ExtractInto then makes no Y folders.
  r->SetNumYs(y ? y->GetCols() : 0);
  r->SetScaling(o->GetScaling());
  r->SetValidation(o->GetValidation());
  r->SetLeaveOut(o->GetLeaveOut());
  r->SetComponents(o->GetComponents());
  r->SetProbThreshold(o->GetProbThreshold());
  r->SetOSCComponents(o->GetOSCComponents());
  // Without OSC the record keeps no tolerance.
  r->SetOSCTolerance(o->GetOSCComponents() > 0 ? o->GetOSCTolerance() : 0.0f);
  result->CalibTransfer_Set(o->GetCalibTransfer() != 0);
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  if (!ExtractInto(server, run->Engine(), context, id)) {
    // A half-made result set is taken out again, whether or not it was committed.
    Datum* root = id->GetAlgResRootDatum();
    if (root && !qemRemoveAlgResult(root)) qemDSMRemove(root, true);
    id->Release();
    return nullptr;
  }
  // Reached only after the commit, so the options of a failed extraction do not become
  // preferences.
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

bool PLSAlg::ExtractInto(IUPLSRun* server, DataType* engine, AlgContext* context, AlgResultID* id) {
  CALOptions* o = Current();
  auto* result = static_cast<PLSRes*>(id->GetBaseRes());
  CalibResTR* r = result ? result->GetAlgResTR() : nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  // INFO goes in empty; ComposeAlgInfo fills the same object at the end, when the result can be
  // described.
  if (!r || !info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  // The result keeps the server's value under this name, and the extraction fails without it,
  // whereas an item added through addItem may be missing.
  if (!engine || !qemAddDatum(root, "IDoAlgRun", engine, nullptr, false)) return false;
  {
    Counted<Matrix> x = Counted<Matrix>::Hold(GetRunItem(server, PLS_MAT_PREPROCESSED_X, 0, 0));
    // Without a preprocessed X the sum is 0. A sum at or above the ceiling is stored as the
    // ceiling; a smaller one is rounded to float precision.
    const double sum = x ? x->SumOfSquaresD() : 0.0;
    r->SetSumOfSquares(sum >= kSumOfSquaresCeiling ? kSumOfSquaresCeiling : double(float(sum)));
  }
  addItem(root, "xMeans", GetScalingVector(server, PLS_VEC_MEANS, false));
  addItem(root, "xNorms", GetScalingVector(server, PLS_VEC_NORMS, false));
  Vector* yMeans = GetScalingVector(server, PLS_VEC_MEANS, true);
  Vector* yNorms = GetScalingVector(server, PLS_VEC_NORMS, true);
  // Held past the adds because ExtractY still reads each Y's mean and norm from them.
  Counted<Vector> heldMeans = Counted<Vector>::Hold(yMeans), heldNorms = Counted<Vector>::Hold(yNorms);
  if (yMeans) qemAddDatum(root, "yMeans", yMeans, nullptr, true);
  if (yNorms) qemAddDatum(root, "yNorms", yNorms, nullptr, true);
  StoreTrnOptsVectors(context, root);
  if (o->GetValidation() == VALIDATING_CLASS && qemACGet() > 0) {
    Counted<MvNames> classes = Counted<MvNames>::Hold(qemGenMainClassNames());
    // The active class counts from 1: with class 2 chosen and a base index of 1, entry 1 + 2 - 1 =
    // 2 is read.
    const char* name = classes ? classes->Ref(classes->GetBaseIndex() + qemACGet() - 1) : nullptr;
    auto* held = name ? new MvName(name, 0) : nullptr;
    // The result holds the name; the context borrows it.
    if (held && !NoMemoryFor(held, kExtractSource) && addItem(root, "ValClassVarName", held))
      context->valClassVarName = held;
  }
  if (o->GetCalibTransfer()) {
    Matrix* x = GetRunItem(server, PLS_MAT_TRANSFORMED_X, 0, 0);
    // The extra hold keeps the matrix for PdtSampleSelectPrefs after addItem has let go of it. The
    // sample order is stored only if its matrix was.
    Counted<Matrix> held = Counted<Matrix>::Hold(x);
    if (addItem(root, "TransformedXData", x, nullptr, false)) addItem(root, "BestOrderOfSamples", PdtSampleSelectPrefs(x));
  }
  Counted<Vector> best = Counted<Vector>::Hold(GetOptimalFactorVector(server));
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  Counted<MvNames> yNames = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  for (ULONG i = 1; i <= r->GetNumYs(); ++i) {
    float lo = 0, hi = 0;
    for (ULONG s = 1; y && i <= y->GetCols() && s <= y->GetRows(); ++s) {
      const float v = y->Get(i, s);
      // The first sample sets both limits, so the initial zeros do not count: 3, 1, 5 gives 1 and
      // 5. Without values both stay 0.
      lo = s == 1 ? v : std::min(lo, v);
      hi = s == 1 ? v : std::max(hi, v);
    }
    if (!ExtractY(server, id, i, best.get(), yMeans, yNorms, lo, hi, yNames.get())) return false;
  }
  if (!qemCommitAlgResults(id, false)) return false;
  context->hResult = root;
  ComposeAlgInfo(context, info.get());
  return true;
}

bool PLSAlg::ExtractY(IUPLSRun* server, AlgResultID* id, ULONG i, const Vector* best, const Vector* yMeans,
                      const Vector* yNorms, float yMin, float yMax, MvNames* yNames) {
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  auto* sub = new CALIBRes(false);
  if (NoMemoryFor(sub, kExtractSource)) return false;
  Counted<CALIBRes> held = Counted<CALIBRes>::Hold(sub);
  CalibSubResTR* s = sub->GetAlgResTR();
  // Cut at 0 before the conversion, because a negative float has no defined unsigned value: -1
  // gives 0 and 3.0 gives 3.
  const ULONG chosen = ULONG(std::max(0.0f, entry(best, i)));
  s->SetScaling(o->GetScaling());
  s->SetYIndex(i);
  s->SetYMean(entry(yMeans, i));
  s->SetYNorm(entry(yNorms, i));
  s->SetYMin(yMin);
  s->SetYMax(yMax);
  s->SetThingySetting(asByte(chosen));
  const char* yName = yNames && i <= yNames->Size() ? yNames->Ref(yNames->GetBaseIndex() + i - 1) : nullptr;
  Counted<MvName> name = Counted<MvName>::Hold(new MvName(yName ? yName : "", 0));
  if (name) sub->YName_Share(name.get());
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The folder must exist before the items that are filed in it. Failing to add it ends the
  // extraction.
  if (!qemAddDatum(root, folder, sub, nullptr, true)) return false;
  // Folders count the Ys from 1 and the server from 0, so Y 2 is kept in folder "2" and asked for
  // as 1.
  const ULONG y = i - 1;
  const bool validated = o->GetValidation() != VALIDATING_NONE;
  addItem(root, "Score", GetRunItem(server, PLS_MAT_SCORES, y, 0), folder);
  addItem(root, "U", GetRunItem(server, PLS_MAT_U, y, 0), folder);
  addItem(root, "V", GetRunItem(server, PLS_MAT_V, y, 0), folder);
  addItem(root, "S", GetRunItem(server, PLS_MAT_S, y, 0), folder);
  addItem(root, "UY", GetRunItem(server, PLS_MAT_UY, y, 0), folder);
  addItem(root, "Errors", GetRunItem(server, PLS_MAT_ERRORS, y, 0), folder);
  Matrix* eigen = GetRunItem(server, PLS_MAT_EIGENVALUES, y, 0);
  // The matrix is used twice, and without this hold a refused add would free it before firstColumn
  // reads it.
  Counted<Matrix> heldEigen = Counted<Matrix>::Hold(eigen);
  addItem(root, "Eigenvalues Matrix", eigen, folder);
  addItem(root, "Eigenvalues Vector", firstColumn(eigen), folder);
  addItem(root, "OutlierDiagThresholds", GenOutlierThresholds(server, y, o->GetComponents()), folder);
  addItem(root, "ResSumSquares", GetRunItem(server, PLS_MAT_RES_SUM_SQUARES, y, 0), folder);
  // Validated values are asked for only when the run was set to validate.
  if (validated) {
    addItem(root, "PredVal", GetRunItem(server, PLS_MAT_VALIDATED_Y, y, 0), folder);
    addItem(root, "ESSValidated", GetRunItem(server, PLS_MAT_VALIDATED_ESS, y, 0), folder);
    addItem(root, "MahalDistValidated", GetRunItem(server, PLS_MAT_VALIDATED_MAHAL, y, 0), folder);
  }
  addItem(root, "Scores Nipals", GetRunItem(server, PLS_MAT_NIPALS_SCORES, y, 0), folder);
  addItem(root, "Loading Nipals", GetRunItem(server, PLS_MAT_NIPALS_LOADINGS, y, 0), folder);
  if (o->GetOSCComponents() > 0) {
    addItem(root, "DOSCweights", GetRunItem(server, PLS_MAT_OSC_WEIGHTS, y, 0), folder);
    addItem(root, "DOSCloadings", GetRunItem(server, PLS_MAT_OSC_LOADINGS, y, 0), folder);
    addItem(root, "DOSCscores", GetRunItem(server, PLS_MAT_OSC_SCORES, y, 0), folder, false);
  }
  SetBestI(id, chosen, folder);
  return true;
}
