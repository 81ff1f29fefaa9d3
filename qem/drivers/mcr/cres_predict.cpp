// The MCR driver's predictions: the model into the data store, the prediction server loaded with
// it and run on the context's data, the result set with the model's bounds and identity, the
// information text and the plots; a failure at any step leaves no result set behind.
#include <cstdio>

#include "interfaces/algservers/mcr.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/cres_model.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_smcr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSource[] = "CResAlg :: DoPredictions";

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item) {
  // The holder takes over the caller's reference, so this function's hold on the item ends on
  // return whether or not the datum is added.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, true);
}

// A copy of the model's bounds, so the result does not share the model's working object.
DataType* boundsCopy(CResModel* model) {
  Matrix* bounds = model->GetScoreBounds();
  if (!bounds) return nullptr;
  auto* copy = new Matrix(bounds);
  return NoMemoryFor(copy, kSource) ? nullptr : copy;
}

}  // namespace

MvModel* CResAlg::CreateModel(MvName* name, ModelBase* stored) {
  // The type is checked before the static_cast below; a stored model of another type gives null,
  // while a null one is passed on as it is.
  if (stored && stored->GetType() != kTypeModelSMCR) return nullptr;
  return new CResModel(name ? name->Text() : nullptr, static_cast<ModelSMCR*>(stored));
}

// Fills a record from the model, makes the result set, loads and runs the server, then lets
// PredictInto finish and CommitPrediction settle the outcome. Once the set exists, a failure goes
// through DiscardResultSet or CommitPrediction.
AlgResultID* CResAlg::Predict(AlgContext* context) {
  auto* model = context ? dynamic_cast<CResModel*>(context->model) : nullptr;
  // A model without its record cannot be used, because the name of the set and the model loaded
  // into the server both come from that record.
  if (!model || !model->GetRecord()) {
    declareText("There is no MCR model to predict with.");
    return nullptr;
  }
  Counted<CRESRes> result = Counted<CRESRes>::Hold(new CRESRes(true));
  if (NoMemoryFor(result.get(), kSource) || !result->GetAlgResTR()) return nullptr;
  MCRResTR* r = result->GetAlgResTR();
  r->SetScaling(static_cast<SCALING>(model->GetScalingMethod()));
  r->SetComponents(model->GetComponentTotal());
  // The position is kept in one byte; PredictInto masks with 0xFF so that SetBestI gets the same
  // number, for example 11 in both.
  r->SetThingySetting(static_cast<BYTE>(model->GetBestSetting()));
  r->SetOptimalSolution(NumSolutionPositions);
  ModelSMCR* stored = model->GetRecord();
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // INFO goes in empty here and gets its text in PredictInto, once the server has run. A model
  // without bounds passes too, as addItem accepts null.
  if (!addItem(root, "INFO", new MvName) || !addItem(root, "CurveResModNScoreBound", boundsCopy(model)))
    return DiscardResultSet(id);
  AddModelItems(root, model);
  // The first lambda loads the model from its node, the second runs it on the node of the
  // context's data.
  auto* server = LoadPredictServer<IUSMCRPredict>(
      *this, stored, CLSID_MCRPredict, IID_IUSMCRPredict, "IUSMCRPredict", kSource,
      [](IUSMCRPredict* s, STOR_VANE_ID node) { return s->LoadModel(node); },
      [&](IUSMCRPredict* s) { return s->PredictNode(context->svNode); });
  if (!server) return DiscardResultSet(id);
  const bool made = PredictInto(id, context, model, server);
  // The reference from the load is given back here on success and failure alike, so PredictInto
  // may return early without releasing.
  server->Release();
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  return CommitPrediction(*this, id, made);
}

bool CResAlg::PredictInto(AlgResultID* id, AlgContext* context, CResModel* model, IUSMCRPredict* server) {
  const ULONG root = id->GetAlgResRootHDtm();
  SetBestI(id, model->GetBestSetting() & 0xFFu, nullptr);
  // The text must describe the model's settings, so a separate context is filled from the model;
  // the exclusion set comes from the caller's.
  AlgContext info;
  info.hResult = root;
  info.hXcl = context->hXcl;
  if (TransformOptionsTR* xf = model->GetXFOptions())
    if (xf->GetType() == kTypeTransformOptionsTR) info.TrnOpts_Share(xf);
  ContextFromModel(&info, model);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (NoMemoryFor(kept.get(), kSource) || !qemAddDatum(root, "IDoAlgPredict", kept.get(), nullptr, false)) return false;
  // Set last, so that the caller's context does not point to a result whose server could not be
  // filed.
  context->hResult = root;
  return true;
}

bool CResAlg::AddPdtSourceAmountsPlot(AlgResultID* id) {
  const char* name = "Source Amounts";
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return false;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  const ULONG n = GetMaxComponents(id->GetBaseRes());
  Counted<MvNames> sources = Counted<MvNames>::Hold(new MvNames(n, 1u));
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (NoMemoryFor(sources.get(), kSource) || !samples) return false;
  char text[32];
  for (ULONG i = 1; i <= n; ++i) {
    std::snprintf(text, sizeof text, "Source %d", int(i));
    sources->Set(i, text);
  }
  view->AxisNamesXShareContents(sources.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisLabelXOther_Set("Source");
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(name, "OM_MATRIX");
  if (!qemPDStackAdd(plot.get())) return false;
  // After the add there is no early return: even a failed Expression just turns ok false, so the
  // commit below is reached.
  Counted<Expression> e = Counted<Expression>::Hold(new Expression("BuildCResPdtAmount", id, 0, 0));
  bool ok = !NoMemoryFor(e.get(), kSource) &&
            qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr) &&
            qemPDStackSetNameParts(name, nullptr, nullptr) && qemPDStackSetSelectionID("Sample", 0) &&
            SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  // A failed step still takes the descriptor off the stack.
  Datum* filed = qemPDStackCommit(id->GetAlgResRootDatum());
  // A commit that files nothing counts as a failure, even when the steps before it went well.
  return ok && filed;
}

bool CResAlg::BuildPdtItems(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  auto* res = dynamic_cast<CRESRes*>(id->GetBaseRes());
  if (!res || !res->GetAlgResTR()) return false;
  // Predicted scores are drawn against the bounds Predict copied from the model; when that item is
  // missing or the source count is not two, the plot stands without marks.
  if (!AddFeasibleRegionPlot(id, "BuildCResPdtNScores", "CurveResModNScoreBound")) return false;
  if (!AddPdtSourceAmountsPlot(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  // This commit is for the entry AddResultPlotEntry opened; the two plots have committed theirs.
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
