// The PCA driver's plot entries for a run and a prediction, the names of its table columns and
// its information lines.
#include <algorithm>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pca/pca_alg.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// The width GetAlgInfo centres its title line in.
constexpr int kTitleWidth = 43;
// Percent stands second in each list GenVarianceColumnNames makes, so the plots take their
// per-factor percentages from column 2 of the eigenvalue tables.
constexpr ULONG kPercentColumn = 2;
// What ID_Translate answers for a prediction's result; GetAlgInfo treats every other value as a
// run.
constexpr ULONG kPredictionKind = 3;
constexpr ULONG kLinePlot = 1, kMultiplot = 3, kScatter = 4, kPlot3D = 5, kDataTable = 6;
// The order is the column order of the diagnostics and must stay in step with kDiagnostics, which
// MakeAlgPlots also compares with the width of the thresholds matrix.
const char* const kDiagnosticNames[PCAAlg::kDiagnostics] = {"Mahalanobis Distance", "Sample Residual", "F Ratio",
                                                            "Probability", "Q"};

// The list comes back with one reference already taken, which the caller must release. Null means
// that memory was short.
MvNames* namesOf(std::initializer_list<const char*> names) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "PCAAlg::GenVarianceColumnNames")) return nullptr;
  list->AddRef();
  for (const char* n : names) list->Add(n);
  return list;
}

// Null for a null id, a missing item or an item of another type, so callers need a single test. No
// reference is taken here; the pointer is for use while the result set still holds the item.
template <class T>
T* itemOf(AlgResultID* id, const char* name) {
  return id && qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<T*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
}

// Per factor the mean (row 1) and standard deviation (row 2) of the run's scores.
Matrix* scoreStats(Matrix* scores) {
  // Matrix takes columns before rows, and its indexes start at 1: three factors give a 3 by 2
  // matrix in which Get(2, 1) is the mean of the second factor. The early return lets the matrix
  // go through its holder, while Release at the end hands it to the caller, who has to hold it
  // again.
  const ULONG factors = scores->GetCols();
  auto* stats = new Matrix(factors, 2);
  if (NoMemoryFor(stats, "PCAAlg::AddScoresPlot")) return nullptr;
  Counted<Matrix> held = Counted<Matrix>::Hold(stats);
  Counted<Vector> means = Counted<Vector>::Hold(new Vector(factors, 0));
  Counted<Vector> sds = Counted<Vector>::Hold(new Vector(factors, 0));
  if (!means || !sds || !scores->ColMean(means.get()) || !scores->ColStdDev(sds.get())) return nullptr;
  for (ULONG f = 1; f <= factors; ++f) stats->Set(f, 1, means->Get(f)), stats->Set(f, 2, sds->Get(f));
  return held.Release();
}

// A numeric item of a prediction (a Ulong, a Scalar or a value object); false when missing.
bool numberOf(AlgResultID* id, const char* name, double& out) {
  // The number may be stored in several forms, so each type is tried in turn and widened to
  // double. For a value object the type tag decides how the raw pointer is read. When the answer
  // is false, out keeps what the caller put there.
  DataType* d = id && qemAlgResAvailable(id, name, nullptr) ? qemGetAlgResult(id, name, nullptr) : nullptr;
  if (auto* u = dynamic_cast<Ulong*>(d)) return out = u->Get(), true;
  if (auto* s = dynamic_cast<Scalar*>(d)) return out = *s->ValuePtr(), true;
  auto* v = dynamic_cast<DataValueType*>(d);
  if (!v) return false;
  switch (v->GetValueType()) {
    case VALUE_INT: return out = *static_cast<const int*>(v->Value()), true;
    case VALUE_FLOAT: return out = *static_cast<const float*>(v->Value()), true;
    case VALUE_DOUBLE: return out = *static_cast<const double*>(v->Value()), true;
    case VALUE_ULONG: return out = *static_cast<const ULONG*>(v->Value()), true;
    default: return false;
  }
}

// The factors a run's plots show: the maximum asked, or fewer when the data held fewer, so no
// plot names a factor the server did not compute.
ULONG plottedFactors(AlgResultID* id, ULONG asked) {
  // With 10 factors asked and 6 rows in hLambda the answer is 6; without hLambda the number asked
  // stands.
  auto* eigen = itemOf<Matrix>(id, "hLambda");
  return eigen && eigen->GetRows() < asked ? eigen->GetRows() : asked;
}

}  // namespace

