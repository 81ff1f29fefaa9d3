// The PLS-DA driver's construction, run and extraction of results.
#include "qem/drivers/plsda/plsda_alg.h"

#include <cstdio>
#include <string>

#include "interfaces/algservers/pls.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/models/plsda_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_fb_reg.h"
#include "shared/run_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {


// Entries 30 to 36; 0 to 29 are the base's.
const char* const kOwnVerbs[] = {"GetNipalsLoadings",           "BuildClassPredicted",    "BuildClassPredictedPlotDesc",
                                 "BuildMisclassification",      "BuildPdtClassPredicted", "BuildPdtClassPredictedPlotDesc",
                                 "BuildPdtMisclassification"};

const FactorRegServersOf<IUPLSDARun, IUPLSDAReload, IUPLSDAPredict> kServers;

RunOptionsCalib* newRunOptions() { return new RunOptionsPLSDA; }
CALIBSETRes* newResultSet(bool prediction) { return new PLSDARes(prediction); }

FactorRegTable makeTable() {
  FactorRegTable t;
  t.shortName = "PLS-DA";
  t.className = "PLSDAalg";
  t.prefsName = "PLSDA";
  t.calibTransfer = false;
  t.classYs = true;
  t.infoSections = false;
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
  // The run server's items, and the items kept of every class, are those of a PLS Y.
  const FactorRegTable& pls = PLSAlg::Parts();
  t.items = pls.items;
  t.yItems = pls.yItems;
  t.yItemCount = pls.yItemCount;
  // The prediction server's are its own.
  t.pdtScoreStats = 11;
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

// The integer part of a class value; values past the range of an int (a missing value among
// them) give 0 rather than an undefined conversion.
int classInteger(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  return value > -kLimit && value < kLimit ? static_cast<int>(value) : 0;
}

}  // namespace

const FactorRegTable& PLSDAalg::Parts() {
  static const FactorRegTable made = makeTable();
  return made;
}

AlgorithmServer* NewPLSDAalg() {
  auto* driver = new PLSDAalg;
  return NoMemoryFor(driver, "NewPLSDAalg") ? nullptr : driver;
}

PLSDAalg::PLSDAalg() : FactorBasedReg(kVerbCount, Parts()), dialogName_(new MvName("PLSDA_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount - kBaseVerbCount; ++v)
      verbs->Set(verbs->GetBaseIndex() + kBaseVerbCount + v, kOwnVerbs[v]);
}

PLSDAalg::~PLSDAalg() {
  if (dialogName_) dialogName_->Release();
}

DataType* PLSDAalg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new PLSDARes(false);
  if (type == DT_SubAlgResults) made = new CALIBRes(false);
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

const char* PLSDAalg::GetClassVarName(ULONG resultHandle) {
  auto* result = dynamic_cast<CALIBSETRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  if (!result) return nullptr;
  if (result->ID_Translate() != kPredictionKind) return MainVarName(GetClassVarIndex(result));
  // The text the record itself holds: a generated name would take its copy of the text with it.
  CalibResTR* r = result->GetAlgResTR();
  return r ? NameInSet(r->ClassVarNameRef(), 0) : nullptr;
}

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

// The Ys are the classes of the class variable, as GetSlvClassInfo lists them with their counts.
AlgResultID* PLSDAalg::ExtractResults(AlgResultID* made, AlgContext* context) {
  CALOptions* o = Current();
  const ULONG k = o ? o->GetClassVarIndexForYs() : 0;
  Counted<Vector> column = Counted<Vector>::Hold(context && o ? qemGenClassVar(context->hXcl, k) : nullptr);
  Counted<Matrix> classes = Counted<Matrix>::Hold(column ? GetSlvClassInfo(column.get()) : nullptr);
  RunYs ys;
  ys.count = classes ? classes->GetRows() : 0;
  if (!classes) ys.missing = "The class variable of the PLS-DA run has no included values.";
  ys.describeSet = [k](CalibResTR* r) { r->SetClassVarIndexForYs(k); };
  ys.describeY = [&classes](ULONG i, CALIBRes* sub, CalibSubResTR* s) {
    const float value = classes->Get(1, i);
    s->SetClassSize(ULONG(classes->Get(2, i)));
    s->SetYMin(0.0f);
    s->SetYMax(1.0f);
    // A negative value keeps its bits, so that it reads back as the same signed value.
    s->SetYIndex(static_cast<ULONG>(static_cast<LONG>(classInteger(value))));
    Counted<MvName> name = Counted<MvName>::Adopt(ClassName(value));
    if (name) sub->YName_Share(name.get());
  };
  return ExtractRun(made, context, ys);
}
