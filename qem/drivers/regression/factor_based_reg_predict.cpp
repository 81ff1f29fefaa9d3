// The predictions of a factor regression with a driver table: the model into the data store, the
// regression's prediction server loaded with it (and the transfer rows when the target is
// adjusted) and run on the context's data, the result set of every model Y and its plots; a
// failure at any step leaves no result set behind.
#include <cstdio>
#include <string>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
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

// PredictWithModel checks the model, prepares the transfer rows if an adjustment is set, creates
// the result set with its root items and only then loads the server. PredictInto runs the
// prediction before it asks for any matrix, because the server can only hand out what that run has
// computed, and then files one sub-result per Y. DescribePrediction comes last, completes the
// information text and stores the server with the result. The driver table supplies the server
// calls and class names, and CommitPrediction settles the result set whether the run succeeded or
// not.
constexpr ULONG kScoreStatsVersion = 203;
constexpr ULONG kClassValidation = 3;
constexpr BYTE kMaxByte = 255;

void declareText(const std::string& source, const std::string& text) {
  err_Declare(source.c_str(), ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text.c_str());
}

// Item numbers and factor counts go to the server as single bytes. Larger numbers stop at the
// limit: 300 becomes 255, where a plain cast would wrap round to 44.
BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item, bool flag, const char* sub = nullptr) {
  // The caller's reference is taken over whether or not the item gets filed, which lets callers
  // pass a newly made object directly in the call.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, sub, flag);
}

// The source of every error a prediction declares.
std::string sourceOf(const FactorRegTable& t) { return std::string(t.className) + " :: DoPredictions"; }

DataType* count(ULONG n, const std::string& source) {
  auto* u = new Ulong(n);
  return NoMemoryFor(u, source.c_str()) ? nullptr : u;
}

// A copy of one of the model's objects, so the result does not share the model's working object.
DataType* copyOf(Matrix* m, const std::string& source) {
  // A null object gives a null copy, which addItem then leaves out, so items the model lacks need
  // no test of their own.
  if (!m) return nullptr;
  auto* copy = new Matrix(m);
  return NoMemoryFor(copy, source.c_str()) ? nullptr : copy;
}

// The two transfer arrays of an adjusted prediction, destroyed with this.
struct TransferRows {
  // Both pointers start as null so that the destructor is right on every way out: no adjustment, a
  // preparation that failed halfway, or a finished prediction.
  SAFEARRAY* x = nullptr;
  SAFEARRAY* y = nullptr;
  ~TransferRows() {
    if (x) SafeArrayDestroy(x);
    if (y) SafeArrayDestroy(y);
  }
};

// Indexes count from 1. A missing vector or an index outside it gives 0, so a Y without a stored
// mean or norm is recorded with 0.
float entry(Vector* v, ULONG i) { return v && i >= 1 && i <= v->Size() ? v->Get(i) : 0.0f; }

}  // namespace

Matrix* FactorBasedReg::GenPdtFactorSelect(CalModel* model, ULONG y, const char* source) {
  const ULONG k = model ? model->GetComponentTotal() : 0;
  auto* select = new Matrix(1, k);
  if (NoMemoryFor(select, source)) return nullptr;
  // Every factor starts as selected, and that is also the answer for models too old to hold a
  // selection.
  for (ULONG r = 1; r <= k; ++r) select->Set(1, r, 1.0f);
  Matrix* stored = model->IsAfterVersion(kScoreStatsVersion) ? model->GetFactorSelect(y - 1) : nullptr;
  // The stored selection overwrites only the rows both sides have. With 5 factors and 3 stored
  // rows, rows 1 to 3 come from the model and 4 and 5 stay at 1.
  for (ULONG r = 1; stored && stored->GetCols() >= 1 && r <= k && r <= stored->GetRows(); ++r)
    select->Set(1, r, stored->Get(1, r));
  return select;
}

Matrix* FactorBasedReg::GetPdtItem(AlgResultID* id, ULONG which, ULONG y, ULONG factors) {
  IUnknown* server = GetEngineObject(id, true);
  // Ys count from 1 here and from 0 in the server. Y 0 is refused because subtracting 1 from an
  // unsigned 0 would give a huge index.
  return server && y ? PredictServerItem(*Table().servers, server, which, y - 1, factors) : nullptr;
}

