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
#include "qem/drivers/calib_run_items.h"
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

constexpr char kPutSource[] = "PLSDAalg::AddRunOptionsToSv";
constexpr char kExtractSource[] = "PLSDAalg::ExtractResults";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;

// Entries 30 to 36; 0 to 29 are the base's.
const char* const kOwnVerbs[] = {"GetNipalsLoadings",           "BuildClassPredicted",    "BuildClassPredictedPlotDesc",
                                 "BuildMisclassification",      "BuildPdtClassPredicted", "BuildPdtClassPredictedPlotDesc",
                                 "BuildPdtMisclassification"};

void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
}

float entry(const Vector* v, ULONG i) { return v && i <= v->Size() ? v->Get(i) : 0.0f; }

// The integer part of a class value; values past the range of an int (a missing value among
// them) give 0 rather than an undefined conversion.
int classInteger(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  return value > -kLimit && value < kLimit ? static_cast<int>(value) : 0;
}

}  // namespace

AlgorithmServer* NewPLSDAalg() {
  auto* driver = new PLSDAalg;
  return NoMemoryFor(driver, "NewPLSDAalg") ? nullptr : driver;
}

PLSDAalg::PLSDAalg() : FactorBasedReg(kVerbCount), dialogName_(new MvName("PLSDA_OPTIONS_DLG", 0)) {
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

AlgResultID* PLSDAalg::NewEngineValue(IUPLSDARun* server) {
  Counted<DataValueType> value = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (NoMemoryFor(value.get(), "PLSDAalg::Run")) return nullptr;
  auto* made = new RunValue(value.get());
  if (NoMemoryFor(made, "PLSDAalg::Run")) return nullptr;
  made->AddRef();
  return made;
}

Matrix* PLSDAalg::GetRunItem(IUPLSDARun* server, ULONG which, ULONG cls, ULONG count) {
  return calibrun::RunMatrix(server, which, cls, count);
}

Vector* PLSDAalg::GetScalingVector(IUPLSDARun* server, ULONG which, bool yBlock) {
  return calibrun::ScalingVector(server, which, yBlock);
}

Vector* PLSDAalg::GetOptimalFactorVector(IUPLSDARun* server) { return calibrun::OptimalFactors(server); }

Matrix* PLSDAalg::GenOutlierThresholds(IUPLSDARun* server, ULONG cls, ULONG components) {
  return calibrun::OutlierThresholds(server, cls, components, kExtractSource);
}

// --- run options ---

PLSDARunSettings PLSDAalg::SettingsOf(const CALOptions* o) {
  PLSDARunSettings s;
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

bool PLSDAalg::AddRunOptionsToSv(AlgContext* context, const PLSDARunSettings& s, STOR_VANE_ID& node) {
  node = 0;
  IShareData* store = qemSvInterface();
  if (!context || !store) {
    declare(kPutSource, "The PLS-DA run has no data store to run with.");
    return false;
  }
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;  // the step declared its own error
  auto* record = new RunOptionsPLSDA;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(s.scaling, s.components, s.probThreshold, s.validation, s.leaveOut, s.oscComponents, s.oscTolerance);
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "Could not populate the Storvane");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

// --- run ---

AlgResultID* PLSDAalg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  auto* server = static_cast<IUPLSDARun*>(GetCOMInterface(CLSID_PLSDARun, IID_IUPLSDARun, false));
  if (!server) return nullptr;
  CALOptions* o = Current();
  const ULONG classVar = o ? o->GetClassVarIndexForYs() : 0;
  if (classVar == 0) {
    err_Declare("DoAlgRun", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "No class variable selected");
    server->Release();
    return nullptr;
  }
  STOR_VANE_ID node = 0;
  AlgResultID* made = nullptr;
  if (AddRunOptionsToSv(context, SettingsOf(o), node)) {
    if (FAILED(server->RunNode(node, classVar, 0))) {
      ProcessCOMErrorBSTR(server, IID_IUPLSDARun);
    } else {
      made = NewEngineValue(server);
      if (made) StoreAlignAnchor(context, node);
    }
  }
  server->Release();
  if (node) qemSvInterface()->DeleteNode(node);
  return made;
}

// --- results ---

AlgResultID* PLSDAalg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  auto* run = dynamic_cast<RunValue*>(made);
  auto* server = run ? static_cast<IUPLSDARun*>(run->EngineInterface()) : nullptr;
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
  Counted<Matrix> classes = Counted<Matrix>::Hold(column ? GetSlvClassInfo(column.get()) : nullptr);
  if (!classes) {
    declare(kExtractSource, "The class variable of the PLS-DA run has no included values.");
    return nullptr;
  }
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
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

bool PLSDAalg::ExtractInto(IUPLSDARun* server, DataType* engine, AlgContext* context, AlgResultID* id) {
  auto* result = static_cast<PLSDARes*>(id->GetBaseRes());
  CalibResTR* r = result ? result->GetAlgResTR() : nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (!r || !info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  if (!engine || !qemAddDatum(root, "IDoAlgRun", engine, nullptr, false)) return false;
  calibrun::AddItem(root, "xMeans", GetScalingVector(server, PLS_VEC_MEANS, false));
  calibrun::AddItem(root, "xNorms", GetScalingVector(server, PLS_VEC_NORMS, false));
  Counted<Vector> yMeans = Counted<Vector>::Hold(GetScalingVector(server, PLS_VEC_MEANS, true));
  Counted<Vector> yNorms = Counted<Vector>::Hold(GetScalingVector(server, PLS_VEC_NORMS, true));
  if (yMeans) qemAddDatum(root, "yMeans", yMeans.get(), nullptr, true);
  if (yNorms) qemAddDatum(root, "yNorms", yNorms.get(), nullptr, true);
  StoreTrnOptsVectors(context, root);
  Counted<Vector> best = Counted<Vector>::Hold(GetOptimalFactorVector(server));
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

bool PLSDAalg::ExtractClass(IUPLSDARun* server, AlgResultID* id, ULONG i, Matrix* classes, const Vector* best,
                            const Vector* yMeans, const Vector* yNorms) {
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  auto* sub = new CALIBRes(false);
  if (NoMemoryFor(sub, kExtractSource)) return false;
  Counted<CALIBRes> held = Counted<CALIBRes>::Hold(sub);
  CalibSubResTR* s = sub->GetAlgResTR();
  const float value = classes->Get(1, i);
  const ULONG chosen = ULONG(std::max(0.0f, entry(best, i)));
  s->SetClassSize(ULONG(classes->Get(2, i)));
  s->SetScaling(o->GetScaling());
  s->SetYMean(entry(yMeans, i));
  s->SetYNorm(entry(yNorms, i));
  s->SetYMin(0.0f);
  s->SetYMax(1.0f);
  s->SetThingySetting(calibrun::AsByte(chosen));
  // A negative value keeps its bits, so that it reads back as the same signed value.
  s->SetYIndex(static_cast<ULONG>(static_cast<LONG>(classInteger(value))));
  Counted<MvName> name = Counted<MvName>::Adopt(ClassName(value));
  if (name) sub->YName_Share(name.get());
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  if (!qemAddDatum(root, folder, sub, nullptr, true)) return false;
  calibrun::AddRunItems(server, root, folder, i - 1, o->GetComponents(), o->GetValidation() != VALIDATING_NONE,
                        o->GetOSCComponents(), kExtractSource);
  SetBestI(id, chosen, folder);
  return true;
}
