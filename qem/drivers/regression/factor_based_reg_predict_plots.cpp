// The plot entries of a factor regression's prediction: the predicted Ys of every model Y, the error
// analysis when the target measures one of them, and under each Y its factor selection, scores,
// outliers, fit, residual and reconstructed X, contributions and OSC products.
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

// A model Y's sub-result is stored under its number written in decimal, so y = 3 is looked up as
// "3". A missing item, an item of another type or one without a name all give an empty string, so
// the caller never has to test for null.
std::string yNameOf(AlgResultID* id, ULONG y) {
  const std::string digits = std::to_string(y);
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
  Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->YName_GenRef() : nullptr);
  return name && name->Text() ? name->Text() : "";
}

// Null here makes BuildPdtPlots treat every Y as unmeasured and, without an overview step, skip
// the error analysis.
Vector* matchOf(AlgResultID* id) {
  return qemAlgResAvailable(id, "YVar Name Match", nullptr)
             ? dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr))
             : nullptr;
}

}  // namespace

// Clears the plot spec before filling it, so no setting of the previously built plot carries over
// into this one.
bool FactorBasedReg::AddPdtMatrixPlot(AlgResultID* id, const char* builder, const char* title, ULONG y) {
  ClearPlotSpec();
  PlotSpec().itemName = builder;
  PlotSpec().title = title;
  PlotSpec().subModelIndex = y;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = 1;
  // BuildPdtYPlots sets the folder text before it calls here, which puts the entry under the Y
  // being built.
  PlotSpec().folder1 = FolderText().c_str();
  return GenModelMatrixViewInfo(id, 0) != nullptr;
}

// y counts from 1. The first step that fails ends the work for this Y, and the entries added up to
// then are not taken back here.
bool FactorBasedReg::BuildPdtYPlots(AlgResultID* id, ULONG y, ULONG viewKind, ULONG factors, ULONG osc, bool measured) {
  SetFolderText(yNameOf(id, y));
  const char* folder = FolderText().c_str();
  const ULONG sub = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), y);
  if (sub == kNoHandle) return false;
  AddArrayPlotEntry(id->GetHXcl(), sub, folder, nullptr);
  const std::string digits = std::to_string(y);
  const FactorRegTable& t = Table();
  // A Factor Select item that is absent is passed over without failing, unless the table asks for
  // the plot in every case.
  if ((t.pdtFactorSelectAlways || AlgResAvailable(id, "Factor Select", digits.c_str())) &&
      !GenCompSelViewInfo(id, "BuildPdtSE", "Factor Select", folder, y, viewKind, 1, "Factor"))
    return false;
  // When the table limits the fit to measured Ys, an unmeasured Y gets no fit plot and that still
  // counts as success.
  const bool fit = !t.pdtFitOfMeasuredOnly || measured;
  return BuildScoresPlot(id, y, folder, true) && BuildOutlierPlot(id, y, folder, true) &&
         (!fit || BuildPdtYFitPlot(id, y, measured)) && AddPdtMatrixPlot(id, "BuildPdtXRes", "X Residuals", y) &&
         AddPdtMatrixPlot(id, "BuildPdtXRecon", "X Reconstructed", y) &&
         BuildContributionPlots(id, factors, y, true) && (osc < 1 || BuildOSCPlots(id, y, osc, true));
}

bool FactorBasedReg::BuildPdtPlots(AlgResultID* id, const PdtOverviewStep& overview) {
  ResetPlotState();
  if (!id) return false;
  AddResultPlotEntry(id);
  BaseRes* result = id->GetBaseRes();
  if (!result || !RecordOf(result)) return false;
  if (!BuildPdtYPredictionsPlot(id)) return false;
  const ULONG ys = GetNumSubModels(result), osc = GetOSCComponents(result), factors = GetMaxComponents(result);
  const bool validated = GetValidation(result) != VALIDATING_NONE;
  Vector* match = matchOf(id);
  // A given overview step replaces both the error analysis and the adjusted X block below. It
  // receives match, which can be null.
  if (overview) {
    if (!overview(match)) return false;
  } else {
    bool any = false;
    // The entries count from 1. With match {0, 2, 0} the error analysis is built, and further down
    // only Y 2 is passed on as measured.
    for (ULONG i = 1; match && i <= match->Size(); ++i) any = any || match->Get(i) != 0;
    if (any && !BuildPdtErrorAnalysisPlot(id)) return false;
    if (AlgResAvailable(id, "AdjustedTransformedXBlock", nullptr) && !AddAdjustedXBlockItem(id)) return false;
  }
  const ULONG viewKind = validated ? 4 : 3;
  for (ULONG y = 1; y <= ys; ++y) {
    // A match vector shorter than the number of Ys leaves the remaining Ys unmeasured.
    const bool measured = match && y <= match->Size() && match->Get(y) > 0;
    const bool made = BuildPdtYPlots(id, y, viewKind, factors, osc, measured);
    // Runs before made is tested, so the commit also happens for a Y whose plots failed.
    qemPDStackCommit(id->GetAlgResRootDatum());
    if (!made) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