Matrix* FactorBasedReg::PredictServerItem(const FactorRegServers& calls, IUnknown* server, ULONG which, ULONG y,
                                          ULONG factors) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  // Here y is already the server's index, counted from 0. The call fills in the two sizes and
  // allocates the array, which becomes this method's to destroy.
  const HRESULT hr = calls.PredictMatrix(server, asByte(which), y, asByte(factors), &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  // The array is destroyed even after a failed call or conversion, as the matrix is built from it
  // and does not replace it. The caller owns the matrix, or gets null when the request failed.
  if (values) SafeArrayDestroy(values);
  return static_cast<Matrix*>(made);
}

AlgResultID* FactorBasedReg::PredictWithModel(AlgContext* context) {
  const FactorRegTable& t = Table();
  const std::string source = sourceOf(t);
  auto* model = context ? dynamic_cast<CalModel*>(context->model) : nullptr;
  CALOptions* o = Current();
  // A context model of another type counts as no model, since the cast gives null. The later steps
  // use the model, its record and the options without testing them again.
  if (!model || !model->GetRecord() || !o) {
    declareText(source, std::string("There is no ") + t.shortName + " model to predict with.");
    return nullptr;
  }
  char limits[64];
  // The text becomes 0.000100/0.000100/0.000100. The %f format writes the decimal mark of the
  // current C locale, so it may differ from a fixed string.
  std::snprintf(limits, sizeof limits, "%f/%f/%f", 0.0001, 0.0001, 0.0001);
  const float tolerance = qemUserPrefFloatGet("Prediction Options", "Regression PInv Tolerance", limits);
  // The arrays are destroyed when this method returns, so they outlast the load call that is given
  // their addresses.
  TransferRows transfer;
  ULONG perClass = 0;
  // Only in this branch does 0 mean a failure. Without an adjustment perClass stays 0, both arrays
  // stay null, and these values go to the server and into the result.
  if (o->GetAdjustType() != 0) {
    perClass = PrepareForTOCRegress(context, model, &transfer.x, &transfer.y);
    if (perClass == 0) return nullptr;  // declared by the step
  }
  // The result set exists before the server is loaded, so a server that fails to load still leaves
  // a set behind. That is why a null server does not return early but goes on to CommitPrediction
  // with made as false.
  AlgResultID* id = NewPdtResult(context, model, perClass);
  if (!id) return nullptr;
  IUnknown* server = LoadPredictServer(
      *this, model->GetRecord(), t.predictClass, t.predictInterface, t.predictInterfaceName, source.c_str(),
      [&](IUnknown* s, STOR_VANE_ID node) {
        return t.servers->LoadModel(s, node, o->GetAdjustType(), o->GetAdjustWindow(), tolerance, perClass,
                                    &transfer.x, &transfer.y);
      });
  const bool made = server && PredictInto(id, context, model, server);
  // This gives back the reference obtained from LoadPredictServer, after success and failure
  // alike.
  if (server) server->Release();
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  return CommitPrediction(*this, id, made);
}

