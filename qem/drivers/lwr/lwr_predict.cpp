// The LWR driver's predictions: only the model's Y left measured in the target's data node, the
// model into the data store, the LWR prediction server loaded with it and run on the target,
// the result set of its items, and the prediction plots; a failure leaves no result set behind.
#include <cstring>
#include <initializer_list>
#include <string>
#include <new>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/lwr.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/lwr/lwr_alg.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/lwr_model.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_lwr.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSource[] = "LWRAlg :: DoPredictions";
constexpr ULONG kYBlock = 3;
constexpr float kMissing = 1e37f;

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// An item whose request failed is left out without a word; flag is the datum flag.
bool addItem(ULONG root, const char* name, DataType* item, bool flag) {
  // The holder keeps the item alive for the whole call. A null item counts as success, which lets
  // GetPdtItem report a failed request by returning null without ending the prediction.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, flag);
}

// Whether Y variable y of the subset's Y block has a value for every included sample.
bool completeColumn(SubsetTR* subset, ULONG y) {
  NVectorFloat* block = subset->GetDataRef(kYBlock);
  if (!block || block->NumDimensions() != 2 || y >= block->DimensionSize(0)) return false;
  // Dimension 0 of the block runs over the Y variables and dimension 1 over the samples. A nonzero
  // mark excludes a sample; with no marks, or past their end, a sample counts as included.
  NMark* samples = subset->GetDimRef(0);
  const ULONG n = block->DimensionSize(1);
  for (ULONG j = 0; j < n; ++j) {
    if (samples && j < samples->DimensionSize(0) && samples->Get(j) != 0) continue;
    const float v = block->Get(y, j);
    // Written as a negated range test so that NaN, for which both comparisons are false, counts as
    // missing along with values at or beyond 1e37 in size.
    if (!(v < kMissing && v > -kMissing)) return false;
  }
  return true;
}

std::string text(MvName* name) { return name && name->Text() ? name->Text() : ""; }

}  // namespace

MvModel* LWRAlg::CreateModel(MvName* name, ModelBase* stored) {
  // The type is checked before the static_cast below, which would accept another kind of record
  // unnoticed. A null record passes and goes on to the LWRModel constructor.
  if (stored && stored->GetType() != kTypeModelLWR) return nullptr;
  return new LWRModel(name ? name->Text() : nullptr, static_cast<ModelLWR*>(stored));
}

// Edits the Y marks of the target's subset in place, where 0 is included and 1 excluded. With Ys
// A, B, C, marks 0 0 1 and a model for B, A is marked out, B stays if complete and C is skipped,
// giving 1 0 1 and true. If B has a gap it is marked out too and the result is false. The early
// returns leave the marks untouched.
bool LWRAlg::MarkMeasuredY(AlgContext* context, const char* modelYName) {
  Exclude* set = context ? qemXSMGet(context->hXcl) : nullptr;
  if (!set || qemGetNumDepVarsIncluded(set) == 0) return false;
  SubsetTR* subset = GetSubsetTR(context->svNode);
  NMark* marks = subset ? subset->GetDimRef(kYBlock) : nullptr;
  if (!marks) return false;
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenMainDependentNames());
  bool kept = false;
  const ULONG ys = marks->DimensionSize(0);
  for (ULONG i = 0; i < ys; ++i) {
    if (marks->Get(i) != 0) continue;
    // The list may not start at index 0, so the position is shifted by its base; a Y beyond the
    // end of the names has none and cannot match.
    const char* name = names && i < names->Size() ? names->Ref(names->GetBaseIndex() + i) : nullptr;
    // The matched Y's own column decides, not the first included one.
    if (!kept && name && modelYName && std::strcmp(name, modelYName) == 0 && completeColumn(subset, i)) {
      kept = true;
      continue;
    }
    marks->Set(1, i);
  }
  return kept;
}

