// The PLS driver's predictions: the model into the data store, the PLS prediction server loaded
// with it (and the transfer rows when the target is adjusted) and run on the context's data, the
// result set of every model Y and its plots; a failure at any step leaves no result set behind.
#include <cstdio>
#include <string>

#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pls_alg.h"
#include "qem/library/library_functions.h"
#include "qem/models/cal_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_fb_reg.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Applies a stored PLS model to the context's data through a COM prediction server. Predict opens
// a result set described by the model, passes the model to the server by way of a temporary store
// node, and lets PredictInto run the server and file its answers in one folder for each model Y.
// The order matters: the server must have loaded the model before it predicts, and have predicted
// before PredictItem can fetch anything. The server then stays with the result, where GetPdtItem
// can ask it for more. A step that fails after the result set is made ends in rollBack.
constexpr char kSource[] = "PLSAlg :: DoPredictions";
constexpr ULONG kScoreStatsVersion = 203;
constexpr ULONG kClassValidation = 3;
constexpr BYTE kMaxByte = 255;

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item, bool flag, const char* sub = nullptr) {
  // A null item answers true, so a chain of adds goes on past it; only a refused add stops the
  // chain. The hold frees an item that did not get in.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, sub, flag);
}

// Null when memory runs out, which addItem then treats as an item to leave out.
DataType* count(ULONG n) {
  auto* u = new Ulong(n);
  return NoMemoryFor(u, kSource) ? nullptr : u;
}

// A copy of one of the model's objects, so the result does not share the model's working object.
DataType* copyOf(Matrix* m) {
  // The model may lack the matrix; null passes through and the item is left out.
  if (!m) return nullptr;
  auto* copy = new Matrix(m);
  return NoMemoryFor(copy, kSource) ? nullptr : copy;
}

// The result set goes back out of the workspace, committed or not.
AlgResultID* rollBack(AlgResultID* id) {
  // Answers null so that a failing step can return this call directly. The caller's reference to
  // the id is used up.
  if (Datum* root = id->GetAlgResRootDatum()) qemRemoveAlgResult(root);
  id->Release();
  return nullptr;
}

// The two transfer arrays of an adjusted prediction, destroyed with this.
struct TransferRows {
  // Both stay null for a prediction without adjustment. Predict owns them through this struct, so
  // they are freed on each of its returns and must outlive the LoadModel call that is given their
  // addresses.
  SAFEARRAY* x = nullptr;
  SAFEARRAY* y = nullptr;
  ~TransferRows() {
    if (x) SafeArrayDestroy(x);
    if (y) SafeArrayDestroy(y);
  }
};

float entry(Vector* v, ULONG i) { return v && i >= 1 && i <= v->Size() ? v->Get(i) : 0.0f; }

}  // namespace

// Gives one row per component, 1 unless the model stores another value. The stored column
// overwrites as many rows as both have: with 5 components and 3 stored rows, rows 4 and 5 stay 1.
// A model not after kScoreStatsVersion is not asked and gets all ones. The y counts from 1 here,
// from 0 in the model.
Matrix* PLSAlg::GenPdtFactorSelect(CalModel* model, ULONG y) {
  const ULONG k = model ? model->GetComponentTotal() : 0;
  auto* select = new Matrix(1, k);
  if (NoMemoryFor(select, kSource)) return nullptr;
  for (ULONG r = 1; r <= k; ++r) select->Set(1, r, 1.0f);
  Matrix* stored = model->IsAfterVersion(kScoreStatsVersion) ? model->GetFactorSelect(y - 1) : nullptr;
  for (ULONG r = 1; stored && stored->GetCols() >= 1 && r <= k && r <= stored->GetRows(); ++r)
    select->Set(1, r, stored->Get(1, r));
  return select;
}