AlgResultID* FactorBasedReg::NewPdtResult(AlgContext* context, CalModel* model, ULONG perClass) {
  const std::string source = sourceOf(Table());
  CALOptions* o = Current();
  ModelFBReg* stored = model->GetRecord();
  Counted<CALIBSETRes> result = Counted<CALIBSETRes>::Hold(Table().newResultSet(true));
  if (NoMemoryFor(result.get(), source.c_str()) || !result->GetAlgResTR()) return nullptr;
  CalibResTR* r = result->GetAlgResTR();
  // The model's settings are copied into the result's own record. PredictY later takes the scaling
  // from there for each sub-result.
  r->SetNumYs(model->GetDpVarTotal());
  r->SetValidation(static_cast<VALIDATING>(stored->GetValidation()));
  r->SetLeaveOut(stored->GetLeaveOutNumber());
  r->SetScaling(static_cast<SCALING>(model->GetScalingMethod()));
  r->SetComponents(model->GetComponentTotal());
  r->SetOSCComponents(model->GetNumOSCcomps());
  r->SetOSCTolerance(model->GetOSCtolerance());
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  // Up to this point the holder cleans up by itself. Once the id exists the set is in the
  // workspace, and a failed step has to go through DiscardResultSet at the end.
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  float p = o->GetPredProbLimit();
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  // The information text is filed empty to give it its place under the root. DescribePrediction
  // finds it by this name and fills it in once everything else is known.
  bool ok = !NoMemoryFor(info.get(), source.c_str()) && qemAddDatum(root, "INFO", info.get(), nullptr, true);
  if (ok) AddModelItems(root, model);
  // These names are read back elsewhere and must stay as they are: the score ovals need
  // PredProbLimit and Model Version UINT, and DescribePrediction reads AdjustNumberPerClass. The
  // chain stops at the first item that can't be filed.
  ok = ok && addItem(root, "AdjustType", count(o->GetAdjustType(), source), true) &&
       addItem(root, "AdjustNumberPerClass", count(perClass, source), true) &&
       addItem(root, "AdjustPiecewiseWindowPts", count(o->GetAdjustWindow(), source), true) &&
       addItem(root, "PredProbLimit", new Scalar(p), true) &&
       addItem(root, "Model Version UINT", count(model->GetModelVersion(), source), true);
  // The class variable is filed for class validation only, so readers have to ask whether it is
  // available first.
  if (ok && stored->GetValidation() == kClassValidation && model->GetClassVarName())
    ok = addItem(root, "ValClassVarName", new MvName(model->GetClassVarName(), 0), true);
  return ok ? id : DiscardResultSet(id);
}

Vector* FactorBasedReg::PdtNameMatch(AlgContext* context, CalModel* model) {
  const std::string source = sourceOf(Table());
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), source.c_str())) return nullptr;
  for (ULONG i = 1; i <= model->GetDpVarTotal(); ++i) {
    Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
    // A Y without a name is added as empty text. Skipping it would shift the later ones, and
    // element i of the match vector would no longer belong to model Y i.
    names->Add(name && name->Text() ? name->Text() : "");
  }
  Counted<MvNames> included = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  return GenNameMatchVector(names.get(), included.get(), y.get());
}

bool FactorBasedReg::PredictInto(AlgResultID* id, AlgContext* context, CalModel* model, IUnknown* server) {
  const FactorRegTable& t = Table();
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<Vector> match = Counted<Vector>::Hold(PdtNameMatch(context, model));
  // The match is filed before the prediction runs because the error analysis reads it later to
  // choose its columns.
  if (!match || !qemAddDatum(root, "YVar Name Match", match.get(), nullptr, true)) return false;
  bool any = false;
  for (ULONG i = 1; i <= match->Size(); ++i) any = any || match->Get(i) != 0;
  // When no Y of the model matches the data the server gets a null array instead of one full of
  // zeros.
  SAFEARRAY* sent = any ? GenSAFromDatatype(match.get(), DT_Vector) : nullptr;
  const HRESULT hr = t.servers->PredictNode(server, context->svNode, o->GetPredProbLimit(), sent);
  if (sent) SafeArrayDestroy(sent);
  if (FAILED(hr)) {
    // The error is taken from the server while it is still held; the caller releases it right
    // after this failure.
    ProcessCOMErrorBSTR(server, t.predictInterface);
    return false;
  }
  if (o->GetAdjustType() != 0 &&
      !addItem(root, "AdjustedTransformedXBlock", PredictServerItem(*t.servers, server, 8, 0, 0), true))
    return false;
  // One Y that fails ends the prediction with false, and the sub-results already filed go with the
  // set that CommitPrediction is told has failed.
  for (ULONG i = 1; i <= model->GetDpVarTotal(); ++i)
    if (!PredictY(id, model, server, i)) return false;
  return DescribePrediction(id, context, model, server);
}