DataType* LWRAlg::GetPdtItem(IULWRPredict* engine, ULONG item) {
  if (!engine) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetItem(item, 0, &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  // The array is destroyed after the conversion has read it, and also when the call failed but
  // still handed one over.
  if (values) SafeArrayDestroy(values);
  return made;
}

// Runs in a fixed order: mark the measured Y, load the server with the model and predict, create
// the result, copy the items out of the server, then commit. From the moment the engine exists,
// each way out has to release it.
AlgResultID* LWRAlg::Predict(AlgContext* context) {
  auto* model = context ? dynamic_cast<LWRModel*>(context->model) : nullptr;
  LWROptions* o = Current();
  if (!model || !model->GetRecord() || !o) {
    declareText("There is no LWR model to predict with.");
    return nullptr;
  }
  const float probability = o->GetPredProbLimit();
  ModelLWR* stored = model->GetRecord();
  Counted<MvName> yName = Counted<MvName>::Hold(model->GenYVarName(1));
  // This has to come before the server is loaded, because PredictNode reads the same data node
  // whose marks are changed here. The answer also decides later whether error statistics are
  // stored.
  const bool measured = MarkMeasuredY(context, yName ? yName->Text() : nullptr);
  auto* engine = LoadPredictServer<IULWRPredict>(
      *this, stored, CLSID_LWRPredict, IID_IULWRPredict, "IULWRPredict", kSource,
      [](IULWRPredict* s, STOR_VANE_ID node) { return s->LoadModel(node); },
      [&](IULWRPredict* s) { return s->PredictNode(context->svNode, probability); });
  if (!engine) return nullptr;
  Counted<LWRRes> result = Counted<LWRRes>::Hold(new LWRRes(true));
  LWRResTR* r = result ? result->GetResTR() : nullptr;
  if (NoMemoryFor(result.get(), kSource) || !r) return engine->Release(), nullptr;
  // The record takes its factors, neighbours, algorithm and scaling from the model, not from the
  // current options, which may have changed since the model was built. Only the probability limit
  // comes from the options.
  r->SetBestNumFactors(static_cast<BYTE>(model->GetBestNumFactors()));
  r->SetNeighbors(model->GetBestNumNeighbors());
  r->SetAlgoID(model->GetRegressionAlgoID());
  r->SetScaling(static_cast<SCALING>(stored->m_uScaling));
  result->SetYVarName(yName.get());
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  if (!id) return engine->Release(), nullptr;
  const bool made = PredictInto(id, context, model, engine, measured, probability);
  // The engine can go only now, since PredictInto fetches each item from it.
  engine->Release();
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  return CommitPrediction(*this, id, made);
}

// Puts the engine's items, the probability limit and the model's own items under the result's
// root, then writes the information text. False means an add failed, and the caller passes that on
// to CommitPrediction.
bool LWRAlg::PredictInto(AlgResultID* id, AlgContext* context, LWRModel* model, IULWRPredict* engine, bool measured,
                         float probability) {
  const ULONG root = id->GetAlgResRootHDtm();
  // Added while still empty; ComposeAlgInfo fills this same object at the end, when the other
  // items are in place.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (NoMemoryFor(info.get(), kSource) || !qemAddDatum(root, "INFO", info.get(), nullptr, false)) return false;
  const struct {
    const char* name;
    ULONG item;
    bool flag;
  } items[] = {{"LWR_PdtY", LWR_ITEM_PREDICTED, false},        {"LWR_PdtXResid", LWR_ITEM_X_RESIDUALS, false},
               {"LWR_PdtXRecon", LWR_ITEM_X_RECONSTRUCTED, true}, {"LWR_PdtOutlierDiag", LWR_ITEM_OUTLIERS, true},
               {"LWR_PdtOutlierDiagCutoffs", LWR_ITEM_CUTOFFS, true}, {"LWR_PdtYFit", LWR_ITEM_Y_FIT, true}};
  for (const auto& item : items)
    if (!addItem(root, item.name, GetPdtItem(engine, item.item), item.flag)) return false;
  // Error statistics compare predictions with measured values, so they are requested only when
  // MarkMeasuredY kept a column.
  if (measured && !addItem(root, "LWR_PdtErrorAnalysis", GetPdtItem(engine, LWR_ITEM_ERRORS), true)) return false;
  if (!addItem(root, "PredProbLimit", new Scalar(probability), false)) return false;
  AddModelItems(root, model);
  // A separate context describes the new result for the information text, so the caller's context
  // is not altered while the text is composed.
  AlgContext described;
  described.hResult = root;
  described.hXcl = context->hXcl;
  described.predProbLimit = probability;
  // The type is checked before the options are shared, so a record of another kind is left out of
  // the description.
  if (TransformOptionsTR* xf = model->GetXFOptions())
    if (xf->GetType() == kTypeTransformOptionsTR) described.TrnOpts_Share(xf);
  ContextFromModel(&described, model);
  ComposeAlgInfo(&described, info.get());
  // Set only at the end, so a failed prediction leaves the caller's handle as it was.
  context->hResult = root;
  return true;
}

// --- prediction plots ---

namespace {

// Returns an empty holder when memory is short, as namesOf does; the plot methods test for this
// before they push anything.
Counted<ViewInfo> newView() {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  return view;
}

// The order of the texts is the order of the matrix columns or rows they label, so it must follow
// the layout of the item being shown.
Counted<MvNames> namesOf(std::initializer_list<const char*> texts) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), kSource)) return names;
  for (const char* t : texts) names->Add(t);
  return names;
}

