// The PLS-DA driver's construction, run and extraction of results.
#include "qem/drivers/plsda_alg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/factor_based_reg_table.h"
#include "qem/drivers/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/models/plsda_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/held_record.h"
#include "shared/model_fb_reg.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// Errors raised in ExtractClass carry this name too, so a failed allocation for one class is
// reported under ExtractResults.
constexpr char kExtractSource[] = "PLSDAalg::ExtractResults";

// Entries 30 to 36; 0 to 29 are the base's.
const char* const kOwnVerbs[] = {"GetNipalsLoadings",           "BuildClassPredicted",    "BuildClassPredictedPlotDesc",
                                 "BuildMisclassification",      "BuildPdtClassPredicted", "BuildPdtClassPredictedPlotDesc",
                                 "BuildPdtMisclassification"};

// The driver table keeps the address of this object, so it has to live as long as the program
// does.
const FactorRegServersOf<IUPLSDARun, IUPLSDAReload, IUPLSDAPredict> kServers;

// The items of every class, as those of a PLS Y.
using Y = FactorRegYItem;
// Each row pairs the name an item is stored under with the run server's number for it, then gives
// its shape and the condition for asking for it. makeTable takes the row count from the array's
// size, now 17, so a new row needs no second change.
const FactorRegYItem kYItems[] = {
    {"Score", PLS_MAT_SCORES, Y::kMatrix, Y::kAlways, true},
    {"U", PLS_MAT_U, Y::kMatrix, Y::kAlways, true},
    {"V", PLS_MAT_V, Y::kMatrix, Y::kAlways, true},
    {"S", PLS_MAT_S, Y::kMatrix, Y::kAlways, true},
    {"UY", PLS_MAT_UY, Y::kMatrix, Y::kAlways, true},
    {"Errors", PLS_MAT_ERRORS, Y::kMatrix, Y::kAlways, true},
    {"Eigenvalues Matrix", PLS_MAT_EIGENVALUES, Y::kEigenvalues, Y::kAlways, true},
    {"OutlierDiagThresholds", PLS_MAT_OUTLIER_THRESHOLDS, Y::kThresholds, Y::kAlways, true},
    {"ResSumSquares", PLS_MAT_RES_SUM_SQUARES, Y::kMatrix, Y::kAlways, true},
    {"PredVal", PLS_MAT_VALIDATED_Y, Y::kMatrix, Y::kValidated, true},
    {"ESSValidated", PLS_MAT_VALIDATED_ESS, Y::kMatrix, Y::kValidated, true},
    {"MahalDistValidated", PLS_MAT_VALIDATED_MAHAL, Y::kMatrix, Y::kValidated, true},
    {"Scores Nipals", PLS_MAT_NIPALS_SCORES, Y::kMatrix, Y::kAlways, true},
    {"Loading Nipals", PLS_MAT_NIPALS_LOADINGS, Y::kMatrix, Y::kAlways, true},
    {"DOSCweights", PLS_MAT_OSC_WEIGHTS, Y::kMatrix, Y::kWithOSC, true},
    {"DOSCloadings", PLS_MAT_OSC_LOADINGS, Y::kMatrix, Y::kWithOSC, true},
    {"DOSCscores", PLS_MAT_OSC_SCORES, Y::kMatrix, Y::kWithOSC, false},
};

RunOptionsCalib* newRunOptions() { return new RunOptionsPLSDA; }
// The driver table calls this through a pointer, so one signature serves both kinds of result set.
// ExtractResults doesn't go through it and builds its set directly with false.
CALIBSETRes* newResultSet(bool prediction) { return new PLSDARes(prediction); }

