// The ALS driver's predictions: the model into the data store, the prediction server's amounts,
// residuals and reconstruction as items, the information text and the plots; a failure at any
// step leaves no result set behind.
#include "interfaces/algservers/als.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/als/als_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/als_model.h"
#include "shared/model_als.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSource[] = "ALSAlg :: DoPredictions";

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item) {
  // The reference is held here so that it is dropped on each path. A null item counts as success;
  // false means that an item was there but could not be stored.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, true);
}

DataType* pdtMatrix(IUALSPredict* server, BYTE which, ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  // The server takes the number of sources as one byte, so a larger count is refused: 256 would
  // arrive as 0.
  const bool asked = count <= 255 && SUCCEEDED(server->GetPredictMatrix(which, BYTE(count), &cols, &rows, &values));
  DataType* made = asked && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  // The array belongs to this function once the server has handed it over, so it is destroyed even
  // when the call failed or no matrix could be made from it.
  if (values) SafeArrayDestroy(values);
  return made;
}

// The model's profiles cut to its number of sources.
Matrix* unpaddedProfiles(ALSModel* model) {
  Matrix* padded = model->GetProfiles();
  if (!padded) return nullptr;
  // The cut is made on a new matrix, not on the one the model hands out. Profiles padded to 5
  // columns in a model of 3 sources come out with 3; a matrix that is already narrow enough keeps
  // its width.
  auto* cut = new Matrix(padded);
  if (NoMemoryFor(cut, kSource)) return nullptr;
  if (cut->GetCols() > model->GetNumSrcs()) cut->LimitColumns(model->GetNumSrcs());
  return cut;
}

}  // namespace

MvModel* ALSAlg::CreateModel(MvName* name, ModelBase* stored) {
  // The type is tested before the static_cast below, which checks nothing itself. A null record is
  // accepted and gives a model without one, which Predict then turns down.
  if (stored && stored->GetType() != kTypeModelALS) return nullptr;
  return new ALSModel(name ? name->Text() : nullptr, static_cast<ModelALS*>(stored));
}

AlgResultID* ALSAlg::Predict(AlgContext* context) {
  auto* model = context ? dynamic_cast<ALSModel*>(context->model) : nullptr;
  if (!model || !model->GetRecord()) {
    declareText("There is no ALS model to predict with.");
    return nullptr;
  }
  ModelALS* stored = model->GetRecord();
  // The two callbacks give the server its input: the stored model's node through LoadModel and the
  // context's data node through PredictNode. If no server comes back, no result set has been made
  // yet and there is nothing to undo.
  auto* server = LoadPredictServer<IUALSPredict>(
      *this, stored, CLSID_ALSPredict, IID_IUALSPredict, "IUALSPredict", kSource,
      [](IUALSPredict* s, STOR_VANE_ID node) { return s->LoadModel(node); },
      [&](IUALSPredict* s) { return s->PredictNode(context->svNode); });
  if (!server) return nullptr;
  // The server is released after this call because PredictInto still fetches its matrices from it.
  AlgResultID* id = PredictInto(context, model, server);
  server->Release();
  // A prediction makes no model; one whose plots fail is taken back out of the workspace.
  return CommitPrediction(*this, id, id != nullptr);
}

// Makes the result record from the model's settings, creates the result set around it and fills in
// the items. Before the set exists a failure simply returns null; afterwards it has to go through
// DiscardResultSet.
AlgResultID* ALSAlg::PredictInto(AlgContext* context, ALSModel* model, IUALSPredict* server) {
  ModelALS* stored = model->GetRecord();
  const ULONG sources = model->GetNumSrcs();
  Counted<ALSRes> result = Counted<ALSRes>::Hold(new ALSRes(true));
  if (NoMemoryFor(result.get(), kSource) || !result->GetAlgResTR()) return nullptr;
  ALSResTR* r = result->GetAlgResTR();
  // The model's constraint settings are reduced to 1 or 0 for the record.
  r->SetNonNegativityOfAmounts(model->GetNonnegAmtConstraint() ? 1 : 0);
  r->SetNonNegativityOfProfiles(model->GetNonnegProfilesConstraint() ? 1 : 0);
  r->SetUnimodalityOfAmounts(model->GetUnimodAmtConstraint() ? 1 : 0);
  r->SetUnimodalityOfProfiles(model->GetUnimodProfilesConstraint() ? 1 : 0);
  r->SetClosureChoice(model->GetClosureChoice());
  r->SetThingySetting(BYTE(sources));
  r->SetScaling(static_cast<SCALING>(stored->GetScaling()));
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // The information text is stored empty at first and composed further down, once the items and
  // the chosen number are in place.
  bool ok = addItem(root, "INFO", new MvName);
  if (ok) AddModelItems(root, model);
  // The chain stops at the first item that cannot be stored, so the server is not asked for the
  // matrices after it.
  ok = ok && addItem(root, "ALSPdtProfiles", unpaddedProfiles(model)) &&
       addItem(root, "ALSPdtAmounts", pdtMatrix(server, ALS_PRED_AMOUNTS, sources)) &&
       addItem(root, "ALSPdtXResiduals", pdtMatrix(server, ALS_PRED_RESIDUALS, sources)) &&
       addItem(root, "ALSPdtXReconstructed", pdtMatrix(server, ALS_PRED_RECONSTRUCTED, sources));
  if (!ok) return DiscardResultSet(id);
  // A prediction has one possible number of sources, the model's, so it is set as the chosen one;
  // AddPdtSourcePlot asks for that number when it names its columns.
  SetBestI(id, sources, nullptr);
  // A separate context describes the new set for the information text, so the caller's context is
  // not changed by composing it.
  AlgContext info;
  info.hResult = root;
  info.hXcl = context->hXcl;
  if (auto* xf = static_cast<TransformOptionsTR*>(stored->m_pXFOptions))
    if (xf->GetType() == kTypeTransformOptionsTR) info.TrnOpts_Share(xf);
  ContextFromModel(&info, model);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  // The caller's context gets the new handle only on success; after a failure it still has its
  // former value.
  context->hResult = root;
  return id;
}

