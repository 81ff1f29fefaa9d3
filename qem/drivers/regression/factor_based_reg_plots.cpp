// The plots of a factor-regression calibration, Y by Y: factor selection, scores, loadings,
// outlier diagnostics and their thresholds, Y fit, regression vector, X residuals and
// reconstruction, correlation spectrum, OSC vectors, score contributions and the ranked transfer
// samples.
#include <cstdio>
#include <new>
#include <string>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_plots_parts.h"
#include "qem/algorithms/result_plot_data.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using namespace regression_plot_parts;

namespace {

// Each builder either fills the shared plot specification and passes it to a generator, or
// assembles a descriptor itself from a view, a push, its data and its name parts. The Spec methods
// clear the specification, so the folder and the model-column flag have to be set after them.
// Reference lines allocated by a Spec method are raw pointers that the descriptor may take over;
// the builder deletes whatever is left. In the builders that assemble their own descriptor, a path
// that got past the push ends in commit, which keeps the plot stack empty for the next plot.
constexpr ULONG kEigenvalueColumn = 2;
// These numbers choose what a Spec method fills in. Each method tests for its own kinds first and
// returns false for others before it clears the specification, so a refused kind leaves the
// earlier settings as they were.
constexpr ULONG kRegressionKind = 4, kCorrelationKind = 6;
constexpr ULONG kCalibOutlierKind = 2, kPdtOutlierKind = 21;
constexpr ULONG kCalibScoresKind = 10, kPdtScoresKind = 24, kNipalsScoresKind = 29;

// Per factor the mean (row 1) and standard deviation (row 2) of the scores, as the ovals take.
Matrix* scoreStats(Matrix* scores) {
  // Matrix takes the column before the row, in the constructor as in Set and Get, so this makes
  // one column per factor and two rows.
  const ULONG factors = scores->GetCols();
  auto* stats = new Matrix(factors, 2);
  if (NoMemoryFor(stats, kSource)) return nullptr;
  // The holder owns the matrix while the two vectors and the column statistics can still fail.
  // Release at the end hands it to the caller, who gets either complete statistics or null.
  Counted<Matrix> held = Counted<Matrix>::Hold(stats);
  Counted<Vector> means = Counted<Vector>::Hold(new Vector(factors, 0));
  Counted<Vector> sds = Counted<Vector>::Hold(new Vector(factors, 0));
  if (!means || !sds || !scores->ColMean(means.get()) || !scores->ColStdDev(sds.get())) return nullptr;
  for (ULONG f = 1; f <= factors; ++f) stats->Set(f, 1, means->Get(f)), stats->Set(f, 2, sds->Get(f));
  return held.Release();
}

}  // namespace

// --- the plot-entry settings of a builder kind ---

bool FactorBasedReg::SpecScoresPlot(AlgResultID* id, ULONG kind, ULONG y) {
  if (kind != kCalibScoresKind && kind != kPdtScoresKind && kind != kNipalsScoresKind) return false;
  ClearPlotSpec();
  PlotSpec().viewId = VID_Plot3D;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().subModelIndex = y;
  // A null id still gets its names and view settings: itemOf and numberOf find nothing without an
  // id, and so the ovals are simply left out.
  const ULONG factors = GetMaxComponents(id ? id->GetBaseRes() : nullptr);
  if (kind == kNipalsScoresKind) {
    PlotSpec().itemName = "GetNipalsScores";
    PlotSpec().title = "Nipals Scores";
    return true;
  }
  PlotSpec().title = "Scores";
  if (kind == kCalibScoresKind) {
    PlotSpec().itemName = "FetchXScores";
    // In a calibration the ovals come from the scores being plotted: their own mean and deviation
    // per factor, and their row count as the number of samples.
    if (auto* scores = itemOf<Matrix>(id, "Score", y)) {
      Counted<Matrix> stats = Counted<Matrix>::Hold(scoreStats(scores));
      if (stats)
        PlotSpec().factorRefLines =
            GenConfidenceOvals(stats.get(), scores->GetRows(), factors, GetProbThreshold(id->GetBaseRes()));
    }
    return true;
  }
  PlotSpec().itemName = "BuildPdtScores";
  // Models before version 204 kept no score statistics: their predictions show no ovals.
  double version = 0, samples = 0, limit = 0;
  auto* stats = itemOf<Matrix>(id, "ScoreStats", y);
  // The ovals of a prediction describe the model's samples, so the count is the stored
  // ModelNumSamps and not the number of samples predicted. PredictY files ScoreStats under the
  // same version rule; if one of the four items is missing the plot goes ahead without ovals.
  if (numberOf(id, "Model Version UINT", version) && version >= 204 && stats && numberOf(id, "ModelNumSamps", samples) &&
      numberOf(id, "PredProbLimit", limit))
    PlotSpec().factorRefLines = GenConfidenceOvals(stats, ULONG(samples), factors, float(limit));
  return true;
}

