// The SIMCA driver's predictions: a stored model classifies new samples through the SIMCA
// prediction server, giving class distances, probabilities, the ranked classes and, when the data
// carry the model's class variable, the misclassification table.
#include <cstdio>
#include <string>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/simca_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "SIMCAAlg :: DoPredictions";
// Models from this version on name their class variable; after it they keep the projection.
constexpr ULONG kClassVarVersion = 270;

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// Takes over the caller's reference to the item and gives it up on every path, so a freshly made
// object can be passed straight in. A null item counts as a failure, which lets a generator that
// returned null end a chain of additions without a check of its own.
bool add(ULONG parent, const char* name, DataType* item, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(parent, name, item, nullptr, flag);
}

// Consumes the array whatever the call returned: it is destroyed even when hr is a failure or the
// conversion gives nothing. The null that results is what add turns into a failed addition.
Matrix* matrixOf(HRESULT hr, SAFEARRAY* a, ULONG cols, ULONG rows) {
  Matrix* m = SUCCEEDED(hr) && a ? GenMatrixFromSA(a, cols, rows) : nullptr;
  if (a) SafeArrayDestroy(a);
  return m;
}

Ulong* countItem(ULONG value) { return new Ulong(value); }
Scalar* scalar(float value) { return new Scalar(value); }

SAFEARRAY* vectorArray(Vector* v) { return v ? GenSAFromDatatype(v, DT_Vector) : nullptr; }

// Null entries are skipped, so arrays that were never made may be listed. The pointers come in by
// value and the caller's variables keep their old addresses; a caller that may come back to them
// has to null them itself.
void destroy(std::initializer_list<SAFEARRAY*> arrays) {
  for (SAFEARRAY* a : arrays)
    if (a) SafeArrayDestroy(a);
}

// The server's error description as the prediction's error; the server is released.
bool serverFailed(ISimcaPredict* server) {
  // The error is fetched through the server's interface and therefore has to come before the
  // release. The constant false lets a caller write the clean-up and its own failure as one return
  // statement.
  ProcessCOMErrorBSTR(server, IID_ISimcaPredict);
  server->Release();
  return false;
}

// A copy of a model matrix the result holds on its own.
Matrix* copyOf(Matrix* m) {
  // A matrix the model lacks stays null here, and the add that receives it then reports the
  // failure.
  if (!m) return nullptr;
  auto* copy = new Matrix(m);
  return NoMemoryFor(copy, kSource) ? nullptr : copy;
}

}  // namespace

// Class index 0 asks for an item of the whole prediction; the class items are asked for with the
// class's number, counted from 1. The caller owns the matrix, and null stands both for a missing
// server and for a failed call.
Matrix* SIMCAAlg::GetPdtMatrix(ISimcaPredict* server, BYTE item, BYTE classIndex) {
  if (!server) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  const HRESULT hr = server->GetPdtMatrix(item, classIndex, &cols, &rows, &a);
  return matrixOf(hr, a, cols, rows);
}

// Checks the model, prepares the adjustment data, creates the result with its record and leaves
// the filling to PredictInto. The outcome goes through CommitPrediction together with the id,
// which may be null at that point.
AlgResultID* SIMCAAlg::Predict(AlgContext* context) {
  SIMCAOptions* o = Current();
  auto* model = context ? dynamic_cast<SimcaModel*>(context->model) : nullptr;
  if (!o || !model || !model->GetRecord() || model->GetClassTotal() == 0) {
    declareText("There is no SIMCA model to predict with.");
    return nullptr;
  }
  SAFEARRAY* block = nullptr;
  SAFEARRAY* classes = nullptr;
  int perClass = 0;
  ULONG rows = 0;
  // With adjust type 0 the block and the classes stay null and rows stays 0, and these values go
  // to the server as they are. With another type a row count of 0 means the preparation failed and
  // ends the prediction before a result exists.
  if (o->GetAdjustType() != 0) {
    rows = PrepareForTOCPatRec(context, model, &block, &classes, &perClass);
    if (rows == 0) return nullptr;
  }
  // The null record makes the result create a SIMResTR of its own, marked as a prediction's; the
  // lines below fill it from the model before the id is created.
  Counted<SIMSETRes> result = Counted<SIMSETRes>::Hold(new SIMSETRes(nullptr, true));
  AlgResultID* id = nullptr;
  if (!NoMemoryFor(result.get(), kSource) && result->GetAlgResTR()) {
    SIMResTR* r = result->GetAlgResTR();
    r->SetNumClasses(model->GetClassTotal());
    r->SetScope(SCOPE(model->GetScope()));
    r->SetScaling(SCALING(model->GetRecord()->m_uScaling));
    r->SetComponents(model->GetRecord()->m_uComponentTotal);
    // Zero means no class variable is known yet. PredictInto overwrites it with the position it
    // finds in the new data, when the model is recent enough to name one.
    r->SetClassVarIndex(0);
    id = CreateAlgResultID(result.get(), model->GetRecord()->GetModelName(), context->hXcl);
  }
  // The two arrays go in by address because PredictInto destroys them as soon as the server has
  // loaded the model and nulls them here. The destroy below then frees them just in the cases
  // where that point was not reached.
  bool ok = id && PredictInto(id, context, o, rows, &block, &classes, perClass);
  destroy({block, classes});
  // No half-made prediction stays behind, committed or not.
  return CommitPrediction(*this, id, ok);
}