// Kinds 0 and 1 are a run without and with validation, 2 the rotated eigenvalues and 3 a
// prediction, the same numbers the callers hand to GenCompSelViewInfo. The order of names has to
// follow the columns FactorSelectTable lays out: those of hLambda first, then those of Error. An
// unknown kind gives null.
MvNames* PCAAlg::GenVarianceColumnNames(ULONG kind, AlgResultID*) {
  switch (kind) {
    case 0: return namesOf({"Variance", "Percent", "Cumulative", "Press Cal"});
    case 1: return namesOf({"Variance", "Percent", "Cumulative", "Press Val", "Press Cal"});
    case 2:
    case 3: return namesOf({"Variance", "Percent", "Cumulative"});
    default: return nullptr;
  }
}

// The flag is ignored, since a run and a prediction share the same five diagnostics. The caller
// owns one reference to the list.
MvNames* PCAAlg::GenOutlierDiagNames(bool) {
  return namesOf({kDiagnosticNames[0], kDiagnosticNames[1], kDiagnosticNames[2], kDiagnosticNames[3],
                  kDiagnosticNames[4]});
}

// --- run plots ---

bool PCAAlg::MakeAlgPlots(AlgResultID* id) {
  // Builds the run's entries in the order they are added. Each step fills the one shared PlotSpec
  // and then calls a generator that reads it, so the spec is cleared before the next plot or
  // fields of the last one would carry over. The first failure returns at once, before the commit
  // at the end.
  if (!id) return false;
  const ULONG factors = plottedFactors(id, GetMaxComponents(id->GetBaseRes()));
  const bool validated = GetValidation(id->GetBaseRes()) != VALIDATING_NONE;
  AddResultPlotEntry(id);
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().itemName = "ComputeXPreprocessed";
  PlotSpec().title = "X Preprocessed";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  // A validated run asks for the five-name column list (kind 1), an unvalidated one for the
  // four-name list (kind 0).
  if (!GenCompSelViewInfo(id, "BuildFacSel", "Factor Select", nullptr, 0, validated ? 1 : 0, validated ? 4 : 1,
                          "Factor"))
    return false;
  if (!AddScoresPlot(id, false, false)) return false;
  {
    Counted<Vector> percent = Counted<Vector>::Hold(ResultColumnVector(id, "hLambda", kPercentColumn, 0));
    if (!GenLoadingsViewInfo(id, "GetLoadings", factors, "Loadings", nullptr, 0, kPlot3D, percent.get())) return false;
  }
  if (!AddOutlierPlot(id, false)) return false;
  // A missing thresholds item, or one without a column for every diagnostic, only leaves the table
  // out. Failing to build the table when the item fits does fail the whole call.
  auto* thresholds = itemOf<Matrix>(id, "OutlierDiagThresholds");
  if (thresholds && thresholds->GetCols() == kDiagnostics && !AddOutlierThresholdsTable(id)) return false;
  if (!AddMatrixPlots(id)) return false;
  if (!AddScoreContribPlots(id, false)) return false;
  // A rotation mixes factors with one another, so a single factor gets no rotated plots even when
  // a rotation type is set.
  if (GetRotationType(id->GetBaseRes()) != ROTATING_NONE && factors > 1 && !AddRotationPlots(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  // Reached only when every entry above was made.
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// X residuals, X reconstructed, modelling power and error contributions of a run.
bool PCAAlg::AddMatrixPlots(AlgResultID* id) {
  const char* const items[2][2] = {{"BuildRes", "X Residuals"}, {"BuildXReconstructed", "X Reconstructed"}};
  for (const auto& item : items) {
    ClearPlotSpec();
    PlotSpec().invalidateOnClassVar = 1;
    // Set for views whose data is fetched at the chosen factor count and so goes stale when that
    // count changes. The preprocessed X does not depend on the count and leaves the flag clear.
    PlotSpec().invalidateKeyCount = 1;
    PlotSpec().itemName = item[0];
    PlotSpec().title = item[1];
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  ClearPlotSpec();
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().itemName = "BuildModPow";
  PlotSpec().title = "Modeling Power";
  if (!GenVariableVectorViewInfo(id)) return false;
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().itemName = "BuildErrorContribution";
  PlotSpec().title = "Error Contrib";
  return GenModelMatrixViewInfo(id, 0) != nullptr;
}

// With one factor a single plot is enough. With more, a folder holds a total and one plot per
// factor: three factors give four entries, with the indexes -1, 1, 2 and 3. For a prediction the
// item names change and only the model's columns are shown.
bool PCAAlg::AddScoreContribPlots(AlgResultID* id, bool predicted) {
  const ULONG factors = plottedFactors(id, GetMaxComponents(id->GetBaseRes()));
  const char* single = predicted ? "BuildPdtScoresContrib" : "BuildScoresContrib";
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().modelColumnsOnly = predicted ? 1 : 0;
  if (factors <= 1) {
    PlotSpec().itemName = single;
    PlotSpec().title = "Score Contrib";
    return GenModelMatrixViewInfo(id, 1) != nullptr;
  }
  // The folder has to exist before the plots, which are filed under it by the name set in folder1.
  const ULONG folder = qemAddScoreContribDatum(id->GetAlgResRootHDtm(), "Score Contrib", 0);
  if (folder == kNoHandle) return false;
  AddArrayPlotEntry(id->GetHXcl(), folder, "Score Contrib", nullptr);
  PlotSpec().folder1 = "Score Contrib";
  // The spec is deliberately not cleared from here on, so folder1 and the class-variable flag hold
  // for all plots in the folder. Only the total depends on the chosen factor count; the flag goes
  // back to 0 for the single factors, whose data is asked by factor number.
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().itemName = predicted ? "ComputePdtCumScoreContrib" : "ComputeCumScoreContrib";
  PlotSpec().title = "Total";
  if (!GenModelMatrixViewInfo(id, -1)) return false;
  PlotSpec().invalidateKeyCount = 0;
  PlotSpec().itemName = single;
  PlotSpec().title = "Score Contrib";
  for (ULONG f = 1; f <= factors; ++f)
    if (!GenModelMatrixViewInfo(id, static_cast<int>(f))) return false;
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// MakeAlgPlots calls this only for a rotated run with at least two factors. Percentages come from
// hVEigen, the rotated counterpart of hLambda, for the scores as well as the loadings.
bool PCAAlg::AddRotationPlots(AlgResultID* id) {
  if (!GenCompSelViewInfo(id, "RotatedEigenvaluesVerb", "Rotated Eigenvalues", nullptr, 0, 2, 1, "Factor"))
    return false;
  if (!AddScoresPlot(id, false, true)) return false;
  Counted<Vector> percent = Counted<Vector>::Hold(ResultColumnVector(id, "hVEigen", kPercentColumn, 0));
  return GenLoadingsViewInfo(id, "GetRotatedLoadings", plottedFactors(id, GetMaxComponents(id->GetBaseRes())), "Rotated Loadings", nullptr,
                             0, kPlot3D, percent.get()) != nullptr;
}

// One method serves run, rotated and predicted scores; predicted wins if both flags are set. The
// variants differ in item, view, source of the percentages and confidence ovals. A run computes
// the ovals' statistics from its own scores, a prediction reads those PredictInto stored, and
// rotated scores get none. Missing statistics mean a plot without ovals, not a failure.
bool PCAAlg::AddScoresPlot(AlgResultID* id, bool predicted, bool rotated) {
  if (!id) return false;
  const ULONG factors = plottedFactors(id, GetMaxComponents(id->GetBaseRes()));
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  const char* percentItem = "hLambda";
  RefLineTable* ellipses = nullptr;
  if (predicted) {
    PlotSpec().itemName = "GetPdtScores";
    PlotSpec().title = "Scores";
    PlotSpec().viewId = kMultiplot;
    percentItem = "Standard Errors";
    // The sample count and the limit come from the prediction's items, so the ovals describe the
    // model's samples and not the predicted ones.
    double n = 0, limit = 0;
    auto* stats = itemOf<Matrix>(id, "ScoreStats");
    if (stats && numberOf(id, "ModelNumSamps", n) && numberOf(id, "PredProbLimit", limit))
      ellipses = GenConfidenceOvals(stats, static_cast<ULONG>(n), factors, static_cast<float>(limit));
  } else if (rotated) {
    PlotSpec().itemName = "GetRotatedScores";
    PlotSpec().title = "Rotated Scores";
    PlotSpec().viewId = kPlot3D;
    percentItem = "hVEigen";
  } else {
    PlotSpec().itemName = "GetScores";
    PlotSpec().title = "Scores";
    PlotSpec().viewId = kPlot3D;
    if (auto* scores = itemOf<Matrix>(id, "hLs")) {
      Counted<Matrix> stats = Counted<Matrix>::Hold(scoreStats(scores));
      if (stats)
        ellipses = GenConfidenceOvals(stats.get(), scores->GetRows(), factors, GetProbThreshold(id->GetBaseRes()));
    }
  }
  // The table belongs to this method until the generator takes it. A generator that keeps it must
  // clear the field, because the delete below frees whatever is still there; on null that delete
  // does nothing.
  PlotSpec().factorRefLines = ellipses;
  PlotSpec().modelColumnsOnly = predicted ? 1 : 0;
  Counted<Vector> percent = Counted<Vector>::Hold(ResultColumnVector(id, percentItem, kPercentColumn, 0));
  const bool made = GenFactorViewInfo(id, predicted, percent.get()) != nullptr;
  delete PlotSpec().factorRefLines;  // left over only when the descriptor did not take them
  PlotSpec().factorRefLines = nullptr;
  return made;
}

// The second item names the verb that supplies the plot's description beside its data. Run and
// prediction use separate pairs because their data comes from different servers.
bool PCAAlg::AddOutlierPlot(AlgResultID* id, bool predicted) {
  if (!id) return false;
  ClearPlotSpec();
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().title = "Outlier Diagnostics";
  PlotSpec().viewId = kScatter;
  PlotSpec().itemName = predicted ? "BuildPdtOutlierDiagnostics" : "BuildOutlierDiagnostics";
  PlotSpec().secondItemName = predicted ? "BuildPdtOutlierDiagnosticsPlotDesc" : "BuildOutlierDiagnosticsPlotDesc";
  return GenVectorViewInfo(id, predicted) != nullptr;
}

bool PCAAlg::AddOutlierThresholdsTable(AlgResultID* id) {
  if (!id) return false;
  ClearPlotSpec();
  PlotSpec().itemCount = GetMaxComponents(id->GetBaseRes());
  PlotSpec().viewId = kDataTable;
  PlotSpec().title = "Outlier Diagnostic Thresholds";
  return GenOutlierThresholdsItem(id);
}

// --- prediction plots ---

bool PCAAlg::AddPdtXPreprocessedPlot(AlgResultID* id) {
  // Relies on the caller, BuildPdtItems, having checked the id. No key-count flag is set, as
  // preprocessing does not depend on the number of factors.
  ClearPlotSpec();
  PlotSpec().viewId = kLinePlot;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().modelColumnsOnly = 1;
  PlotSpec().itemName = "ComputePdtXPreprocessed";
  PlotSpec().title = "X Preprocessed";
  return GenModelMatrixViewInfo(id, 0) != nullptr;
}

// The prediction's counterpart of MakeAlgPlots, with the same rule that the first failure ends it
// before the commit. It reads items PredictInto stored, so it can run only after the prediction
// has filled the result set.
bool PCAAlg::BuildPdtItems(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  if (!AddPdtXPreprocessedPlot(id)) return false;
  if (!GenCompSelViewInfo(id, "BuildPdtSE", "Factor Select", nullptr, 0, 3, 1, "Factor")) return false;
  // The adjusted block is there only when the prediction used calibration transfer and the server
  // answered with a matrix; otherwise the entry is skipped without failing.
  if (AlgResAvailable(id, "AdjustedTransformedXBlock", nullptr) && !AddAdjustedXBlockItem(id)) return false;
  if (!AddScoresPlot(id, true, false)) return false;
  if (!AddOutlierPlot(id, true)) return false;
  const char* const items[3][2] = {{"BuildPdtXRes", "X Residuals"},
                                   {"BuildPdtXRecon", "X Reconstructed"},
                                   {"BuildPdtErrorContribution", "Error Contrib"}};
  for (const auto& item : items) {
    ClearPlotSpec();
    PlotSpec().modelColumnsOnly = 1;
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().invalidateKeyCount = 1;
    PlotSpec().itemName = item[0];
    PlotSpec().title = item[1];
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  if (!AddScoreContribPlots(id, true)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// --- information lines ---

MvNames* PCAAlg::GetAlgInfo(AlgContext* context) {
  // The list carries one reference for the caller. Null is answered only when memory is short; a
  // context without a usable result gives an empty list.
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "PCAAlg::GetAlgInfo")) return nullptr;
  list->AddRef();
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  const bool prediction = result->ID_Translate() == kPredictionKind;
  char title[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "PCA Predict" : "PCA", kTitleWidth, title);
  list->Add(title);
  list->Add("");
  // Nested calls work from the inside out: the samples line is added first, then the X variables.
  // The same holds below, where the model name precedes the source set and the source file, so
  // changing the nesting changes the order of the lines.
  InfoIncludedXVars(h, InfoIncludedSamples(h, list));
  if (prediction) InfoSourceFile(h, InfoSourceSet(h, InfoModelName(h, list)));
  InfoPreprocessing(h, list);
  if (!prediction) InfoMaxFactors(h, InfoRotation(h, list));
  // Adds the optimal factors, then the validation, then the probability threshold.
  InfoProbThreshold(h, prediction, InfoValidation(h, InfoOptimalFactors(h, list)));
  if (prediction) InfoAugmentedResidual(h, list);
  InfoQThreshold(h, InfoCalibTransfer(context, prediction, list));
  return list;
}