// For use once the result holds its server. The y counts from 1, and 0 is turned away because y -
// 1 would wrap to a huge index.
Matrix* PLSAlg::GetPdtItem(AlgResultID* id, ULONG which, ULONG y, ULONG factors) {
  auto* server = static_cast<IUPLSPredict*>(GetEngineObject(id, true));
  return server && y ? PredictItem(server, which, y - 1, factors) : nullptr;
}

// Takes the server directly, since during Predict it is not yet filed in the result. Here y counts
// from 0. A failed request gives null without declaring an error, and the array is destroyed in
// either case.
Matrix* PLSAlg::PredictItem(IUPLSPredict* server, ULONG which, ULONG y, ULONG factors) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = server->GetPredictMatrix(asByte(which), y, asByte(factors), &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return static_cast<Matrix*>(made);
}

AlgResultID* PLSAlg::Predict(AlgContext* context) {
  auto* model = context ? dynamic_cast<CalModel*>(context->model) : nullptr;
  CALOptions* o = Current();
  if (!model || !model->GetRecord() || !o) {
    declareText("There is no PLS model to predict with.");
    return nullptr;
  }
  char limits[64];
  // With %f the text becomes 0.000100/0.000100/0.000100, six decimals for each number.
  std::snprintf(limits, sizeof limits, "%f/%f/%f", 0.0001, 0.0001, 0.0001);
  const float tolerance = qemUserPrefFloatGet("Prediction Options", "Regression PInv Tolerance", limits);
  TransferRows transfer;
  ULONG perClass = 0;
  if (o->GetAdjustType() != 0) {
    // For an adjusted prediction 0 samples per class means the step failed. Without adjustment
    // perClass stays 0 and is no error.
    perClass = PrepareForTOCRegress(context, model, &transfer.x, &transfer.y);
    if (perClass == 0) return nullptr;  // declared by the step
  }
  AlgResultID* id = NewPdtResult(context, model, perClass);
  if (!id) return nullptr;
  STOR_VANE_ID modelNode = 0;
  if (!AddModelToSv(model->GetRecord(), &modelNode)) {
    declareText("Could not add model to Storvane");
    return rollBack(id);
  }
  IShareData* store = qemSvInterface();
  // Deletes the parent of the model node and not the node alone, so nothing else that is still
  // needed may sit under that parent. The parent is looked up while the model node still exists.
  auto removeModelNode = [&]() {
    STOR_VANE_ID parent = 0;
    if (store && SUCCEEDED(store->GetParent(modelNode, &parent)) && parent) store->DeleteNode(parent);
  };
  auto* server = static_cast<IUPLSPredict*>(GetCOMInterface(CLSID_PLSPredict, IID_IUPLSPredict, false));
  if (!server) {
    removeModelNode();
    declareText("Could not get the IUPLSPredict interface");
    return rollBack(id);
  }
  // The server has to take what it needs from the node during this call, because the node is
  // removed straight afterwards, whether loading worked or not.
  HRESULT hr = server->LoadModel(modelNode, o->GetAdjustType(), o->GetAdjustWindow(), tolerance, perClass,
                                 &transfer.x, &transfer.y);
  removeModelNode();
  // The error is fetched while the server is still held; after the release below it could be gone.
  if (FAILED(hr)) ProcessCOMErrorBSTR(server, IID_IUPLSPredict);
  const bool made = SUCCEEDED(hr) && PredictInto(id, context, model, server);
  // Gives up Predict's own reference. After a success the value filed by DescribePrediction has to
  // keep the server alive.
  server->Release();
  if (!made) return rollBack(id);
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  if (!qemCommitAlgResults(id, true) || !BuildPdtItems(id)) return rollBack(id);
  return id;
}