void ownColumns(ViewInfo* view, MvNames* names) {
  view->AxisNamesXShareContents(names);
  view->NamesTypeXSet(LNT_Own);
}

// Rows are named from the included samples of the result's exclusion set. Without those names the
// plot is given up.
bool sampleRows(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!samples) return false;
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  return true;
}

// Puts a new descriptor on the stack, and the bind, selection and line calls that follow act on
// it. Before a successful push a plot method may simply return false; after it, each path has to
// end in commit or the descriptor would stay on the stack.
bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, "OM_MATRIX");
  return qemPDStackAdd(plot.get());
}

// The descriptor's data is the result item itself.
bool bind(AlgResultID* id, const char* item, const char* title) {
  return qemPDStackSetDataDatum(id->GetAlgResRootDatum(), item, nullptr) &&
         qemPDStackSetNameParts(title, nullptr, nullptr);
}

// The descriptor is committed in every case so that the stack is left empty.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

// Takes over the table: the descriptor has it when the call succeeds, and it is deleted here
// otherwise, including when an earlier step had already failed. The caller must not touch it
// afterwards.
bool setLines(RefLineTable* lines, bool ok) {
  if (!lines) return false;
  if (ok && qemPDStackSetRefLines(lines)) return true;
  delete lines;
  return false;
}

}  // namespace

bool LWRAlg::BuildPdtYPredictionsPlot(AlgResultID* id) {
  if (!id) return false;
  auto* res = dynamic_cast<LWRRes*>(id->GetBaseRes());
  Counted<ViewInfo> view = newView();
  Counted<MvNames> columns = namesOf({text(res ? res->GetYVarName() : nullptr).c_str()});
  if (!view || !columns || !sampleRows(view.get(), id)) return false;
  ownColumns(view.get(), columns.get());
  if (!push(VID_DataTable, view.get(), id, "Y Predictions")) return false;
  const bool ok = bind(id, "LWR_PdtY", "Y Predictions") && qemPDStackSetSelectionID("Sample", 0) &&
                  SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  return commit(id, ok);
}

bool LWRAlg::BuildPdtErrorAnalysisPlot(AlgResultID* id) {
  if (!id) return false;
  auto* res = dynamic_cast<LWRRes*>(id->GetBaseRes());
  Counted<ViewInfo> view = newView();
  Counted<MvNames> columns = namesOf({text(res ? res->GetYVarName() : nullptr).c_str()});
  // These eight labels name the rows of the error item in order. They are statistics and not
  // samples, so this plot uses its own row names and sets no sample selection.
  Counted<MvNames> rows = namesOf({"RMSEP", "SEP", "Bias", "PRESS", "r", "Factors", "Slope", "Intercept"});
  if (!view || !columns || !rows) return false;
  ownColumns(view.get(), columns.get());
  view->AxisNamesYShareContents(rows.get());
  view->NamesTypeYSet(LNT_Own);
  if (!push(VID_DataTable, view.get(), id, "Error Analysis")) return false;
  return commit(id, bind(id, "LWR_PdtErrorAnalysis", "Error Analysis"));
}

