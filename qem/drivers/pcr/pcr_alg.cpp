// The PCR driver's construction, its part of the shared regression body (its servers, the
// numbers of their items and the items a run keeps of every Y), its run and extraction.
#include "qem/drivers/pcr/pcr_alg.h"

#include "interfaces/algservers/pcr.h"
#include "qem/algorithms/calib_res.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/models/pcr_model.h"
#include "shared/model_fb_reg.h"
#include "shared/run_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

// The table from Parts() keeps this object's address, so it needs static storage. The wrappers for
// run and prediction items reach their servers through it.
const FactorRegServersOf<IUPCRRun, IUPCRReload, IUPCRPredict> kServers;

using Y = FactorRegYItem;
// Each row ties a result item's name to the server's matrix number, the way it is made and the
// condition under which it is kept: always, with validation or with OSC. The reload code looks up
// several of these names in stored results, so renaming a row would make it miss items saved
// earlier.
const FactorRegYItem kYItems[] = {
    {"Score", PCR_MAT_SCORES, Y::kMatrix, Y::kAlways, true},
    {"U", PCR_MAT_U, Y::kMatrix, Y::kAlways, true},
    {"V", PCR_MAT_V, Y::kMatrix, Y::kAlways, true},
    {"S", PCR_MAT_S, Y::kMatrix, Y::kAlways, true},
    {"Eigenvalues Matrix", PCR_MAT_EIGENVALUES, Y::kEigenvalues, Y::kAlways, true},
    {"UY", PCR_MAT_UY, Y::kMatrix, Y::kAlways, true},
    {"Errors", PCR_MAT_ERRORS, Y::kMatrix, Y::kAlways, true},
    {"OutlierDiagThresholds", PCR_MAT_OUTLIER_THRESHOLDS, Y::kThresholds, Y::kAlways, true},
    {"ResSumSquares", PCR_MAT_RES_SUM_SQUARES, Y::kMatrix, Y::kAlways, true},
    {"PredVal", PCR_MAT_VALIDATED_Y, Y::kMatrix, Y::kValidated, true},
    {"ESSValidated", PCR_MAT_VALIDATED_ESS, Y::kMatrix, Y::kValidated, true},
    {"MahalDistValidated", PCR_MAT_VALIDATED_MAHAL, Y::kMatrix, Y::kValidated, true},
    {"DOSCweights", PCR_MAT_OSC_WEIGHTS, Y::kMatrix, Y::kWithOSC, true},
    {"DOSCloadings", PCR_MAT_OSC_LOADINGS, Y::kMatrix, Y::kWithOSC, true},
    {"DOSCscores", PCR_MAT_OSC_SCORES, Y::kMatrix, Y::kWithOSC, false},
};

RunOptionsCalib* newRunOptions() { return new RunOptionsPCR; }
// The flag passes straight to PCRRes, so one factory serves both runs and predictions.
CALIBSETRes* newResultSet(bool prediction) { return new PCRRes(prediction); }

// Gathers what the shared regression body needs to act as PCR: class and interface ids, factories,
// item numbers and the per-Y table. The table stores only pointers to kServers, kYItems and string
// literals, which live as long as the program.
FactorRegTable makeTable() {
  FactorRegTable t;
  t.shortName = "PCR";
  t.className = "PCRAlg";
  t.predictionKind = 14;
  t.runClass = CLSID_PCRRun;
  t.runInterface = IID_IUPCRRun;
  t.reloadInterface = IID_IUPCRReload;
  t.predictClass = CLSID_PCRPredict;
  t.predictInterface = IID_IUPCRPredict;
  t.predictInterfaceName = "IUPCRPredict";
  t.servers = &kServers;
  t.newRunOptions = newRunOptions;
  t.newResultSet = newResultSet;
  t.items.factorSelect = PCR_MAT_FACTOR_SELECT;
  t.items.yFit = PCR_MAT_Y_FIT;
  t.items.outlierDiagnostics = PCR_MAT_OUTLIER_DIAGNOSTICS;
  t.items.outlierThresholds = PCR_MAT_OUTLIER_THRESHOLDS;
  t.items.xResiduals = PCR_MAT_X_RESIDUALS;
  t.items.xReconstructed = PCR_MAT_X_RECONSTRUCTED;
  t.items.regression = PCR_MAT_REGRESSION;
  t.items.correlation = PCR_MAT_CORRELATION;
  t.items.transformedX = PCR_MAT_TRANSFORMED_X;
  t.items.preprocessedX = PCR_MAT_PREPROCESSED_X;
  t.items.xOsc = PCR_MAT_X_OSC;
  t.items.contributionScores = PCR_MAT_CONTRIBUTION_SCORES;
  t.items.meansVector = PCR_VEC_MEANS;
  t.items.normsVector = PCR_VEC_NORMS;
  t.yItems = kYItems;
  // Taken from the array, so a new row is counted by itself; the rows above give 15.
  t.yItemCount = sizeof kYItems / sizeof kYItems[0];
  t.pdtScoreStats = PCR_PDT_SCORE_STATS;
  t.validatedShownColumn = 5;
  return t;
}

}  // namespace