AlgResultID* PLSAlg::NewPdtResult(AlgContext* context, CalModel* model, ULONG perClass) {
  CALOptions* o = Current();
  ModelFBReg* stored = model->GetRecord();
  Counted<PLSRes> result = Counted<PLSRes>::Hold(new PLSRes(true));
  if (NoMemoryFor(result.get(), kSource) || !result->GetAlgResTR()) return nullptr;
  // The record describes the fit, so these settings come from the model and not from the current
  // options. Only the adjustment settings and the probability limit, added as items below, belong
  // to this prediction.
  CalibResTR* r = result->GetAlgResTR();
  r->SetNumYs(model->GetDpVarTotal());
  r->SetValidation(static_cast<VALIDATING>(stored->GetValidation()));
  r->SetLeaveOut(stored->GetLeaveOutNumber());
  r->SetScaling(static_cast<SCALING>(model->GetScalingMethod()));
  r->SetComponents(model->GetComponentTotal());
  r->SetOSCComponents(model->GetNumOSCcomps());
  r->SetOSCTolerance(model->GetOSCtolerance());
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  float p = o->GetPredProbLimit();
  // Added empty; DescribePrediction looks it up again and has the text composed into it.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  bool ok = !NoMemoryFor(info.get(), kSource) && qemAddDatum(root, "INFO", info.get(), nullptr, true);
  if (ok) AddModelItems(root, model);
  // The && chain stops adding at the first refusal, and the unfinished set is then taken out
  // below.
  ok = ok && addItem(root, "AdjustType", count(o->GetAdjustType()), true) &&
       addItem(root, "AdjustNumberPerClass", count(perClass), true) &&
       addItem(root, "AdjustPiecewiseWindowPts", count(o->GetAdjustWindow()), true) &&
       addItem(root, "PredProbLimit", new Scalar(p), true) &&
       addItem(root, "Model Version UINT", count(model->GetModelVersion()), true);
  if (ok && stored->GetValidation() == kClassValidation && model->GetClassVarName())
    ok = addItem(root, "ValClassVarName", new MvName(model->GetClassVarName(), 0), true);
  return ok ? id : rollBack(id);
}

Vector* PLSAlg::PdtNameMatch(AlgContext* context, CalModel* model) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), kSource)) return nullptr;
  // A Y without a name is added as an empty string instead of being skipped, so that entry i of
  // the match still belongs to model Y i.
  for (ULONG i = 1; i <= model->GetDpVarTotal(); ++i) {
    Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
    names->Add(name && name->Text() ? name->Text() : "");
  }
  Counted<MvNames> included = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  return GenNameMatchVector(names.get(), included.get(), y.get());
}

bool PLSAlg::PredictInto(AlgResultID* id, AlgContext* context, CalModel* model, IUPLSPredict* server) {
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<Vector> match = Counted<Vector>::Hold(PdtNameMatch(context, model));
  if (!match || !qemAddDatum(root, "YVar Name Match", match.get(), nullptr, true)) return false;
  bool any = false;
  // One matched Y is enough to send the vector: 0, 2 is sent, while 0, 0 makes the server get null
  // in its place. The vector is kept in the result either way.
  for (ULONG i = 1; i <= match->Size(); ++i) any = any || match->Get(i) != 0;
  SAFEARRAY* sent = any ? GenSAFromDatatype(match.get(), DT_Vector) : nullptr;
  const HRESULT hr = server->PredictNode(context->svNode, o->GetPredProbLimit(), sent);
  if (sent) SafeArrayDestroy(sent);
  if (FAILED(hr)) {
    ProcessCOMErrorBSTR(server, IID_IUPLSPredict);
    return false;
  }
  // The adjusted X block exists only for an adjusted prediction, and it is asked for after
  // PredictNode has run.
  if (o->GetAdjustType() != 0 &&
      !addItem(root, "AdjustedTransformedXBlock", PredictItem(server, 8, 0, 0), true))
    return false;
  for (ULONG i = 1; i <= model->GetDpVarTotal(); ++i)
    if (!PredictY(id, model, server, i)) return false;
  return DescribePrediction(id, context, model, server);
}