bool FactorBasedReg::SpecOutlierPlot(ULONG kind, ULONG y) {
  if (kind != kCalibOutlierKind && kind != kPdtOutlierKind) return false;
  ClearPlotSpec();
  PlotSpec().viewId = VID_Scatter2D;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().setScoreAxes = 1;
  PlotSpec().subModelIndex = y;
  PlotSpec().title = "Outlier Diagnostics";
  PlotSpec().itemName = kind == kPdtOutlierKind ? "BuildPdtOutD" : "BuildOutD";
  // Both names switch on the same kind, so that the data and the item named beside it come from
  // the same phase, calibration or prediction.
  PlotSpec().secondItemName = kind == kPdtOutlierKind ? "BuildPdtOutDPlotDesc" : "BuildOutDPlotDesc";
  return true;
}

bool FactorBasedReg::SpecVariableVectorPlot(ULONG kind, ULONG y) {
  if (kind != kRegressionKind && kind != kCorrelationKind) return false;
  // Neither kind chooses a view, so the one ClearPlotSpec leaves behind stands.
  ClearPlotSpec();
  PlotSpec().subModelIndex = y;
  if (kind == kRegressionKind) {
    PlotSpec().itemName = "BuildRegression";
    PlotSpec().title = "Regression Vector";
    PlotSpec().invalidateKeyCount = 1;
    return true;
  }
  PlotSpec().itemName = "BuildCorrelationSpectrum";
  PlotSpec().title = "Correlation Spectrum";
  // The levels +1 and -1 of a correlation.
  auto* lines = new (std::nothrow) RefLineTable;
  // Without memory the plot is still made, only without its two levels. The return value tells
  // whether the kind was known, not whether the lines exist.
  if (NoMemoryFor(lines, kSource)) return true;
  // A line is given by a point, an angle in degrees and the columns it applies to: through (1, 0)
  // at 90 degrees is the upright line at 1.
  lines->add(1.0f, 0.0f, 90.0f, 1, 0);
  lines->add(-1.0f, 0.0f, 90.0f, 1, 0);
  PlotSpec().vectorRefLines = lines;
  return true;
}

// --- calibration plots ---

bool FactorBasedReg::BuildCalibPlots(AlgResultID* id, ULONG y, ULONG shownColumn, ULONG varianceType) {
  if (!id) return false;
  // This points into folderText_ and is stored in the specification as well, so folderText_ must
  // not change until the last plot is built.
  const char* folder = folderText_.c_str();
  const ULONG sub = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), y);
  if (sub == kNoHandle) return false;
  AddArrayPlotEntry(id->GetHXcl(), sub, folder, nullptr);
  // The plots are added one by one and the first failure ends the build. Those already added stay
  // where they are, as nothing in this method takes them back.
  if (!GenCompSelViewInfo(id, "BuildFacSel", "Factor Select", folder, y, varianceType, shownColumn, "Factor"))
    return false;
  if (!BuildScoresPlot(id, y, folder, false)) return false;
  {
    // The inner block releases the eigenvalue vector as soon as the loadings entry is made; the
    // generator only gets the bare pointer.
    Counted<Vector> eigen = Counted<Vector>::Hold(ResultColumnVector(id, "Eigenvalues Matrix", kEigenvalueColumn, y));
    if (!GenLoadingsViewInfo(id, "GetLoadings", GetMaxComponents(id->GetBaseRes()), "Loadings", folder, y,
                             VID_Plot3D, eigen.get()))
      return false;
  }
  if (!BuildOutlierPlot(id, y, folder, false)) return false;
  // The thresholds are optional: a result without them skips the table and carries on, while a
  // table that exists but can't be built stops the calibration plots.
  if (itemOf<Matrix>(id, "OutlierDiagThresholds", y) && !BuildOutlierThresholdsTable(id, y)) return false;
  if (!BuildYFitPlot(id, y)) return false;
  // The returned flag needs no test because the kind is a known one. The folder comes on the next
  // line since this call has just cleared it.
  SpecVariableVectorPlot(kRegressionKind, y);
  PlotSpec().folder1 = folder;
  if (!GenVariableVectorViewInfo(id)) return false;
  if (!AddMatrixPlot(id, "BuildXRes", "X Residuals", y, false)) return false;
  if (!AddMatrixPlot(id, "BuildXReconstructed", "X Reconstructed", y, false)) return false;
  SpecVariableVectorPlot(kCorrelationKind, y);
  PlotSpec().folder1 = folder;
  // The outcome is kept in a variable so that the cleanup below runs after success and failure
  // alike. Storing null afterwards keeps a deleted table from being met by the next user of the
  // specification.
  const bool made = GenVariableVectorViewInfo(id) != nullptr;
  delete PlotSpec().vectorRefLines;  // left over only when the descriptor did not take them
  PlotSpec().vectorRefLines = nullptr;
  return made;
}

