// The PCA driver's predictions: the model into the data store, the prediction server's scores
// and diagnostics as items, the information text, the plots; a failure at any step leaves no
// result set behind.
#include "interfaces/algservers/pca.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/pca/pca_alg.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/pca_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSource[] = "PCAAlg :: DoPredictions";

// Puts a plain text into the error manager under this driver's source name.
void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// These wrap a plain value as an item for add, which takes over the new object and refuses a null
// one.
DataType* count(ULONG value) { return new Ulong(value); }
DataType* scalar(float value) { return new Scalar(value); }

// An item with the Datum flag clear; one the tree refuses is let go.
bool add(ULONG root, const char* name, DataType* item) {
  // The holder lets the item go when the tree does not take it, so callers can pass a new object
  // straight in. A null item counts as a failure, which lets a missing server matrix stop the
  // chain in PredictInto.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, nullptr, false);
}

}  // namespace

// Both numbers go to the server as one byte, so 255 is still asked while 256 gives null without a
// call, instead of being cut to 0. The array is destroyed on every path, even when the call failed
// after filling it. The cast at the end rests on DT_Matrix having been asked for.
Matrix* PCAAlg::GetPdtMatrix(IUPCAPredict* server, ULONG which, ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const bool asked = server && which <= 255 && count <= 255 &&
                     SUCCEEDED(server->GetPredictMatrix(BYTE(which), BYTE(count), &cols, &rows, &values));
  DataType* made = asked ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return static_cast<Matrix*>(made);
}

// Checks the model, prepares the calibration-transfer block if one is needed, copies the model's
// settings into a new result record and lets PredictInto do the rest. CommitPrediction then keeps
// or discards the result set according to ok.
AlgResultID* PCAAlg::Predict(AlgContext* context) {
  PCAOptions* o = Current();
  auto* model = context ? dynamic_cast<PcaModel*>(context->model) : nullptr;
  if (!o || !model || !model->GetRecord()) {
    declareText("There is no PCA model to predict with.");
    return nullptr;
  }
  SAFEARRAY* block = nullptr;
  ULONG rows = 0;
  // Adjust type 0 means no calibration transfer: rows stays 0 and block stays null. With any other
  // type, 0 rows means the preparation failed, and the prediction ends before a result exists.
  if (o->GetAdjustType() != 0) {
    rows = PrepareForTOCPatRec(context, model, &block, nullptr, nullptr);
    if (rows == 0) return nullptr;
  }
  ModelPCA* stored = model->GetRecord();
  Counted<PCARes> result = Counted<PCARes>::Hold(new PCARes(true));
  AlgResultID* id = nullptr;
  if (!NoMemoryFor(result.get(), kSource) && result->GetPCAResTR()) {
    PCAResTR* r = result->GetPCAResTR();
    // The plots and information lines ask the result's record and not the model, so the record
    // needs the model's own settings, not the current options.
    r->SetComponents(stored->GetComponentTotal());
    r->SetScaling(static_cast<SCALING>(stored->m_uScaling));
    r->SetThingySetting(model->GetBestComponent());
    r->SetValidation(static_cast<VALIDATING>(stored->GetValidation()));
    // The record keeps this count in one byte. A leave-out of 300 is stored as 255; a bare cast
    // would turn it into 44.
    r->SetLeaveOut(static_cast<BYTE>(stored->GetLeaveOutNumber() > 255 ? 255 : stored->GetLeaveOutNumber()));
    r->SetQthreshFlag(stored->HasMember(kPcaThetaForQcrit));
    id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  }
  bool ok = id && PredictInto(id, context, o, rows, &block);
  // The block is freed here whether or not PredictInto ran or succeeded, so PredictInto itself
  // must not destroy it.
  if (block) SafeArrayDestroy(block);
  // No half-made prediction stays behind, committed or not.
  return CommitPrediction(*this, id, ok);
}