bool PLSAlg::PredictY(AlgResultID* id, CalModel* model, IUPLSPredict* server, ULONG i) {
  const ULONG root = id->GetAlgResRootHDtm();
  auto* record = static_cast<PLSRes*>(id->GetBaseRes())->GetAlgResTR();
  Counted<CALIBRes> sub = Counted<CALIBRes>::Hold(new CALIBRes(true));
  CalibSubResTR* s = sub ? sub->GetAlgResTR() : nullptr;
  if (NoMemoryFor(sub.get(), kSource) || !s) return false;
  Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
  if (name) sub->YName_Share(name.get());
  // Only the low byte counts: 259 gives 3, where asByte alone would give 255. After the mask
  // asByte has nothing left to cap.
  const ULONG chosen = model->GetBestComponent(i - 1) & 0xFFu;
  s->SetYIndex(i);
  s->SetThingySetting(asByte(chosen));
  s->SetYMean(entry(model->GetMeansY(), i));
  s->SetYNorm(entry(model->GetNormsY(), i));
  // Taken from the result's record, which NewPdtResult filled from the model before.
  s->SetScaling(record->GetScaling());
  s->SetYMin(model->GetYMinLimit(i - 1));
  s->SetYMax(model->GetYMaxLimit(i - 1));
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The folder comes first, because the items below are filed in it by name.
  if (!qemAddDatum(root, folder, sub.get(), nullptr, true)) return false;
  // Score statistics and the factor selection are added only for a model after kScoreStatsVersion;
  // an older one gets its folder without them.
  const bool recent = model->IsAfterVersion(kScoreStatsVersion);
  if (recent && !addItem(root, "ScoreStats", PredictItem(server, PLS_PDT_SCORE_STATS, i - 1, 0), false, folder))
    return false;
  SetBestI(id, chosen, folder);
  // Matrices the model lacks are passed over, so false here means that the workspace refused an
  // item. The projected scores are asked for with the chosen number of factors.
  return addItem(root, "Model Residual ESS Vector", copyOf(model->GetModelResidualESS(i - 1)), true, folder) &&
         (!recent || addItem(root, "Factor Select", GenPdtFactorSelect(model, i), true, folder)) &&
         addItem(root, "Eigenvalues Matrix", copyOf(model->GetEigenValsMat(i - 1)), false, folder) &&
         addItem(root, "Projected Scores", PredictItem(server, 1, i - 1, chosen), true, folder);
}

bool PLSAlg::DescribePrediction(AlgResultID* id, AlgContext* context, CalModel* model, IUPLSPredict* server) {
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  // A context of its own carries the description, so the model's transforms and settings do not
  // overwrite those of the caller's context.
  AlgContext described;
  described.hResult = root;
  described.hXcl = context->hXcl;
  described.predProbLimit = o->GetPredProbLimit();
  described.adjustType = o->GetAdjustType();
  described.adjustPiecewiseWindowPts = o->GetAdjustWindow();
  // Read back from the result, where NewPdtResult stored it, as the number is not passed down to
  // this method.
  if (auto* n = dynamic_cast<Ulong*>(qemGetAlgResult(id, "AdjustNumberPerClass", nullptr)))
    described.adjustNumberPerClass = n->Get();
  if (qemAlgResAvailable(id, "ValClassVarName", nullptr))
    described.valClassVarName = dynamic_cast<MvName*>(qemGetAlgResult(id, "ValClassVarName", nullptr));
  // Transforms of another type are not shared, and the description then goes without them.
  if (TransformOptionsTR* xf = model->GetXFOptions())
    if (xf->GetType() == kTypeTransformOptionsTR) described.TrnOpts_Share(xf);
  // Has to precede ComposeAlgInfo, which writes the text from what this context holds.
  ContextFromModel(&described, model);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&described, text);
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (!addItem(root, "ModelNumSamps", count(model->GetNumSmps()), false)) return false;
  // Without its server the result could not answer later requests, so failing to file it fails the
  // whole prediction.
  if (NoMemoryFor(kept.get(), kSource) || !qemAddDatum(root, "IDoAlgPredict", kept.get(), nullptr, true)) return false;
  context->hResult = root;
  return true;
}