bool FactorBasedReg::AddMatrixPlot(AlgResultID* id, const char* item, const char* title, ULONG y, bool prediction) {
  ClearPlotSpec();
  PlotSpec().itemName = item;
  PlotSpec().title = title;
  PlotSpec().subModelIndex = y;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  PlotSpec().folder1 = folderText_.c_str();
  // The second argument is a factor number for the score contributions; 0 is passed here because
  // these matrices belong to no single factor.
  return GenModelMatrixViewInfo(id, 0) != nullptr;
}

bool FactorBasedReg::BuildScoresPlot(AlgResultID* id, ULONG y, const char* folder, bool prediction) {
  if (!id) return false;
  // This may leave ovals in the specification, which is why the method deletes factorRefLines
  // after the generator has run, whatever its result.
  SpecScoresPlot(id, prediction ? kPdtScoresKind : kCalibScoresKind, y);
  PlotSpec().folder1 = folder;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  Counted<Vector> eigen = Counted<Vector>::Hold(ResultColumnVector(id, "Eigenvalues Matrix", kEigenvalueColumn, y));
  const bool made = GenFactorViewInfo(id, prediction, eigen.get()) != nullptr;
  delete PlotSpec().factorRefLines;  // left over only when the descriptor did not take them
  PlotSpec().factorRefLines = nullptr;
  return made;
}

bool FactorBasedReg::BuildNipalsScoresPlot(AlgResultID* id, ULONG y, const char* folder) {
  if (!id) return false;
  // This kind attaches no reference lines, so there is nothing to delete after the generator, and
  // no eigenvalues are passed.
  SpecScoresPlot(id, kNipalsScoresKind, y);
  PlotSpec().folder1 = folder;
  return GenFactorViewInfo(id, false, nullptr) != nullptr;
}

bool FactorBasedReg::BuildOutlierPlot(AlgResultID* id, ULONG y, const char* folder, bool prediction) {
  if (!id) return false;
  // The specification carries the two item names but no reference lines, so no cleanup follows as
  // it does for the scores.
  SpecOutlierPlot(prediction ? kPdtOutlierKind : kCalibOutlierKind, y);
  PlotSpec().folder1 = folder;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  return GenVectorViewInfo(id, prediction) != nullptr;
}

bool FactorBasedReg::BuildOutlierThresholdsTable(AlgResultID* id, ULONG y) {
  if (!id) return false;
  ClearPlotSpec();
  PlotSpec().itemCount = GetMaxComponents(id->GetBaseRes());
  PlotSpec().subModelIndex = y;
  PlotSpec().viewId = VID_DataTable;
  PlotSpec().title = "Outlier Diagnostic Thresholds";
  PlotSpec().folder1 = folderText_.c_str();
  return GenOutlierThresholdsItem(id);
}