bool LWRAlg::BuildPdtOutlierPlot(AlgResultID* id) {
  if (!id) return false;
  Counted<ViewInfo> view = newView();
  Counted<MvNames> columns = namesOf({"Mahalanobis Distance", "F Ratio", "Probability", "Leverage"});
  if (!view || !columns || !sampleRows(view.get(), id)) return false;
  ownColumns(view.get(), columns.get());
  // Column numbers start at 1: the scatter plot opens with Leverage (4) across and F Ratio (2)
  // upwards, and the spinner adds Probability (3) as its third axis.
  view->IdxAxisXScat_Set(4), view->IdxAxisYScat_Set(2);
  view->IdxAxisXSpnr_Set(4), view->IdxAxisYSpnr_Set(2), view->IdxAxisZSpnr_Set(3);
  if (!push(VID_Scatter2D, view.get(), id, "Outlier Diagnostics")) return false;
  bool ok = bind(id, "LWR_PdtOutlierDiag", "Outlier Diagnostics") && qemPDStackSetSelectionID("Sample", 0) &&
            SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  // The cutoffs may be absent, since addItem leaves out an item the server did not deliver; the
  // plot is then made without lines.
  auto* cutoffs = qemAlgResAvailable(id, "LWR_PdtOutlierDiagCutoffs", nullptr)
                      ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "LWR_PdtOutlierDiagCutoffs", nullptr))
                      : nullptr;
  if (ok && cutoffs) {
    // A vertical line at each cutoff where its column is on the horizontal axis.
    auto* lines = new (std::nothrow) RefLineTable;
    // The descriptor is already on the stack here, so even this failure goes through commit.
    if (NoMemoryFor(lines, kSource)) return commit(id, false);
    for (ULONG c = 1; c <= cutoffs->GetCols(); ++c) lines->add(cutoffs->Get(c, 1), 0, 90, LONG(c), kAnyColumn);
    ok = setLines(lines, ok);
  }
  return commit(id, ok);
}

bool LWRAlg::BuildPdtYFitPlot(AlgResultID* id) {
  if (!id) return false;
  auto* fit = dynamic_cast<Matrix*>(qemGetAlgResult(id, "LWR_PdtYFit", nullptr));
  // The column count tells the two layouts apart. Five columns include the measured and residual Y
  // and open as a scatter plot; otherwise three labels are used and the view is a line plot.
  const bool measured = fit && fit->GetCols() == 5;
  Counted<ViewInfo> view = newView();
  Counted<MvNames> columns = measured ? namesOf({"Measured Y", "Predicted Y", "Residual Y", "Upper Limit", "Lower Limit"})
                                      : namesOf({"Predicted Y", "Upper Limit", "Lower Limit"});
  if (!view || !columns || !sampleRows(view.get(), id)) return false;
  ownColumns(view.get(), columns.get());
  if (!push(measured ? VID_Scatter2D : VID_LinePlot, view.get(), id, "Y Fit")) return false;
  bool ok = bind(id, "LWR_PdtYFit", "Y Fit") && qemPDStackSetSelectionID("Sample", 0) &&
            SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  if (ok && measured) {
    auto* lines = new (std::nothrow) RefLineTable;
    if (NoMemoryFor(lines, kSource)) return commit(id, false);
    // Lines at 45 degrees through the origin mark where both axes agree. With measured Y across
    // and predicted Y upwards, a sample measured at 10 and predicted at 12 lies 2 above the line.
    lines->add(0, 0, 45, 1, 1);
    lines->add(0, 0, 45, 2, 2);
    lines->add(0, 0, 45, 1, 2);
    // With the residual on the horizontal axis, this vertical line at 0 separates positive from
    // negative residuals, whichever column is on the other axis.
    lines->add(0, 0, 90, 3, kAnyColumn);
    lines->add(0, 0, 0, 3, 3);
    ok = setLines(lines, ok);
  }
  return commit(id, ok);
}

// Builds the plots in display order and stops at the first failure. Error analysis and Y fit are
// skipped when their items are absent, whereas the predictions and outlier plots are always
// attempted.
bool LWRAlg::BuildPdtItems(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  if (!BuildPdtYPredictionsPlot(id)) return false;
  if (AlgResAvailable(id, "LWR_PdtErrorAnalysis", nullptr) && !BuildPdtErrorAnalysisPlot(id)) return false;
  if (!BuildPdtOutlierPlot(id)) return false;
  if (AlgResAvailable(id, "LWR_PdtYFit", nullptr) && !BuildPdtYFitPlot(id)) return false;
  const struct {
    const char* title;
    const char* builder;
  } matrices[] = {{"X Residuals", "BuildLWR_XRESID"}, {"X Reconstructed", "BuildLWR_XRECON"}};
  for (const auto& m : matrices) {
    // PlotSpec() is shared state, so it is cleared on each pass to keep the previous matrix's
    // settings out of the next. The builder names are those the constructor registers as verbs 2
    // and 1, which DoAlgVerb answers with copies of the matrices.
    ClearPlotSpec();
    PlotSpec().itemName = m.builder;
    PlotSpec().title = m.title;
    PlotSpec().invalidateOnClassVar = 1;
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
