// The plot entries of a factor regression's run: the preprocessed X, then under each Y its
// calibration plots, what the regression adds for a Y, its contributions and OSC products, then
// the ranked transfer samples and the notes.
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

namespace {

// The Y name of sub-result y, or an empty text.
std::string yNameOf(AlgResultID* id, ULONG y) {
  const std::string digits = std::to_string(y);
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
  Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->YName_GenRef() : nullptr);
  return name && name->Text() ? name->Text() : "";
}

}  // namespace

bool FactorBasedReg::BuildRunPlots(AlgResultID* id, const YPlotsStep& ownYPlots, const RunOverviewStep& overview) {
  const FactorRegTable& t = Table();
  if (!id) return false;
  AddResultPlotEntry(id);
  ResetPlotState();
  BaseRes* result = id->GetBaseRes();
  const ULONG ys = GetNumSubModels(result), osc = GetOSCComponents(result), factors = GetMaxComponents(result);
  const bool validated = GetValidation(result) != VALIDATING_NONE;
  ClearPlotSpec();
  PlotSpec().itemName = "FetchXPreprocessed";
  PlotSpec().title = "X Preprocessed";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  if (overview && !overview()) return false;
  const ULONG shownColumn = validated ? t.validatedShownColumn : 1;
  // Classes are no data columns: their folders carry the class number.
  if (!t.classYs && !BuildYColumnTable(id, ys)) return false;
  for (ULONG y = 1; y <= ys; ++y) {
    SetFolderText(YFolderText(t.classYs ? y : YColumn(y), yNameOf(id, y).c_str()));
    if (!BuildCalibPlots(id, y, shownColumn, validated ? 1 : 0)) return false;
    if (ownYPlots && !ownYPlots(y, FolderText().c_str(), factors)) return false;
    if (!BuildContributionPlots(id, factors, y, false)) return false;
    if (osc > 0 && !BuildOSCPlots(id, y, osc, false)) return false;
    qemPDStackCommit(id->GetAlgResRootDatum());
  }
  if (t.calibTransfer && AlgResAvailable(id, "BestOrderOfSamples", nullptr) && !BuildRankedTransferPlot(id))
    return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