bool FactorBasedReg::BuildYFitPlot(AlgResultID* id, ULONG y) {
  if (!id) return false;
  // The factor count becomes part of the column names. With validation and 3 factors they read
  // Measured Y, Pred Val @3, Res Val @3, Pred Cal @3, Res Cal @3; without validation the two Val
  // columns drop out.
  const unsigned c = unsigned(GetOptimalFactors(id, y));
  const bool validated = GetValidation(id->GetBaseRes()) != VALIDATING_NONE;
  Counted<MvNames> columns = newNames();
  if (!columns) return false;
  columns->Add("Measured Y");
  // AddFitLines goes by column number, so the predictions have to sit in columns 2 and 4 and the
  // residuals in 3 and 5. Changing the order here would put identity lines on residuals.
  if (validated) columns->Add(numbered("Pred Val @%u", c).c_str()), columns->Add(numbered("Res Val @%u", c).c_str());
  columns->Add(numbered("Pred Cal @%u", c).c_str());
  columns->Add(numbered("Res Cal @%u", c).c_str());
  Counted<ViewInfo> view = newView();
  if (!view || !sampleAxis(view.get(), id)) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  view->NamesXModPermit(true);
  if (!push(VID_Scatter2D, view.get(), id, "Y Fit", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildYFit", "Y Fit", y);
  // With ok as the last operand the name parts are set even after a failed expression, because the
  // descriptor is committed either way. The steps after it put ok first and are skipped once
  // something has failed.
  ok = qemPDStackSetNameParts("Y Fit", folderText_.c_str(), nullptr) && ok;
  ok = ok && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 1, id, y, 0);
  RefLineTable* lines = new (std::nothrow) RefLineTable;
  // The descriptor is already on the stack here, so a plain return would leave it there for the
  // next plot. Committing with false empties the stack and still reports the failure.
  if (NoMemoryFor(lines, kSource)) return commit(id, false);
  AddFitLines(lines, validated);
  ok = ok && qemPDStackSetRefLines(lines);
  // The table belongs to the descriptor only after qemPDStackSetRefLines has succeeded. If that
  // call failed, or was skipped because of an earlier failure, the table is still owned here.
  if (!ok) delete lines;
  return commit(id, ok);
}

bool FactorBasedReg::BuildOSCPlots(AlgResultID* id, ULONG y, ULONG oscComponents, bool prediction) {
  if (!id) return false;
  ClearPlotSpec();
  PlotSpec().itemName = prediction ? "ComputePdtXosc" : "ComputeXosc";
  PlotSpec().title = "X OSC";
  PlotSpec().subModelIndex = y;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  PlotSpec().folder1 = folderText_.c_str();
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  // The stored weights, loadings and scores are plotted for a calibration only; a prediction ends
  // with its X OSC matrix.
  if (prediction) return true;
  const char* const items[3][2] = {{"DOSCweights", "Orthogonal Weights"},
                                   {"DOSCloadings", "Orthogonal Loadings"},
                                   {"DOSCscores", "Orthogonal Scores"}};
  // An item the result does not hold is passed over. One that is there but can't be plotted ends
  // the loop with false.
  for (const auto& item : items)
    if (itemOf<DataType>(id, item[0], y) && !AddOSCItemPlot(id, item[0], item[1], y, oscComponents)) return false;
  return true;
}

bool FactorBasedReg::AddOSCItemPlot(AlgResultID* id, const char* item, const char* title, ULONG y, ULONG components) {
  // Scores have one row per sample, weights and loadings one per variable. This flag therefore
  // decides the row axis, the selection and whether invalidation is set.
  const bool scores = std::string(item) == "DOSCscores";
  Counted<MvNames> columns = newNames();
  // The loop condition also tests the list, so a failed allocation falls through to the check
  // below instead of being used. Names run from OSC1, and 0 components give an empty list.
  for (ULONG k = 1; columns && k <= components; ++k) columns->Add(numbered("OSC%i", unsigned(k)).c_str());
  Counted<ViewInfo> view = newView();
  if (!columns || !view) return false;
  ownAxis(view.get(), columns.get(), true, "OSC Vector");
  if (scores ? !sampleAxis(view.get(), id) : !variableAxis(view.get(), id)) return false;
  if (!push(VID_LinePlot, view.get(), id, title, "OM_MATRIX")) return false;
  // The stored item itself is the data here, with no builder expression in between. The text made
  // by digits lives until the end of this statement, long enough for the call.
  bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), item, digits(y).c_str());
  ok = qemPDStackSetNameParts(title, folderText_.c_str(), nullptr) && ok;
  ok = ok && qemPDStackSetSelectionID(scores ? "Sample" : "Variable", 0);
  if (ok && scores) ok = SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  return commit(id, ok);
}