// Expects a non-null id and a context whose model Predict has already checked, hence the unchecked
// cast. The server is loaded first, its matrices become items, and the information text is written
// last, when the items are in place.
bool PCAAlg::PredictInto(AlgResultID* id, AlgContext* context, PCAOptions* o, ULONG rows, SAFEARRAY** block) {
  auto* model = static_cast<PcaModel*>(context->model);
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  // The empty text is added first and filled only at the end, after every other item has been
  // stored.
  if (!info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  AddModelItems(root, model);
  const float tolerance = qemUserPrefFloatGet("Prediction Options", "Classification PInv Tolerance",
                                              "0.0001/0.0001/0.0001");
  const float p = o->GetPredProbLimit();
  const bool augment = o->GetAugmentSampleResiduals() != 0;
  // The helper is given two steps: one loads the model with the transfer settings, the other
  // predicts the samples of the context's node. When it answers null there is nothing to release.
  // Otherwise one reference is owed, so nothing between here and the Release may return early.
  auto* server = LoadPredictServer<IUPCAPredict>(
      *this, model->GetRecord(), CLSID_PcaPredict, IID_IUPCAPredict, "IUPCAPredict", kSource,
      [&](IUPCAPredict* s, STOR_VANE_ID node) {
        return s->LoadModel(node, o->GetAdjustType(), o->GetAdjustWindow(), tolerance, rows, block, 0);
      },
      [&](IUPCAPredict* s) { return s->PredictNode(context->svNode, p, augment ? 1.0f : 0.0f); });
  if (!server) return false;
  // A copy, so the result does not share the model's matrix. A model without S leaves this null,
  // and add then fails the prediction.
  Matrix* errors = model->GetS() ? new Matrix(model->GetS()) : nullptr;
  // The chain stops at the first item that cannot be stored. AddScoresPlot later looks up
  // ScoreStats, ModelNumSamps, PredProbLimit and Standard Errors by these exact names, so a name
  // changed here must change there too.
  bool ok = add(root, "hLs", GetPdtMatrix(server, PCA_PDT_SCORES, 0)) &&
            add(root, "ModelNumSamps", count(model->GetNumSmps())) &&
            add(root, "ScoreStats", GetPdtMatrix(server, PCA_PDT_SCORE_STATS, 0)) &&
            add(root, "StdHiLo", GetPdtMatrix(server, PCA_PDT_SCORE_RANGE, 0)) &&
            add(root, "PredProbLimit", scalar(p)) &&
            add(root, "AugmentSampleResiuals", count(augment ? 1 : 0)) &&
            add(root, "AdjustType", count(o->GetAdjustType())) &&
            add(root, "AdjustNumberPerClass", count(rows)) &&
            add(root, "AdjustPiecewiseWindowPts", count(o->GetAdjustWindow())) &&
            add(root, "Standard Errors", errors);
  // A null adjusted matrix is no error: the item is simply absent, and BuildPdtItems then leaves
  // out its plot.
  if (ok && o->GetAdjustType() != 0)
    if (Matrix* adjusted = GetPdtMatrix(server, PCA_PDT_ADJUSTED_X, 0)) ok = add(root, "AdjustedTransformedXBlock", adjusted);
  // The prediction starts from the factor count chosen in the model; GetOptimalComponents reads it
  // back for the verbs.
  if (ok) SetBestI(id, model->GetBestComponent(), nullptr);
  if (ok) {
    AlgContext info;
    info.hResult = root;
    info.hXcl = context->hXcl;
    info.predProbLimit = p;
    info.augmentSampleResiduals = augment ? 1 : 0;
    info.adjustType = o->GetAdjustType();
    info.adjustNumberPerClass = rows;
    info.adjustPiecewiseWindowPts = o->GetAdjustWindow();
    // The static cast checks nothing, so the type tag must match before the options are shared.
    if (auto* xf = static_cast<TransformOptionsTR*>(model->GetRecord()->m_pXFOptions))
      if (xf->GetType() == kTypeTransformOptionsTR) info.TrnOpts_Share(xf);
    ContextFromModel(&info, model);
    if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  }
  // The server stays with the result as an item, so that matrices can still be fetched from it on
  // demand. The local reference is dropped just below, on success and failure alike.
  Counted<DataValueType> engine = Counted<DataValueType>::Hold(ok ? new DataValueType(static_cast<IUnknown*>(server)) : nullptr);
  ok = ok && engine && qemAddDatum(root, "IDoAlgPredict", engine.get(), nullptr, false);
  server->Release();
  // Set only on success, so a failed prediction leaves the context's result handle as it was.
  if (ok) context->hResult = root;
  return ok;
}