// Fills the result in a fixed order: the class folders first, then the server's work, the items of
// the whole prediction, the class items and the information text. The class folders must exist
// before PredictClasses and the projection scores look them up by number. Once the server exists,
// each failure has to go through serverFailed, as this method owns it.
bool SIMCAAlg::PredictInto(AlgResultID* id, AlgContext* context, SIMCAOptions* o, ULONG rows, SAFEARRAY** block,
                           SAFEARRAY** classes, int perClass) {
  // The static cast rests on the dynamic cast in Predict, which turned away a context whose model
  // is of another kind.
  auto* model = static_cast<SimcaModel*>(context->model);
  const ULONG root = id->GetAlgResRootHDtm();
  // The text goes in empty to hold its place; ComposeAlgInfo fills this same item at the end, when
  // the settings are known.
  if (!add(root, "INFO", new MvName, true)) return false;
  AddModelItems(root, model);
  const ULONG count = model->GetClassTotal();
  // Folders are numbered from 1 and named by that number, while the model counts its classes from
  // 0, hence i - 1 in each call to it.
  for (ULONG i = 1; i <= count; ++i) {
    Counted<SIMRes> res = Counted<SIMRes>::Hold(new SIMRes(nullptr, true));
    SIMSubResTR* c = res ? res->GetAlgResTR() : nullptr;
    if (!c) return false;
    const float value = model->GetClassNameA(i - 1);
    c->SetClassIndex(model->GetClassIndex(i - 1));
    // Rounds to the nearest whole number, since a plain conversion would cut the fraction: 2.9999
    // becomes 3, not 2. Zero and negative names give 0.
    c->SetClassValue(value > 0 ? ULONG(value + 0.5f) : 0);
    c->SetClassSize(model->GetNumModelSamples(i - 1));
    c->SetThingySetting(BYTE(model->GetOptimalFactors(i - 1)));
    c->SetClassStat(double(model->GetClassVariance(i - 1)));
    res->SetXclHandle(id->GetHXcl());
    res->MarkRegistered();
    const std::string name = std::to_string(i);
    // Added directly and not through add, because res already has a holder; add would take over
    // the same reference a second time.
    if (!qemAddDatum(root, name.c_str(), res.get(), nullptr, false)) return false;
    SetBestI(id, model->GetOptimalFactors(i - 1), name.c_str());
  }
  char limits[64];
  // Gives "0.000100/0.000100/0.000100", as %f prints six decimals. The text goes to the preference
  // lookup as its last argument.
  std::snprintf(limits, sizeof limits, "%f/%f/%f", 0.0001, 0.0001, 0.0001);
  const float tolerance = qemUserPrefFloatGet("Prediction Options", "Classification PInv Tolerance", limits);
  const bool mean = o->GetUseClassMean() != 0;
  float p = o->GetPredProbLimit();
  // The two callbacks are the load and the prediction. The first receives the node the model was
  // stored under, the second works on the samples' own node, context->svNode.
  auto* server = LoadPredictServer<ISimcaPredict>(
      *this, model->GetRecord(), CLSID_SimcaPredict, IID_ISimcaPredict, "IUSIMCAPredict", kSource,
      [&](ISimcaPredict* s, STOR_VANE_ID node) {
        const HRESULT hr = s->LoadModel(node, o->GetAdjustType(), o->GetAdjustWindow(), tolerance, rows, block,
                                        classes, mean ? VARIANT_TRUE : VARIANT_FALSE);
        // Frees the adjustment arrays whether or not the load succeeded. Nulling them through the
        // pointers keeps Predict's closing destroy from freeing them again.
        destroy({*block, *classes});
        *block = *classes = nullptr;
        return hr;
      },
      [&](ISimcaPredict* s) { return s->Predict(context->svNode, p, o->GetAugmentResiduals() ? 1.0f : 0.0f); });
  if (!server) return false;
  // The count is recorded just for an adjusting prediction. The test for a positive value also
  // guards the conversion: a perClass of -1 is stored as 0 and not as 4294967295.
  const ULONG number = o->GetAdjustType() != 0 && perClass > 0 ? ULONG(perClass) : 0;
  // The chain stops at the first failure, and an item is created when its turn comes, so nothing
  // made for a later link is left without an owner.
  bool ok = add(root, "PredProbLimit", scalar(p), false) &&
            add(root, "AugmentSampleResiuals", countItem(o->GetAugmentResiduals()), false) &&
            add(root, "AdjustType", countItem(o->GetAdjustType()), false) &&
            add(root, "AdjustNumberPerClass", countItem(number), false) &&
            add(root, "AdjustPiecewiseWindowPts", countItem(o->GetAdjustWindow()), false);
  // The adjusted block is optional: a server that returns none does not fail the prediction, but a
  // block that cannot be added does.
  if (ok && o->GetAdjustType() != 0)
    if (Matrix* adjusted = GetPdtMatrix(server, SIMCA_PDT_ADJUSTED_X, 0))
      ok = add(root, "AdjustedTransformedXBlock", adjusted, false);
  // These four are required. A matrix the server does not deliver arrives as null and fails the
  // prediction.
  ok = ok && add(root, "DistanceClassPredict", GetPdtMatrix(server, SIMCA_PDT_CLASS_PREDICT, 0), false) &&
       add(root, "DistanceMatrix", GetPdtMatrix(server, SIMCA_PDT_DISTANCES, 0), false) &&
       add(root, "DistanceThresholds", GetPdtMatrix(server, SIMCA_PDT_THRESHOLDS, 0), false) &&
       add(root, "ProbMatrix", GetPdtMatrix(server, SIMCA_PDT_PROBABILITIES, 0), false);
  if (!ok) return serverFailed(server);

  auto* set = dynamic_cast<SIMSETRes*>(id->GetBaseRes());
  SIMResTR* r = set ? set->GetAlgResTR() : nullptr;
  if (!r) return serverFailed(server);
  if (model->IsAtOrAfterVersion(kClassVarVersion)) {
    const char* cvar = model->GetClassVarName();
    Counted<MvName> name = Counted<MvName>::Hold(cvar ? new MvName(cvar, 0) : nullptr);
    if (name) set->SetClassVarName(name.get());
    // Position 0 means that the data do not carry the model's class variable, or that the model
    // names none. The prediction then goes on without the misclassification table.
    const ULONG position = name ? ClassNameIndex(name.get(), context->hXcl) : 0;
    if (position != 0) {
      Counted<Vector> actual = Counted<Vector>::Hold(qemGenClassVar(context->hXcl, position));
      SAFEARRAY* values = vectorArray(actual.get());
      ULONG cols = 0, rows2 = 0;
      SAFEARRAY* table = nullptr;
      // When the class values cannot be made the server is not called; the error code stands in
      // for its answer, so that matrixOf gives null and the add below fails.
      const HRESULT hr = values ? server->GetMisclassifications(&values, &cols, &rows2, &table) : E_OUTOFMEMORY;
      destroy({values});
      if (!add(root, "PdtMisclassifications", matrixOf(hr, table, cols, rows2), false)) return serverFailed(server);
    }
    r->SetClassVarIndex(position);
  }
  if (!PredictClasses(id, server, model)) return serverFailed(server);
  // This test excludes the version itself while the one above includes it: a model at 270 gets its
  // class variable handled but no projection scores, one at 271 gets both.
  if (model->IsAfterVersion(kClassVarVersion)) {
    SAFEARRAY* offset = vectorArray(model->GetOffset());
    SAFEARRAY* factor = vectorArray(model->GetFactor());
    SAFEARRAY* loadings = model->GetGPCAV() ? GenSAFromDatatype(model->GetGPCAV(), DT_Matrix) : nullptr;
    ULONG cols = 0, rows2 = 0;
    SAFEARRAY* scores = nullptr;
    const HRESULT hr = server->GetGlobalScores(&offset, &factor, &loadings, &cols, &rows2, &scores);
    destroy({offset, factor, loadings});
    // The plots take the presence of this item as the sign that class projections can be drawn,
    // and then need the model scores of every class, which the loop below stores.
    if (!add(root, "PdtGlobalPCAScores", matrixOf(hr, scores, cols, rows2), true)) return serverFailed(server);
    for (ULONG i = 1; i <= count; ++i)
      if (!add(qemGetAlgResSubFolder(root, i), "ModelGlobalPCAScores", copyOf(model->GetGlobalPCAScores(i - 1)), true))
        return serverFailed(server);
  }
  // The information text: the model's sources and transforms, this prediction's settings; with
  // class means the number per class shows as 0.
  AlgContext info;
  info.hResult = root;
  info.hXcl = context->hXcl;
  ContextFromModel(&info, model);
  if (TransformOptionsTR* xf = model->GetXFOptions()) info.TrnOpts_Share(xf);
  info.adjustType = o->GetAdjustType();
  info.adjustNumberPerClass = mean ? 0 : number;
  info.adjustPiecewiseWindowPts = o->GetAdjustWindow();
  info.predProbLimit = p;
  info.augmentSampleResiduals = o->GetAugmentResiduals();
  // The item was added at the top and is changed in place. If it cannot be found as a name, the
  // prediction still succeeds.
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  server->Release();
  // The context receives the result's handle after the last step that can fail, so a failed
  // prediction leaves hResult untouched here.
  context->hResult = root;
  return true;
}