bool FactorBasedReg::BuildContributionPlots(AlgResultID* id, ULONG factors, ULONG y, bool prediction) {
  if (!id) return false;
  ClearPlotSpec();
  PlotSpec().itemName = prediction ? "BuildPdtContributionScores" : "BuildContributionScores";
  PlotSpec().title = "Score Contrib";
  PlotSpec().subModelIndex = y;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  PlotSpec().folder1 = folderText_.c_str();
  // With 0 or 1 factors there is one matrix, for factor 1, directly in the Y's folder. With 3
  // factors a Score Contrib folder is added and receives three matrices, for factors 1 to 3.
  if (factors <= 1) return GenModelMatrixViewInfo(id, 1) != nullptr;
  const ULONG folder = qemAddScoreContribDatum(id->GetAlgResRootHDtm(), "Score Contrib", y);
  if (folder == kNoHandle) return false;
  AddArrayPlotEntry(id->GetHXcl(), folder, folderText_.c_str(), "Score Contrib");
  // The text has to match the name given to the datum and the array entry above, or the matrices
  // would be filed apart from their folder. The loop reuses the specification without clearing it,
  // so this setting holds for each factor.
  PlotSpec().folder2 = "Score Contrib";
  for (ULONG f = 1; f <= factors; ++f)
    if (!GenModelMatrixViewInfo(id, static_cast<int>(f))) return false;
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool FactorBasedReg::BuildRankedTransferPlot(AlgResultID* id) {
  if (!id) return false;
  // Y index 0 means the result root. The order may be stored as a vector or a matrix; a missing
  // item makes both casts null and is refused below.
  DataType* item = itemOf<DataType>(id, "BestOrderOfSamples", 0);
  auto* orderVector = dynamic_cast<Vector*>(item);
  auto* orderMatrix = dynamic_cast<Matrix*>(item);
  Counted<Matrix> data = Counted<Matrix>::Hold(qemGenIncludedYBlock(id->GetHXcl()));
  if ((!orderVector && !orderMatrix) || !data) return false;
  const ULONG n = orderVector ? orderVector->Size() : orderMatrix->GetRows() * orderMatrix->GetCols();
  const ULONG cols = data->GetCols();
  Counted<Matrix> ranked = Counted<Matrix>::Hold(new Matrix(cols, n));
  Counted<MvNames> rows = newNames();
  if (!ranked || !rows) return false;
  for (ULONG k = 1; k <= n; ++k) {
    // A matrix is read down each column in turn. With 4 rows, k = 6 gives column 5 / 4 + 1 = 2 and
    // row 5 % 4 + 1 = 2. An empty matrix makes n 0, so the division by its row count is never
    // reached.
    const float at = orderVector ? orderVector->Get(k)
                                 : orderMatrix->Get((k - 1) / orderMatrix->GetRows() + 1,
                                                    (k - 1) % orderMatrix->GetRows() + 1);
    // Sample numbers among the included samples; one outside them is refused, not read past.
    if (!(at >= 1.0f) || at > float(data->GetRows())) return false;
    // The negated comparison above also turns away a NaN, which a plain at < 1 would let through.
    // The cast drops any fraction, so 3.7 picks row 3.
    const ULONG r = ULONG(at);
    for (ULONG c = 1; c <= cols; ++c) ranked->Set(c, k, data->Get(c, r));
    const char* name = qemGetMarshalledRowName(id->GetHXcl(), r);
    // A missing name is added as empty text, so that the names keep step with the rows of the
    // ranked matrix.
    rows->Add(name ? name : "");
  }
  Counted<MvNames> columns = newNames();
  const ULONG ys = GetNumSubModels(id->GetBaseRes());
  for (ULONG i = 1; columns && i <= ys; ++i) columns->Add(yName(id, i).c_str());
  Counted<ViewInfo> view = newView();
  if (!columns || !view) return false;
  ownAxis(view.get(), columns.get(), true, nullptr);
  ownAxis(view.get(), rows.get(), false, nullptr);
  if (!push(VID_DataTable, view.get(), id, "Ranked Transfer Samples", "OM_MATRIX")) return false;
  bool ok = AddResultPlotData(id, ranked.get(), "Ranked Transfer Samples");
  // No folder is given, as the table covers all Ys together and belongs to none of them.
  ok = qemPDStackSetNameParts("Ranked Transfer Samples", nullptr, nullptr) && ok;
  ok = ok && qemPDStackSetSelectionID("none", 0);
  return commit(id, ok);
}