// Unlike the plots of a run, this entry points at a stored item instead of a verb. Amounts are
// shown as a data table, profiles as a line plot.
bool ALSAlg::AddPdtSourcePlot(AlgResultID* id, bool amounts) {
  const char* name = amounts ? "Source Amounts" : "Source Profiles";
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return false;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  // The columns follow the chosen number here, since the stored profiles were cut to the model's
  // sources.
  const ULONG chosen = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  Counted<MvNames> sources = Counted<MvNames>::Adopt(GenSourceNames(chosen));
  if (!sources) return false;
  view->AxisNamesXShareContents(sources.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisLabelXOther_Set("Source");
  Counted<MvNames> rows;
  if (amounts) {
    rows = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
    view->NamesTypeYSet(LNT_Samples);
  } else if (auto* bitmap = dynamic_cast<DataBitmap*>(qemGetAlgResult(id, "ModelColBitmap", nullptr))) {
    view->ExclusionsModelXVarShareContents(bitmap);
    rows = Counted<MvNames>::Hold(qemGenInclXVarNamesFromModelBM(bitmap));
    view->NamesTypeYSet(LNT_Variables);
  }
  if (rows) view->AxisNamesYShareContents(rows.get());
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(
      new PlotInfo(amounts ? VID_DataTable : VID_LinePlot, VCL_Matrix, view.get(), id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(name, "OM_MATRIX");
  if (!qemPDStackAdd(plot.get())) return false;
  Datum* root = id->GetAlgResRootDatum();
  bool ok = qemPDStackSetDataDatum(root, amounts ? "ALSPdtAmounts" : "ALSPdtProfiles", nullptr) &&
            qemPDStackSetNameParts(name, nullptr, nullptr) && qemPDStackSetSelectionID(amounts ? "Sample" : "Variable", 0);
  if (ok && amounts) {
    ok = SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
    // The key text is an array owned by this function and is deleted once the name has been built.
    // Without a key there is no box, and the entry counts as failed.
    char* key = ComposeBestIKey(id->GetAlgResRootHDtm(), nullptr);
    Counted<MvName> box = Counted<MvName>::Hold(key ? new MvName(key, 0) : nullptr);
    delete[] key;
    ok = ok && box && qemPDStackSetInfoBoxID(box.get());
  }
  // The commit also runs after a failed step, because the descriptor added above must not stay on
  // the stack for the next plot.
  Datum* filed = qemPDStackCommit(root);
  return ok && filed;
}

// Relies on the items that PredictInto stored. Only a null result or a failed matrix plot gives
// false.
bool ALSAlg::BuildPdtItems(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  // The source plots are a view of the items; the prediction stands without them.
  AddPdtSourcePlot(id, false);
  AddPdtSourcePlot(id, true);
  const char* const matrices[2][2] = {{"GetALSPdtXResid", "X Residuals"}, {"GetALSPdtXRecon", "X Reconstructed"}};
  for (const auto& m : matrices) {
    ClearPlotSpec();
    PlotSpec().invalidateOnClassVar = 1;
    // A prediction's matrices are restricted to the model's columns, while the plots of a run
    // leave this flag at 0.
    PlotSpec().modelColumnsOnly = 1;
    PlotSpec().invalidateKeyCount = 1;
    PlotSpec().itemName = m[0];
    PlotSpec().title = m[1];
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