// Needs the class folders and records that PredictInto has made, and a server that has already
// predicted. It does not release the server on failure; that is left to the caller.
bool SIMCAAlg::PredictClasses(AlgResultID* id, ISimcaPredict* server, SimcaModel* model) {
  const ULONG root = id->GetAlgResRootHDtm();
  SIMResTR* r = static_cast<SIMSETRes*>(id->GetBaseRes())->GetAlgResTR();
  for (ULONG i = 1; i <= r->GetNumClasses(); ++i) {
    const ULONG sub = qemGetAlgResSubFolder(root, i);
    SIMSubResTR* c = GetClassSubRes(id, i);
    if (!sub || !c) return false;
    const BYTE cls = BYTE(i);
    // The first missing matrix ends the class and with it the prediction. ScoreStats and
    // ModelNumSamps are read again by the class plots for the confidence ovals, and
    // PerCentVariancePerFactor for the factor view.
    if (!add(sub, "Scores", GetPdtMatrix(server, SIMCA_PDT_SCORES, cls), false) ||
        !add(sub, "ModelNumSamps", countItem(c->GetClassSize()), false) ||
        !add(sub, "ScoreStats", GetPdtMatrix(server, SIMCA_PDT_SCORE_STATS, cls), false) ||
        !add(sub, "StdHiLo", GetPdtMatrix(server, SIMCA_PDT_STD_HI_LO, cls), false) ||
        !add(sub, "PredXRes", GetPdtMatrix(server, SIMCA_PDT_X_RESIDUALS, cls), false) ||
        !add(sub, "PredXRecon", GetPdtMatrix(server, SIMCA_PDT_X_RECONSTRUCTED, cls), false) ||
        !add(sub, "PerCentVariancePerFactor",
             GenPerCentVariance(model->GetS(i - 1), model->GetClassVariance(i - 1), model->GetOptimalFactors(i - 1)),
             true))
      return false;
  }
  return true;
}