// The parts shared with the base are described here as data: classes and interfaces to create,
// item numbers to request, and two factory functions. Only Parts() calls this, once, and the
// addresses stored in the table are those of statics, so they stay valid after the return.
FactorRegTable makeTable() {
  FactorRegTable t;
  t.shortName = "PLS-DA";
  t.className = "PLSDAalg";
  t.prefsName = "PLSDA";
  t.calibTransfer = false;
  t.classVarRun = true;
  t.predictionKind = PLSDAalg::kPredictionKind;
  t.runClass = CLSID_PLSDARun;
  t.runInterface = IID_IUPLSDARun;
  t.reloadInterface = IID_IUPLSDAReload;
  t.predictClass = CLSID_PLSDAPredict;
  t.predictInterface = IID_IUPLSDAPredict;
  t.predictInterfaceName = "IUPLSDAPredict";
  t.servers = &kServers;
  t.newRunOptions = newRunOptions;
  t.newResultSet = newResultSet;
  // The run server's items are the PLS run's.
  t.items.factorSelect = PLS_MAT_FACTOR_SELECT;
  t.items.yFit = PLS_MAT_Y_FIT;
  t.items.outlierDiagnostics = PLS_MAT_OUTLIER_DIAGNOSTICS;
  t.items.outlierThresholds = PLS_MAT_OUTLIER_THRESHOLDS;
  t.items.xResiduals = PLS_MAT_X_RESIDUALS;
  t.items.xReconstructed = PLS_MAT_X_RECONSTRUCTED;
  t.items.regression = PLS_MAT_REGRESSION;
  t.items.correlation = PLS_MAT_CORRELATION;
  t.items.transformedX = PLS_MAT_TRANSFORMED_X;
  t.items.preprocessedX = PLS_MAT_PREPROCESSED_X;
  t.items.xOsc = PLS_MAT_X_OSC;
  t.items.contributionScores = PLS_MAT_CONTRIBUTION_SCORES;
  t.items.meansVector = PLS_VEC_MEANS;
  t.items.normsVector = PLS_VEC_NORMS;
  t.yItems = kYItems;
  t.yItemCount = sizeof kYItems / sizeof kYItems[0];
  // The prediction server's are its own.
  t.pdtScoreStats = 11;
  // These numbers form a separate sequence from the PLS_MAT_ values above. The same quantity can
  // differ between the two servers, so an entry must not be copied from t.items to t.pdtItems.
  t.pdtItems.predictedY = 0;
  t.pdtItems.projectedScores = 1;
  t.pdtItems.outlierDiagnostics = 2;
  t.pdtItems.outlierThresholds = 3;
  t.pdtItems.yFit = 4;
  t.pdtItems.xResiduals = 5;
  t.pdtItems.xReconstructed = 6;
  t.pdtItems.xOsc = 7;
  t.pdtItems.contributionScores = 8;
  t.storedThresholds = false;
  t.pdtFactorSelectAlways = true;
  t.pdtFitOfMeasuredOnly = true;
  t.validatedShownColumn = 4;
  return t;
}

// Sends the text as the single string parameter of general error 20000. It doesn't stop the
// caller, which must still return its own failure value.
void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
}

// Adds an item the result holds from now on; a null item (a failed request) is left out.
bool addItem(ULONG root, const char* name, DataType* item) {
  // The hold is taken before anything can fail, so an item that isn't stored is released on
  // return. False covers both a null item and a failed add.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, nullptr, true);
}

// Positions count from 1. A null vector or a position past the end reads as 0: with three entries,
// position 4 gives 0.0f. Callers can therefore pass on an optional vector without testing it.
float entry(const Vector* v, ULONG i) { return v && i <= v->Size() ? v->Get(i) : 0.0f; }

// The integer part of a class value; values past the range of an int (a missing value among
// them) give 0 rather than an undefined conversion.
int classInteger(float value) {
  // Floats just below 2^31 are 128 apart, and 2147483647 itself would round up to 2^31, which no
  // int holds. Both comparisons are false for a NaN, so it also ends as 0. The cast cuts toward
  // zero: 2.9 gives 2 and -2.9 gives -2.
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  return value > -kLimit && value < kLimit ? static_cast<int>(value) : 0;
}

}  // namespace

// Built on the first call and shared by every driver afterwards. The constructor passes it to the
// base before the driver's own members exist, which works because the table depends on no
// instance.
const FactorRegTable& PLSDAalg::Parts() {
  static const FactorRegTable made = makeTable();
  return made;
}

AlgorithmServer* NewPLSDAalg() {
  auto* driver = new PLSDAalg;
  return NoMemoryFor(driver, "NewPLSDAalg") ? nullptr : driver;
}

// The driver owns one reference to the dialog name, taken here and dropped in the destructor. If
// the name could not be allocated, GetOptionsDlgName falls back to the same literal text.
PLSDAalg::PLSDAalg() : FactorBasedReg(kVerbCount, Parts()), dialogName_(new MvName("PLSDA_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  // The driver's verbs follow the base's: v = 0 lands 30 places after the list's base index and v
  // = 6 lands 36 after it. The loop is bounded by the two constants and not by the array, so
  // kVerbCount must grow together with kOwnVerbs.
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount - kBaseVerbCount; ++v)
      verbs->Set(verbs->GetBaseIndex() + kBaseVerbCount + v, kOwnVerbs[v]);
}

PLSDAalg::~PLSDAalg() {
  if (dialogName_) dialogName_->Release();
}

// DT_AlgResults gives an empty result set and DT_AlgResult an empty record for one class, the same
// two types that extraction builds. Any other type gives null.
DataType* PLSDAalg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new PLSDARes(false);
  if (type == DT_AlgResult) made = new CALIBRes(false);
  return made && !NoMemoryFor(made, "PLSDAalg::InstVar") ? made : nullptr;
}

MvModel* PLSDAalg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelFBReg ? static_cast<ModelFBReg*>(stored) : nullptr;
  auto* model = new PlsDAModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "PLSDAalg::CreateModel") ? nullptr : model;
}

