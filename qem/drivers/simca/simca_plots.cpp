// The SIMCA driver's plot layout of a run: the group of the whole run (preprocessed X, class
// projections, distances, thresholds, predictions, misclassifications, interclass tables and
// powers) and one group per class (factor select, scores with their ovals, loadings, outlier
// diagnostics and thresholds, residuals, reconstruction, modelling power), then the notes.
#include <cstdio>
#include <string>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/library/library_state.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kScoresView = 5, kOutlierView = 4, kThresholdsView = 6;

// A plot entry that fails leaves the stack as MakeAlgPlots found it, so that no half-filled
// group is filed under a later parent.
bool unwind(AlgResultID* id, ULONG depth) {
  while (qemLibraryState().plotStackCount > depth) qemPDStackCommit(id->GetAlgResRootDatum());
  return false;
}

}  // namespace

bool SIMCAAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  // Taken before the run's own entry goes on, so that unwind closes that entry too. If depth is 2,
  // the run entry makes it 3 and a class group 4; a failure inside the class then takes two
  // commits to get back to 2.
  const ULONG depth = qemLibraryState().plotStackCount;
  AddResultPlotEntry(id);
  // PlotSpec is shared by the entries, so it is cleared before it is filled; a field left from an
  // earlier entry would otherwise go into this one.
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().itemName = "ComputeXPreprocessed";
  PlotSpec().title = "X Preprocessed";
  if (!GenModelMatrixViewInfo(id, 0)) return unwind(id, depth);
  // Results that a run may lack are tested first and skipped when absent; only an entry that is
  // wanted and fails ends the layout.
  if (AlgResAvailable(id, "GlobalPCALoadings", nullptr) && !AddClassProjections(id)) return unwind(id, depth);
  if (!AddClassDistances(id)) return unwind(id, depth);
  if (AlgResAvailable(id, "DistanceThresholds", nullptr) && !AddDistanceThresholdsTable(id)) return unwind(id, depth);
  if (!AddClassPredicted(id) || !AddMisclassifications(id)) return unwind(id, depth);
  if (GetNumSubModels(id->GetBaseRes()) > 1 && !AddRunPowers(id)) return unwind(id, depth);
  const ULONG classes = GetNumSubModels(id->GetBaseRes());
  for (ULONG i = 1; i <= classes; ++i)
    if (!AddClassGroup(id, i)) return unwind(id, depth);
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  // Closes the run's entry, which had to stay open so that the tables and class groups above were
  // filed under it.
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// The interclass tables, then discriminating and total modelling power over every class.
bool SIMCAAlg::AddRunPowers(AlgResultID* id) {
  if (!AddInterclassTable(id, "Interclass Residuals", "BuildICR", "BuildICRPlotDesc") ||
      !AddInterclassTable(id, "Interclass Distances", "BuildICD", "BuildICDPlotDesc"))
    return false;
  const char* const powers[2][2] = {{"BuildDiscPower", "Discriminating Power"},
                                    {"BuildTotalModPower", "Total Modeling Power"}};
  for (const auto& power : powers) {
    ClearPlotSpec();
    // These powers cover the whole run, so the key count takes in all the classes and the
    // sub-model index is 0; the per-class entries use a count of 1 and the index i.
    PlotSpec().invalidateKeyCount = GetNumSubModels(id->GetBaseRes());
    PlotSpec().subModelIndex = 0;
    PlotSpec().itemName = power[0];
    PlotSpec().title = power[1];
    if (!GenVariableVectorViewInfo(id)) return false;
  }
  return true;
}

// Verb 1 gives the scores of class a, whose column means and standard deviations go to
// GenConfidenceOvals with the sample count and the run's probability threshold. A null result is
// not fatal: AddClassModelPlots then asks for the scores plot without ovals.
RefLineTable* SIMCAAlg::GenClassScoreOvals(AlgResultID* id, ULONG a) {
  if (!id || !a) return nullptr;
  Counted<DataType> made = Counted<DataType>::Hold(DoAlgVerb(1, id, a, 0));
  auto* scores = dynamic_cast<Matrix*>(made.get());
  const ULONG factors = GetMaxComponents(id->GetBaseRes());
  if (!scores || !factors) return nullptr;
  // Row 1 the column means, row 2 the standard deviations; factors past the scores stay 0.
  Counted<Matrix> stats = Counted<Matrix>::Hold(new Matrix(factors, 2));
  Counted<Vector> means = Counted<Vector>::Hold(new Vector(scores->GetCols(), 0));
  Counted<Vector> sds = Counted<Vector>::Hold(new Vector(scores->GetCols(), 0));
  if (NoMemoryFor(stats.get(), "SIMCAAlg::GenClassScoreOvals") || !means || !sds) return nullptr;
  if (!scores->ColMean(means.get()) || !scores->ColStdDev(sds.get())) return nullptr;
  // Both limits matter: with 5 factors and 3 score columns the loop stops at 3, and with 2 factors
  // and 3 columns it does not write past the width of stats.
  for (ULONG f = 1; f <= factors && f <= scores->GetCols(); ++f) {
    stats->Set(f, 1, means->Get(f));
    stats->Set(f, 2, sds->Get(f));
  }
  return GenConfidenceOvals(stats.get(), scores->GetRows(), factors, GetProbThreshold(id->GetBaseRes()));
}

