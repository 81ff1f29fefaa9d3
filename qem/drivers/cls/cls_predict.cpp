// The CLS driver's predictions: the optional model adjustment with transfer samples, the model
// into the data store, the prediction server loaded with it and run on the context's data, the
// result set with the model's limits and the data's matching Ys, the information text and the
// plots (Y predictions, error analysis, X residuals, per Y its fit and outlier diagnostics). A
// failure at any step leaves no result set behind.
#include <string>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/cls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_plots_parts.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/library/library_functions.h"
#include "qem/models/cls_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/handles.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using namespace cls_plot_parts;

namespace {

constexpr char kPredictSource[] = "CLSAlg :: DoPredictions";
constexpr ULONG kClassValidation = 3;

void declareText(const char* text) { err_Declare(kPredictSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item) {
  // The holder lets go on return, so callers can pass a newly made object straight in. A null item
  // counts as success, and only a refused add gives false.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, true);
}

// Gives the result set a matrix of its own instead of sharing the model's. Null passes through,
// and addItem then adds nothing.
Matrix* copyOf(Matrix* m) {
  if (!m) return nullptr;
  auto* copy = new Matrix(m);
  return NoMemoryFor(copy, kPredictSource) ? nullptr : copy;
}

// The array handed back by the server belongs to this function and is destroyed after the
// conversion, even when the call reported failure. Null is returned on failure, which addItem
// treats as an item to leave out.
DataType* predictMatrix(IUCLSPredict* server, BYTE which) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = server->GetResult(which, 0, 0, &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

Scalar* scalar(float value) { return new Scalar(value); }

// An entry of 0 means the model Y has no usable counterpart in the data. A null vector counts as
// no match.
bool anyMatched(Vector* match) {
  for (ULONG k = 1; match && k <= match->Size(); ++k)
    if (match->Get(k) != 0.0f) return true;
  return false;
}

}  // namespace

MvModel* CLSAlg::CreateModel(MvName* name, ModelBase* stored) {
  // The type has to be checked first, because the static_cast below does no checking of its own. A
  // null stored model is accepted and passed on.
  if (stored && stored->GetType() != kTypeModelCLS) return nullptr;
  return new ClsModel(name ? name->Text() : nullptr, static_cast<ModelCLS*>(stored));
}

// Runs in a fixed order: prepare the adjustment data, create the result set and its descriptive
// items, load and run the server, add the server's and the model's items, then let PredictInto
// finish and commit. Before the result set exists a failure only frees the arrays; after that it
// also goes through DiscardResultSet.
AlgResultID* CLSAlg::Predict(AlgContext* context) {
  CLSOptions* o = Current();
  auto* model = context ? dynamic_cast<ClsModel*>(context->model) : nullptr;
  if (!o || !model || !model->GetRecord()) {
    declareText("There is no CLS model to predict with.");
    return nullptr;
  }
  const float tolerance = GetPdtRegressionPInvTolerance();
  SAFEARRAY* xRows = nullptr;
  SAFEARRAY* yColumns = nullptr;
  ULONG masked = 0;
  // Without an adjustment both arrays stay null and the count stays 0. With one, a count of 0
  // means the preparation failed or found nothing to use, and the prediction ends here.
  if (o->GetAdjustType() != 0) {
    masked = PrepareForTOCRegress(context, model, &xRows, &yColumns);
    if (masked == 0) return nullptr;
  }
  // Resets the pointers after freeing, so it can be called again on any path without destroying an
  // array twice.
  auto destroyMasked = [&] {
    if (xRows) SafeArrayDestroy(xRows);
    if (yColumns) SafeArrayDestroy(yColumns);
    xRows = yColumns = nullptr;
  };
  Counted<CLSSETRes> result = Counted<CLSSETRes>::Hold(new CLSSETRes(true));
  if (NoMemoryFor(result.get(), kPredictSource) || !result->GetResTR()) return destroyMasked(), nullptr;
  CLSResTR* r = result->GetResTR();
  // The probability limit comes from the current options, but the component count, validation and
  // leave-out number come from the model, since they describe the calibration that produced it.
  r->SetProbThreshold(o->GetPredProbLimit());
  r->SetComponents(model->GetDpVarTotal());
  r->SetValidation(static_cast<VALIDATING>(model->GetValidationMethod()));
  r->SetLeaveOut(model->GetLeaveOutNumber());
  AlgResultID* id = CreateAlgResultID(result.get(), model->GetRecord()->GetModelName(), context->hXcl);
  if (!id) return destroyMasked(), nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Added empty to begin with; PredictInto fills in the text once the other items are in place.
  bool ok = addItem(root, "INFO", new MvName);
  if (ok) AddModelItems(root, model);
  ok = ok && addItem(root, "AdjustType", new Ulong(ULONG(o->GetAdjustType()))) &&
       addItem(root, "AdjustNumberPerClass", new Ulong(masked)) &&
       addItem(root, "AdjustPiecewiseWindowPts", new Ulong(ULONG(o->GetAdjustWindow()))) &&
       addItem(root, "Model Version UINT", new Ulong(model->GetModelVersion())) &&
       addItem(root, "PredProbLimit", scalar(o->GetPredProbLimit()));
  // The class variable's name is stored only for a model validated by class. A missing name is
  // stored as an empty text.
  if (ok && model->GetValidationMethod() == kClassValidation) {
    const char* name = model->GetClassVarName();
    ok = addItem(root, "ValClassVarName", new MvName(name ? name : "", 0));
  }
  if (!ok) return destroyMasked(), DiscardResultSet(id);
  // Per model Y its position among the data's included Ys whose column holds no missing value.
  Counted<MvNames> modelYs = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  for (ULONG i = 1; modelYs && i <= model->GetDpVarTotal(); ++i) {
    Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
    // A Y without a name still takes a place, so entry i of the match vector keeps referring to
    // model Y i.
    modelYs->Add(name && name->Text() ? name->Text() : "");
  }
  Counted<MvNames> dataYs = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  Counted<Matrix> yBlock = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  Counted<Vector> match = Counted<Vector>::Hold(GenNameMatchVector(modelYs.get(), dataYs.get(), yBlock.get()));
  // The first callback loads the model and the second predicts. The masked arrays are needed only
  // by LoadModel, so they are freed as soon as it returns, whatever its outcome. A null server
  // means that one of the steps failed.
  auto* server = LoadPredictServer<IUCLSPredict>(
      *this, model->GetRecord(), CLSID_CLSPredict, IID_IUCLSPredict, "IUCLSPredict", kPredictSource,
      [&](IUCLSPredict* s, STOR_VANE_ID node) {
        const HRESULT hr = s->LoadModel(node, ULONG(o->GetAdjustType()), ULONG(o->GetAdjustWindow()), tolerance,
                                        masked, &xRows, &yColumns);
        destroyMasked();
        return hr;
      },
      [&](IUCLSPredict* s) {
        // Matches are sent only when at least one Y has a usable column; otherwise the server gets
        // null. With matches of 2, 0, 1 the array is sent whole, zero included, so that positions
        // still follow the model's Ys.
        SAFEARRAY* matchArray = anyMatched(match.get()) ? GenSAFromDatatype(match.get(), DT_Vector) : nullptr;
        const HRESULT hr = s->PredictNode(context->svNode, o->GetPredProbLimit(), matchArray ? &matchArray : nullptr);
        if (matchArray) SafeArrayDestroy(matchArray);
        // A match vector that could not be made is reported as a memory failure here, which turns
        // the whole prediction into a failure.
        return match ? hr : E_OUTOFMEMORY;
      });
  destroyMasked();  // when the model never reached the server
  if (!server) return DiscardResultSet(id);
  if (o->GetAdjustType() != 0) ok = addItem(root, "AdjustedTransformedXBlock", predictMatrix(server, CLS_PDT_ADJUSTED_X));
  // Models up to kLastVersionWithoutBaselines have no baseline selection, so the item is left out
  // for them. BuildPdtItems tests the version in the same way before it plots the selection.
  if (ok && model->GetModelVersion() > kLastVersionWithoutBaselines)
    ok = addItem(root, "CLSPredBaselineSelect", copyOf(model->GetModResVecAndStdErr()));
  ok = ok && addItem(root, "CLSModConcLims", copyOf(model->GetConcLims())) &&
       qemAddDatum(root, "YVar Name Match", match.get(), nullptr, true);
  // Adds one sub-result per model Y under its number as text: three Ys give "1", "2" and "3". The
  // plot builders look up Y names by these same texts.
  for (ULONG i = 1; ok && i <= model->GetDpVarTotal(); ++i) {
    Counted<CLSRes> y = Counted<CLSRes>::Hold(new CLSRes(true));
    ok = !NoMemoryFor(y.get(), kPredictSource) && y->GetResTR();
    if (!ok) break;
    y->GetResTR()->SetIndex(i);
    Counted<MvName> name = Counted<MvName>::Hold(model->GenYVarName(i));
    y->SetYVarName(name.get());
    y->SetXclHandle(context->hXcl);
    y->Validate();
    ok = qemAddDatum(root, std::to_string(i).c_str(), y.get(), nullptr, true);
  }
  AlgResultID* done = ok ? PredictInto(id, context, model, server, masked) : nullptr;
  // Drops this function's own reference on success and failure alike. It comes after PredictInto,
  // which still uses the server and stores it in the result set.
  server->Release();
  return done ? done : DiscardResultSet(id);
}

// Completes a result set whose items are already in place: best baseline, information text,
// server, commit and plots. It returns null on failure and leaves the discarding to Predict.
AlgResultID* CLSAlg::PredictInto(AlgResultID* id, AlgContext* context, ClsModel* model, IUCLSPredict* server,
                                 ULONG masked) {
  CLSOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  // The model counts baselines from 0 and the selection from 1, so a best baseline of 2 selects 3.
  // An older model, or a value outside kBaselines, falls back to 0 and selects 1.
  const ULONG best = model->GetModelVersion() > kLastVersionWithoutBaselines && model->GetBestBaseline() < kBaselines
                         ? model->GetBestBaseline()
                         : 0;
  SetBestI(id, best + 1, nullptr);
  {
    // A temporary context that serves only to compose the text. It gathers this prediction's
    // settings and then the model's, and its scope ends before the results are committed.
    AlgContext info;
    info.hResult = root;
    info.hXcl = context->hXcl;
    info.predProbLimit = o->GetPredProbLimit();
    info.adjustType = ULONG(o->GetAdjustType());
    info.adjustNumberPerClass = masked;
    info.adjustPiecewiseWindowPts = ULONG(o->GetAdjustWindow());
    if (const char* name = model->GetClassVarName()) {
      info.valClassVarName = new MvName(name, 0);
      if (info.valClassVarName) info.valClassVarName->AddRef();
    }
    if (TransformOptionsTR* xf = model->GetXFOptions())
      if (xf->GetType() == kTypeTransformOptionsTR) info.TrnOpts_Share(xf);
    ContextFromModel(&info, model);
    // The text is written into the "INFO" item already in the result set, so nothing has to be
    // added again.
    if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  }
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (NoMemoryFor(kept.get(), kPredictSource) || !qemAddDatum(root, "IDoAlgPredict", kept.get(), nullptr, false))
    return nullptr;
  // The commit comes before the plots, and the caller's context gets the result handle only once
  // it has succeeded.
  if (!qemCommitAlgResults(id, true)) return nullptr;
  context->hResult = root;
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  return BuildPdtItems(id) ? id : nullptr;
}

// --- plots ---

bool CLSAlg::BuildPdtItems(AlgResultID* id) {
  // Follows the order of the calibration plots: whole-result plots first, then a folder per Y. It
  // reads everything from the result set's items, so those must have been added beforehand.
  if (!id) return false;
  title_.clear();
  yColumns_.clear();
  AddResultPlotEntry(id);
  const ULONG n = GetMaxComponents(id->GetBaseRes());
  auto* version = itemOf<Ulong>(id, "Model Version UINT");
  if (version && version->Get() > kLastVersionWithoutBaselines) {
    const ULONG kind = GetValidation(id->GetBaseRes()) != VALIDATING_NONE ? 4 : 3;
    if (!GenCompSelViewInfo(id, "BuildPdtBaselineSel", "Baseline Select", nullptr, 0, kind, 1, "Baseline Settings"))
      return false;
  }
  if (!AddPdtYPredictionsPlot(id, n)) return false;
  // A missing match vector skips both the error table and the per-Y folders. A vector of zeros
  // skips only the error table, as there is nothing measured to compare with.
  auto* match = itemOf<Vector>(id, "YVar Name Match");
  if (anyMatched(match) && !AddPdtErrorPlot(id, match)) return false;
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = 1;
  PlotSpec().itemName = "BuildPdtXRes";
  PlotSpec().title = "X Residuals";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  if (AlgResAvailable(id, "AdjustedTransformedXBlock", nullptr) && !AddAdjustedXBlockItem(id)) return false;
  for (ULONG i = 1; match && i <= match->Size(); ++i) {
    // The folder title is the bare Y name here, without the column prefix used for calibration.
    // The plots below read title_, so it is set first.
    title_ = yName(id, i);
    const ULONG folder = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), i);
    if (folder == kNoHandle) return false;
    AddArrayPlotEntry(id->GetHXcl(), folder, title_.c_str(), nullptr);
    // A positive match means that measured values exist for this Y, which selects the wider column
    // layout of the fit plot.
    const bool ok = AddPdtYFitPlot(id, i, match->Get(i) > 0) && AddOutlierPlot(id, i, true);
    if (!commit(id, ok)) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool CLSAlg::AddPdtYPredictionsPlot(AlgResultID* id, ULONG ys) {
  const char* name = "Y Predictions";
  Counted<MvNames> columns = listNames({});
  for (ULONG i = 1; columns && i <= ys; ++i) columns->Add(yName(id, i).c_str());
  Counted<ViewInfo> view = newView();
  if (!columns || !view || !dataAxis(view.get(), id, true)) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  if (!push(VID_DataTable, view.get(), id, name, "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtYPredAll", name, 0) && qemPDStackSetNameParts(name, nullptr, nullptr) &&
            qemPDStackSetSelectionID("Sample", 0) && SetInvalidationAndCompSelLabel(true, 1, id, 0, 1);
  // The first two rows of the limits give two lines each per Y: a horizontal one for Y i on the y
  // axis and a vertical one for Y i on the x axis. A limit of 10 thus crosses at y = 10 or x = 10.
  if (auto* limits = itemOf<Matrix>(id, "CLSModConcLims")) {
    auto* lines = new (std::nothrow) RefLineTable;
    for (ULONG i = 1; lines && i <= limits->GetCols(); ++i)
      for (ULONG row = 1; row <= 2 && row <= limits->GetRows(); ++row) {
        lines->add(0.0f, limits->Get(i, row), 0.0f, kAnyColumn, i);
        lines->add(limits->Get(i, row), 0.0f, 90.0f, i, i);
      }
    // The limit lines are an extra: if they cannot be made or set, the plot is still kept. The
    // table is deleted unless the descriptor took it.
    if (lines && !(ok && qemPDStackSetRefLines(lines))) delete lines;
  }
  return commit(id, ok);
}

bool CLSAlg::AddPdtErrorPlot(AlgResultID* id, Vector* match) {
  const char* name = "Error Analysis";
  Counted<MvNames> items = listNames({"RMSEP", "SEP", "Bias", "PRESS", "r", "Slope", "Intercept", "Baseline"});
  Counted<MvNames> columns = listNames({});
  // Only matched Ys get a column, in model order: matches of 2, 0, 1 give columns for the first
  // and third Y. The names must line up with the columns "BuildPdtError" delivers.
  for (ULONG i = 1; columns && i <= match->Size(); ++i)
    if (match->Get(i) > 0) columns->Add(yName(id, i).c_str());
  Counted<ViewInfo> view = newView();
  if (!items || !columns || !view) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  ownAxis(view.get(), items.get(), false, "Error Item");
  if (!push(VID_DataTable, view.get(), id, name, "OM_MATRIX")) return false;
  bool ok = expression(id, "BuildPdtError", name, 0) && qemPDStackSetNameParts(name, nullptr, nullptr) &&
            SetInvalidationAndCompSelLabel(false, 1, id, 0, 1);
  return commit(id, ok);
}

// The column numbers used by the lines depend on the layout. With measured values, 1 is measured,
// 2 predicted and 3 residual; without them, 1 is predicted and 2 the SPE.
bool CLSAlg::AddPdtYFitPlot(AlgResultID* id, ULONG y, bool measured) {
  Counted<MvNames> columns = measured ? listNames({"Y Measured", "Y Predicted", "Y Residual", "SPE"})
                                      : listNames({"Y Predicted", "SPE"});
  Counted<ViewInfo> view = newView();
  if (!columns || !view || !dataAxis(view.get(), id, true)) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  if (!push(VID_Scatter2D, view.get(), id, "Y Fit", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtYFit", "Y Fit", y) && qemPDStackSetNameParts("Y Fit", title_.c_str(), nullptr) &&
            qemPDStackSetSelectionID("Sample", 0) && SetInvalidationAndCompSelLabel(true, 1, id, 0, 1);
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kPredictSource)) return commit(id, false);
  // Measured against predicted gets the 45 degree line of perfect agreement, and the residual gets
  // zero lines in both directions.
  if (measured) {
    lines->add(0, 0, 45, 1, 1);
    lines->add(0, 0, 45, 2, 2);
    lines->add(0, 0, 45, 1, 2);
    lines->add(0, 0, 90, 3, kAnyColumn);
    lines->add(0, 0, 0, 3, 3);
  } else if (auto* limits = itemOf<Matrix>(id, "CLSModConcLims")) {
    // Without measured values the model's limits for this Y are drawn as vertical lines on the
    // predicted column. A Y beyond the limits' columns gets none, and the table is set empty.
    for (ULONG row = 1; y <= limits->GetCols() && row <= 2 && row <= limits->GetRows(); ++row)
      lines->add(limits->Get(y, row), 0, 90, 1, kAnyColumn);
  }
  ok = ok && qemPDStackSetRefLines(lines);
  // Ownership passes only with a successful set, so every other outcome deletes the table here
  // before the descriptor is committed.
  if (!ok) delete lines;
  return commit(id, ok);
}