bool PLSDAalg::CanSaveObject() { return true; }
const char* PLSDAalg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "PLSDA_OPTIONS_DLG"; }
const char* PLSDAalg::ShortName() { return "PLS-DA"; }
ALGO_ID PLSDAalg::GetAlgoID() { return kAlgoID; }
// The factor count of a PLS-DA result is chosen per class, never by a script.
ULONG PLSDAalg::ForceScriptBestI(AlgResultID*, ULONG) { return 0; }

ULONG PLSDAalg::GetClassVarIndex(BaseRes* result) {
  CalibResTR* r = RecordOf(result);
  return r ? r->GetClassVarIndexForYs() : 0;
}

// A run's result stores the index of its class variable, and the name is looked up from that. A
// prediction result takes the name from its own record instead. A handle that leads to no
// calibration result set gives null.
const char* PLSDAalg::GetClassVarName(ULONG resultHandle) {
  auto* result = dynamic_cast<CALIBSETRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  if (!result) return nullptr;
  if (result->ID_Translate() != kPredictionKind) return MainVarName(GetClassVarIndex(result));
  // The text the record itself holds: a generated name would take its copy of the text with it.
  CalibResTR* r = result->GetAlgResTR();
  return r ? NameInSet(r->ClassVarNameRef(), 0) : nullptr;
}

// Names a class by the integer part of its value: 3.0 gives "CS3", -2.7 gives "CS-2" and a missing
// value "CS0". Values that share an integer part share a name. The returned name carries a
// reference that the caller must release or adopt.
MvName* PLSDAalg::ClassName(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "CS%i", classInteger(value));
  auto* name = new MvName(text, 0);
  if (NoMemoryFor(name, "PLSDAalg::ClassName")) return nullptr;
  name->AddRef();
  return name;
}

Matrix* PLSDAalg::GetRunItem(IUPLSDARun* server, ULONG which, ULONG cls, ULONG count) {
  return RunServerItem(*Parts().servers, server, which, cls, count);
}

Matrix* PLSDAalg::GenOutlierThresholds(IUPLSDARun* server, ULONG cls, ULONG components) {
  return RunOutlierThresholds(Parts(), server, cls, components);
}

AlgResultID* PLSDAalg::Run(AlgContext* context) { return RunEngine(context); }

// --- results ---

AlgResultID* PLSDAalg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  // The parameter's type is the general one, so the cast finds out whether this is really an
  // engine run. Anything else becomes null and is reported by the test below.
  auto* run = dynamic_cast<RunValue*>(made);
  auto* server = run ? run->EngineInterface() : nullptr;
  CALOptions* o = Current();
  if (!server || !context || !o) {
    declare(kExtractSource, "There is no PLS-DA run to extract.");
    return nullptr;
  }
  Counted<PLSDARes> result = Counted<PLSDARes>::Hold(new PLSDARes(false));
  if (NoMemoryFor(result.get(), kExtractSource)) return nullptr;
  CalibResTR* r = result->GetAlgResTR();
  if (!r) return nullptr;
  const ULONG k = o->GetClassVarIndexForYs();
  Counted<Vector> column = Counted<Vector>::Hold(qemGenClassVar(context->hXcl, k));
  // One row per class, with the class value in column 1 and its number of samples in column 2. A
  // column holding 1, 1, 2 gives two rows, so two Ys.
  Counted<Matrix> classes = Counted<Matrix>::Hold(column ? GetSlvClassInfo(column.get()) : nullptr);
  if (!classes) {
    declare(kExtractSource, "The class variable of the PLS-DA run has no included values.");
    return nullptr;
  }
  // The record must be filled before ExtractInto runs, because that method reads the number of
  // classes and the class variable's index from the record and not from the options.
  r->SetNumYs(classes->GetRows());
  r->SetScaling(o->GetScaling());
  r->SetValidation(o->GetValidation());
  r->SetLeaveOut(o->GetLeaveOut());
  r->SetComponents(o->GetComponents());
  r->SetProbThreshold(o->GetProbThreshold());
  r->SetClassVarIndexForYs(k);
  r->SetOSCComponents(o->GetOSCComponents());
  // Without OSC the record keeps no tolerance.
  r->SetOSCTolerance(o->GetOSCComponents() > 0 ? o->GetOSCTolerance() : 0.0f);
  result->CalibTransfer_Set(false);
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  if (!ExtractInto(server, run->Engine(), context, id)) {
    // A half-made result set is taken out again, whether or not it was committed.
    Datum* root = id->GetAlgResRootDatum();
    if (root && !qemRemoveAlgResult(root)) qemDSMRemove(root, true);
    id->Release();
    return nullptr;
  }
  // Reached only with a complete, committed result, so a failed extraction leaves the saved
  // preferences as they were.
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

