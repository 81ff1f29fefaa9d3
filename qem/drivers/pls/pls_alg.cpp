// The PLS driver's construction, its part of the shared regression body (its servers, the
// numbers of their items and the items a run keeps of every Y), its run and extraction.
#include "qem/drivers/pls/pls_alg.h"

#include "interfaces/algservers/pls.h"
#include "qem/algorithms/calib_res.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/models/pls_model.h"
#include "shared/model_fb_reg.h"
#include "shared/run_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

// Entries 30 to 32; 0 to 29 are the base's.
const char* const kOwnVerbs[] = {"GetNipalsLoadings", "BuildNipalsXRes", "BuildNipalsXResPlotDesc"};

// The table keeps only a pointer to this object, so it has static storage and lasts as long as the
// table does.
const FactorRegServersOf<IUPLSRun, IUPLSReload, IUPLSPredict> kServers;

using Y = FactorRegYItem;
// A row gives the item's name in the result, its number at the server, its storage form, its
// condition and a flag that only DOSCscores sets to false. Of the 17 rows, 11 are marked kAlways,
// 3 kValidated and 3 kWithOSC, so a run with neither validation nor OSC is left with 11.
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

// These are plain functions because the table stores them as pointers, which lets the shared body
// create PLS objects without naming their types.
RunOptionsCalib* newRunOptions() { return new RunOptionsPLS; }
CALIBSETRes* newResultSet(bool prediction) { return new PLSRes(prediction); }

// This is where PLS differs from the shared regression body: classes, interfaces and item numbers
// are data here. An item number assigned to the wrong field would still compile and fetch a
// different matrix.
FactorRegTable makeTable() {
  FactorRegTable t;
  t.shortName = "PLS";
  t.className = "PLSAlg";
  t.predictionKind = 11;
  t.runClass = CLSID_PLSRun;
  t.runInterface = IID_IUPLSRun;
  t.reloadInterface = IID_IUPLSReload;
  t.predictClass = CLSID_PLSPredict;
  t.predictInterface = IID_IUPLSPredict;
  t.predictInterfaceName = "IUPLSPredict";
  t.servers = &kServers;
  t.newRunOptions = newRunOptions;
  t.newResultSet = newResultSet;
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
  // The count is taken from the array, so a new row needs no second edit.
  t.yItemCount = sizeof kYItems / sizeof kYItems[0];
  t.pdtScoreStats = PLS_PDT_SCORE_STATS;
  t.validatedShownColumn = 4;
  return t;
}

}  // namespace

// The table is built once, on the first call, and the reference stays good afterwards. It needs no
// driver member, which matters because the constructor passes it to the base before PLSAlg's own
// members exist.
const FactorRegTable& PLSAlg::Parts() {
  static const FactorRegTable made = makeTable();
  return made;
}

AlgorithmServer* NewPLSAlg() {
  auto* driver = new PLSAlg;
  return NoMemoryFor(driver, "NewPLSAlg") ? nullptr : driver;
}

// The base makes the verb list, then the body fills in the PLS names behind the base's 30, so v =
// 0 goes to entry 30. The loop runs on the two verb counts and not on the array's size, so
// kOwnVerbs must have exactly that many names. The driver also takes one reference to its dialog
// name.
PLSAlg::PLSAlg() : FactorBasedReg(kVerbCount, Parts()), dialogName_(new MvName("PLS_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount - kBaseVerbCount; ++v)
      verbs->Set(verbs->GetBaseIndex() + kBaseVerbCount + v, kOwnVerbs[v]);
}

PLSAlg::~PLSAlg() {
  // This gives back the single reference taken in the constructor. The name may be null if it
  // could not be made.
  if (dialogName_) dialogName_->Release();
}

// Only the two result types are made. For any other type the pointer stays null, and testing it
// first keeps an unsupported type from being reported as a lack of memory.
DataType* PLSAlg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new PLSRes(false);
  if (type == DT_SubAlgResults) made = new CALIBRes(false);
  return made && !NoMemoryFor(made, "PLSAlg::InstVar") ? made : nullptr;
}

MvModel* PLSAlg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelFBReg ? static_cast<ModelFBReg*>(stored) : nullptr;
  // A missing name, or one without text, becomes an empty string, so the model is never given a
  // null pointer for its name.
  auto* model = new PlsModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "PLSAlg::CreateModel") ? nullptr : model;
}

bool PLSAlg::CanSaveObject() { return true; }
// PLS derives its factors from Y as well as X, so a stored result does not survive excluding,
// including or deleting a Y variable. All three answers are therefore false, whatever the edit.
bool PLSAlg::AlgResOKWithYVarExclude(TransformOptionsTR*) { return false; }
bool PLSAlg::AlgResOKWithYVarInclude(TransformOptionsTR*) { return false; }
bool PLSAlg::AlgResOKWithYVarDelete(TransformOptionsTR*) { return false; }
// The literal repeats the constructor's text, so the dialog is still found when the name object
// could not be made.
const char* PLSAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "PLS_OPTIONS_DLG"; }
const char* PLSAlg::ShortName() { return "PLS"; }
ALGO_ID PLSAlg::GetAlgoID() { return kAlgoID; }

AlgResultID* PLSAlg::NewEngineValue(IUPLSRun* server) { return WrapEngine(server, "PLSAlg::Run"); }

// This and the next two methods keep typed signatures for callers, while the shared helpers reach
// the server through the table's adapter object.
Matrix* PLSAlg::GetRunItem(IUPLSRun* server, ULONG which, ULONG y, ULONG count) {
  return RunServerItem(*Parts().servers, server, which, y, count);
}

Vector* PLSAlg::GetScalingVector(IUPLSRun* server, ULONG which, bool yBlock) {
  return RunScalingVector(*Parts().servers, server, which, yBlock);
}

Vector* PLSAlg::GetOptimalFactorVector(IUPLSRun* server) { return RunOptimalFactors(*Parts().servers, server); }

// The helper takes the whole table here and not just its servers, so it can also read the item
// numbers.
Matrix* PLSAlg::GenOutlierThresholds(IUPLSRun* server, ULONG y, ULONG components) {
  return RunOutlierThresholds(Parts(), server, y, components);
}

// Running and extracting are separate steps: this one returns a result, and ExtractResults takes
// such a result together with the context.
AlgResultID* PLSAlg::Run(AlgContext* context) { return RunEngine(context); }

AlgResultID* PLSAlg::ExtractResults(AlgResultID* made, AlgContext* context) { return ExtractRun(made, context); }