// Opens a group labelled with the class, lets AddClassModelPlots fill it and commits it. When the
// filling fails, the group is left on the stack for unwind in MakeAlgPlots to close.
bool SIMCAAlg::AddClassGroup(AlgResultID* id, ULONG i) {
  char label[48];
  std::snprintf(label, sizeof label, "CS%d", GetSubModelClass(id, i));
  const ULONG folder = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), i);
  if (folder == kNoHandle) return false;
  const ULONG depth = qemLibraryState().plotStackCount;
  AddArrayPlotEntry(id->GetHXcl(), folder, label, nullptr);
  // Success is read from the stack, which must have grown by exactly one entry.
  if (qemLibraryState().plotStackCount != depth + 1) return false;
  if (!AddClassModelPlots(id, i, label)) return false;
  return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr;
}

// Fills the open group of sub-model i and stops at the first entry that fails, leaving the
// clean-up to the callers. The text form of i, sub, is the key under which the per-class results
// are looked up.
bool SIMCAAlg::AddClassModelPlots(AlgResultID* id, ULONG i, const char* label) {
  BaseRes* result = id->GetBaseRes();
  const ULONG factors = GetMaxComponents(result), classVar = GetClassVarIndex(result);
  const std::string sub = std::to_string(i);
  if (!GenCompSelViewInfo(id, "BuildEigen", "Factor Select", label, i, 0, 1, nullptr)) return false;
  // The variance per factor is optional; without it percent holds null, and the scores and
  // loadings are still built.
  Counted<Vector> percent =
      Counted<Vector>::Hold(AlgResAvailable(id, "PerCentVariancePerFactor", sub.c_str())
                                ? dynamic_cast<Vector*>(qemGetAlgResult(id, "PerCentVariancePerFactor", sub.c_str()))
                                : nullptr);
  ClearPlotSpec();
  PlotSpec().subModelIndex = i;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().classVarIndex = classVar;
  PlotSpec().itemCount = factors;
  PlotSpec().itemName = "BuildScores";
  PlotSpec().title = "Scores";
  PlotSpec().viewId = kScoresView;
  PlotSpec().factorRefLines = GenClassScoreOvals(id, i);
  PlotSpec().folder1 = label;
  const bool scores = GenFactorViewInfo(id, false, percent.get()) != nullptr;
  delete PlotSpec().factorRefLines;  // left over only when the descriptor did not take them
  // Leaves no pointer to a deleted table in the shared spec.
  PlotSpec().factorRefLines = nullptr;
  if (!scores) return false;
  ViewInfo* loadings =
      GenLoadingsViewInfo(id, "GetLoadings", factors, "Loadings", label, i, kScoresView, percent.get());
  if (!loadings) return false;
  loadings->PerClassFlag_Set();
  ClearPlotSpec();
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().keyMode = 0;
  PlotSpec().subModelIndex = i;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().viewId = kOutlierView;
  PlotSpec().title = "Outlier Diagnostics";
  PlotSpec().itemName = "BuildDist";
  PlotSpec().secondItemName = "BuildDistPlotDesc";
  PlotSpec().classVarIndex = classVar;
  ViewInfo* outliers = GenVectorViewInfo(id, false);
  if (!outliers) return false;
  outliers->PerClassFlag_Set();
  // The spec is not cleared after the outlier diagnostics, so this entry builds on those settings
  // and sets only some of the fields itself.
  if (AlgResAvailable(id, "OutlierDiagThresholds", sub.c_str())) {
    PlotSpec().itemCount = factors;
    PlotSpec().subModelIndex = i;
    PlotSpec().viewId = kThresholdsView;
    PlotSpec().title = "Outlier Diagnostic Thresholds";
    PlotSpec().folder1 = label;
    PlotSpec().folder2 = nullptr;
    if (!GenOutlierThresholdsItem(id)) return false;
  }
  const char* const matrices[2][2] = {{"BuildXRes", "X Residuals"}, {"BuildXReconstructed", "X Reconstructed"}};
  for (const auto& m : matrices) {
    ClearPlotSpec();
    PlotSpec().classVarIndex = classVar;
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().invalidateKeyCount = 1;
    PlotSpec().subModelIndex = i;
    PlotSpec().folder1 = label;
    PlotSpec().itemName = m[0];
    PlotSpec().title = m[1];
    ViewInfo* view = GenModelMatrixViewInfo(id, 0);
    if (!view) return false;
    view->PerClassFlag_Set();
  }
  ClearPlotSpec();
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().subModelIndex = i;
  PlotSpec().itemName = "BuildModPow";
  PlotSpec().title = "Modeling Power";
  PlotSpec().folder1 = label;
  ViewInfo* power = GenVariableVectorViewInfo(id);
  if (!power) return false;
  power->PerClassFlag_Set();
  return true;
}