bool FactorBasedReg::PredictY(AlgResultID* id, CalModel* model, IUnknown* server, ULONG i) {
  const FactorRegTable& t = Table();
  const std::string source = sourceOf(t);
  const ULONG root = id->GetAlgResRootHDtm();
  // The cast is unchecked and relies on id having been made by NewPdtResult, whose base result is
  // a set of this type.
  auto* record = static_cast<CALIBSETRes*>(id->GetBaseRes())->GetAlgResTR();
  Counted<CALIBRes> sub = Counted<CALIBRes>::Hold(new CALIBRes(true));
  CalibSubResTR* s = sub ? sub->GetAlgResTR() : nullptr;
  if (NoMemoryFor(sub.get(), source.c_str()) || !s) return false;
  Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
  if (name) sub->YName_Share(name.get());
  // Only the low byte of the stored choice is used, so 259 would count as 3. The result always
  // fits a byte, and asByte below never has to cut it.
  const ULONG chosen = model->GetBestComponent(i - 1) & 0xFFu;
  s->SetYIndex(i);
  s->SetThingySetting(asByte(chosen));
  s->SetYMean(entry(model->GetMeansY(), i));
  s->SetYNorm(entry(model->GetNormsY(), i));
  s->SetScaling(record->GetScaling());
  s->SetYMin(model->GetYMinLimit(i - 1));
  s->SetYMax(model->GetYMaxLimit(i - 1));
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The sub-result has to be in place under its number before the items below can be filed in its
  // folder.
  if (!qemAddDatum(root, folder, sub.get(), nullptr, true)) return false;
  // Older models have neither score statistics nor a stored factor selection. Both items are left
  // out for them, which is why the score plot of such a prediction has no ovals.
  const bool recent = model->IsAfterVersion(kScoreStatsVersion);
  if (recent && !addItem(root, "ScoreStats", PredictServerItem(*t.servers, server, t.pdtScoreStats, i - 1, 0), false, folder))
    return false;
  SetBestI(id, chosen, folder);
  // The chain files the remaining items in turn and stops at the first one that can't be added;
  // items that came back null are skipped. The projected scores are requested with the chosen
  // number of factors, not the model's full count.
  return addItem(root, "Model Residual ESS Vector", copyOf(model->GetModelResidualESS(i - 1), source), true, folder) &&
         (!recent || addItem(root, "Factor Select", GenPdtFactorSelect(model, i, source.c_str()), true, folder)) &&
         addItem(root, "Eigenvalues Matrix", copyOf(model->GetEigenValsMat(i - 1), source), false, folder) &&
         addItem(root, "Projected Scores",
                 PredictServerItem(*t.servers, server, t.pdtItems.projectedScores, i - 1, chosen), true, folder);
}

bool FactorBasedReg::DescribePrediction(AlgResultID* id, AlgContext* context, CalModel* model, IUnknown* server) {
  const std::string source = sourceOf(Table());
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  // The information text is composed from a separate context, filled from the options, the filed
  // items and the model, so the caller's context is not altered along the way.
  AlgContext described;
  described.hResult = root;
  described.hXcl = context->hXcl;
  described.predProbLimit = o->GetPredProbLimit();
  described.adjustType = o->GetAdjustType();
  described.adjustPiecewiseWindowPts = o->GetAdjustWindow();
  if (auto* n = dynamic_cast<Ulong*>(qemGetAlgResult(id, "AdjustNumberPerClass", nullptr)))
    described.adjustNumberPerClass = n->Get();
  // The item exists only after class validation, so its presence is checked before it is fetched.
  if (qemAlgResAvailable(id, "ValClassVarName", nullptr))
    described.valClassVarName = dynamic_cast<MvName*>(qemGetAlgResult(id, "ValClassVarName", nullptr));
  // Options of another type are not shared, and the described context then keeps what it had from
  // the start.
  if (TransformOptionsTR* xf = model->GetXFOptions())
    if (xf->GetType() == kTypeTransformOptionsTR) described.TrnOpts_Share(xf);
  ContextFromModel(&described, model);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&described, text);
  // The value object lets the server be filed among the result's data, next to the matrices it
  // produced.
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(server));
  if (!addItem(root, "ModelNumSamps", count(model->GetNumSmps(), source), false)) return false;
  if (NoMemoryFor(kept.get(), source.c_str()) || !qemAddDatum(root, "IDoAlgPredict", kept.get(), nullptr, true)) return false;
  // The caller's context gets the handle only after every step has succeeded, so a failed
  // prediction leaves its earlier value in place.
  context->hResult = root;
  return true;
}