// Built on the first call and kept from then on, so the reference given to the base constructor
// stays valid for each driver.
const FactorRegTable& PCRAlg::Parts() {
  static const FactorRegTable made = makeTable();
  return made;
}

// Gives null when the allocation failed, so the caller must check before using the driver.
AlgorithmServer* NewPCRAlg() {
  auto* driver = new PCRAlg;
  return NoMemoryFor(driver, "NewPCRAlg") ? nullptr : driver;
}

// Parts() is static, so it can be called here before the object's own members exist. The AddRef in
// the body pairs with the Release in the destructor, and both skip a null name.
PCRAlg::PCRAlg() : FactorBasedReg(kVerbCount, Parts()), dialogName_(new MvName("PCR_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
}

PCRAlg::~PCRAlg() {
  if (dialogName_) dialogName_->Release();
}

// Makes an empty run result or an empty sub-result. Other types leave made null, and testing it
// first keeps an unsupported type from being taken for a memory shortage.
DataType* PCRAlg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new PCRRes(false);
  if (type == DT_SubAlgResults) made = new CALIBRes(false);
  return made && !NoMemoryFor(made, "PCRAlg::InstVar") ? made : nullptr;
}

MvModel* PCRAlg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelFBReg ? static_cast<ModelFBReg*>(stored) : nullptr;
  // A missing name or text becomes an empty string, so the model does not receive a null pointer.
  auto* model = new PcrModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "PCRAlg::CreateModel") ? nullptr : model;
}

bool PCRAlg::CanSaveObject() { return true; }
// The answer is no whatever the transforms hold; the include and delete forms below do the same.
bool PCRAlg::AlgResOKWithYVarExclude(TransformOptionsTR*) { return false; }
bool PCRAlg::AlgResOKWithYVarInclude(TransformOptionsTR*) { return false; }
bool PCRAlg::AlgResOKWithYVarDelete(TransformOptionsTR*) { return false; }
// The text belongs to dialogName_ and must not be used after the driver is gone. Without that
// object the same name comes from the literal.
const char* PCRAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "PCR_OPTIONS_DLG"; }
const char* PCRAlg::ShortName() { return "PCR"; }
ALGO_ID PCRAlg::GetAlgoID() { return kAlgoID; }

AlgResultID* PCRAlg::NewEngineValue(IUPCRRun* server) { return WrapEngine(server, "PCRAlg::Run"); }

// y counts from 0 while item sub-names count from 1: the matrix for sub-name "2" is asked for with
// y = 1.
Matrix* PCRAlg::GetRunItem(IUPCRRun* server, ULONG which, ULONG y, ULONG count) {
  return RunServerItem(*Parts().servers, server, which, y, count);
}

Vector* PCRAlg::GetScalingVector(IUPCRRun* server, ULONG which, bool yBlock) {
  return RunScalingVector(*Parts().servers, server, which, yBlock);
}

Vector* PCRAlg::GetOptimalFactorVector(IUPCRRun* server) { return RunOptimalFactors(*Parts().servers, server); }

// Passes the whole table, not only the servers as its neighbours do, since the table also holds
// the thresholds' item number.
Matrix* PCRAlg::GenOutlierThresholds(IUPCRRun* server, ULONG y, ULONG components) {
  return RunOutlierThresholds(Parts(), server, y, components);
}

AlgResultID* PCRAlg::Run(AlgContext* context) { return RunEngine(context); }

// made is the value Run returned, so Run has to come first.
AlgResultID* PCRAlg::ExtractResults(AlgResultID* made, AlgContext* context) { return ExtractRun(made, context); }