// Fills the result's tree in order: the general items, one folder per class, then the commit. It
// doesn't clean up on failure; false tells ExtractResults to remove whatever was already added.
bool PLSDAalg::ExtractInto(IUnknown* server, DataType* engine, AlgContext* context, AlgResultID* id) {
  auto* result = static_cast<PLSDARes*>(id->GetBaseRes());
  CalibResTR* r = result ? result->GetAlgResTR() : nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Added empty so that it has its place in the tree, and held until ComposeAlgInfo receives it at
  // the end, when the result is committed and the context knows its handle.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (!r || !info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  if (!engine || !qemAddDatum(root, "IDoAlgRun", engine, nullptr, false)) return false;
  // The return values are ignored on purpose here: a result without scaling vectors is still
  // usable, unlike one without INFO or the engine.
  addItem(root, "xMeans", RunScalingVector(*Parts().servers, server, PLS_VEC_MEANS, false));
  addItem(root, "xNorms", RunScalingVector(*Parts().servers, server, PLS_VEC_NORMS, false));
  // Held here rather than passed to addItem, since ExtractClass still reads each class's mean and
  // norm from them.
  Counted<Vector> yMeans = Counted<Vector>::Hold(RunScalingVector(*Parts().servers, server, PLS_VEC_MEANS, true));
  Counted<Vector> yNorms = Counted<Vector>::Hold(RunScalingVector(*Parts().servers, server, PLS_VEC_NORMS, true));
  if (yMeans) qemAddDatum(root, "yMeans", yMeans.get(), nullptr, true);
  if (yNorms) qemAddDatum(root, "yNorms", yNorms.get(), nullptr, true);
  StoreTrnOptsVectors(context, root);
  Counted<Vector> best = Counted<Vector>::Hold(RunOptimalFactors(*Parts().servers, server));
  // Made again from the same column and workspace as in ExtractResults, so the rows match the
  // class count already in the record.
  Counted<Vector> column = Counted<Vector>::Hold(qemGenClassVar(context->hXcl, r->GetClassVarIndexForYs()));
  Counted<Matrix> classes = Counted<Matrix>::Hold(column ? GetSlvClassInfo(column.get()) : nullptr);
  if (!classes) return false;
  for (ULONG i = 1; i <= r->GetNumYs(); ++i)
    if (!ExtractClass(server, id, i, classes.get(), best.get(), yMeans.get(), yNorms.get())) return false;
  if (!qemCommitAlgResults(id, false)) return false;
  context->hResult = root;
  ComposeAlgInfo(context, info.get());
  return true;
}

bool PLSDAalg::ExtractClass(IUnknown* server, AlgResultID* id, ULONG i, Matrix* classes, const Vector* best,
                            const Vector* yMeans, const Vector* yNorms) {
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  auto* sub = new CALIBRes(false);
  if (NoMemoryFor(sub, kExtractSource)) return false;
  Counted<CALIBRes> held = Counted<CALIBRes>::Hold(sub);
  CalibSubResTR* s = sub->GetAlgResTR();
  const float value = classes->Get(1, i);
  // A missing vector or a negative entry gives 0, which avoids converting a negative float to
  // unsigned. The order of the arguments matters: with 0.0f first, std::max also returns 0 for a
  // NaN.
  const ULONG chosen = ULONG(std::max(0.0f, entry(best, i)));
  s->SetClassSize(ULONG(classes->Get(2, i)));
  s->SetScaling(o->GetScaling());
  s->SetYMean(entry(yMeans, i));
  s->SetYNorm(entry(yNorms, i));
  // A class's Y marks membership, so its range is fixed at 0 to 1 and isn't searched for in the
  // data.
  s->SetYMin(0.0f);
  s->SetYMax(1.0f);
  // Limited before it is narrowed, since a BYTE would wrap: 260 would be kept as 4. SetBestI below
  // receives the unlimited count.
  s->SetThingySetting(static_cast<BYTE>(std::min<ULONG>(chosen, kMaxFactorCount)));
  // A negative value keeps its bits, so that it reads back as the same signed value.
  s->SetYIndex(static_cast<ULONG>(static_cast<LONG>(classInteger(value))));
  // Adopt takes over the reference ClassName added; Hold would add another. Without a name the
  // class is still stored.
  Counted<MvName> name = Counted<MvName>::Adopt(ClassName(value));
  if (name) sub->YName_Share(name.get());
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The folder has to exist first, because AddYItems and SetBestI both find the class by its
  // folder name.
  if (!qemAddDatum(root, folder, sub, nullptr, true)) return false;
  // The server counts classes from 0, while folders, matrix rows and vector entries count from 1.
  // The first class is folder "1" and server class 0.
  AddYItems(server, id, i - 1, folder);
  SetBestI(id, chosen, folder);
  return true;
}
