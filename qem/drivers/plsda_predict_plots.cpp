// The PLS-DA driver's plot entries of a prediction: the predicted dummies of every class, the
// class predictions, the misclassification table when the target holds one of the model's
// classes, and under each class its factor selection, scores, outliers, fit (for a class the
// target holds), residual and reconstructed X, contributions and OSC products.
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/plsda_alg.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

// Builds the plot entries of a prediction, first those for the whole result and then one folder
// for each class. BuildPdtItems reads the model's numbers from the set record and the name match
// from the result, and BuildPdtClassPlots adds one class's entries in order, stopping at the first
// that fails. The folder text and the plot specification are driver state shared by these steps,
// so each class sets its folder before any entry is made.
std::string classNameOf(AlgResultID* id, ULONG cls) {
  const std::string digits = std::to_string(cls);
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
  Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->YName_GenRef() : nullptr);
  return name && name->Text() ? name->Text() : "";
}

Vector* matchOf(AlgResultID* id) {
  return qemAlgResAvailable(id, "YVar Name Match", nullptr)
             ? dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr))
             : nullptr;
}

}  // namespace

// The specification is shared by all entries, so it is cleared first; otherwise a field set for
// the previous plot would carry over. folder1 points into the driver's folder text, which must not
// change until the view is made.
bool PLSDAalg::AddPdtClassMatrixPlot(AlgResultID* id, const char* builder, const char* title, ULONG cls) {
  ClearPlotSpec();
  PlotSpec().itemName = builder;
  PlotSpec().title = title;
  PlotSpec().subModelIndex = cls;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = 1;
  PlotSpec().folder1 = FolderText().c_str();
  return GenModelMatrixViewInfo(id, 0) != nullptr;
}

bool PLSDAalg::BuildPdtClassPlots(AlgResultID* id, ULONG cls, ULONG viewKind, ULONG factors, ULONG osc,
                                  bool measured) {
  SetFolderText(classNameOf(id, cls));
  // Taken after SetFolderText, because the pointer refers to that text and a later change could
  // leave it dangling.
  const char* folder = FolderText().c_str();
  const ULONG sub = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), cls);
  if (sub == kNoHandle) return false;
  AddArrayPlotEntry(id->GetHXcl(), sub, folder, nullptr);
  if (!GenCompSelViewInfo(id, "BuildPdtSE", "Factor Select", folder, cls, viewKind, 1, "Factor")) return false;
  return BuildScoresPlot(id, cls, folder, true) && BuildOutlierPlot(id, cls, folder, true) &&
         (!measured || BuildPdtYFitPlot(id, cls, true)) &&
         AddPdtClassMatrixPlot(id, "BuildPdtXRes", "X Residuals", cls) &&
         AddPdtClassMatrixPlot(id, "BuildPdtXRecon", "X Reconstructed", cls) &&
         BuildContributionPlots(id, factors, cls, true) && (osc < 1 || BuildOSCPlots(id, cls, osc, true));
}

bool PLSDAalg::BuildPdtItems(AlgResultID* id) {
  // Folder text and Y columns left from another result are cleared before anything can return.
  ResetPlotState();
  if (!id) return false;
  AddResultPlotEntry(id);
  BaseRes* result = id->GetBaseRes();
  if (!result || !RecordOf(result)) return false;
  if (!BuildPdtYPredictionsPlot(id)) return false;
  const ULONG classes = GetNumSubModels(result), osc = GetOSCComponents(result);
  const ULONG factors = GetMaxComponents(result);
  const bool validated = GetValidation(result) != VALIDATING_NONE;
  Vector* match = matchOf(id);
  double held = 0;
  // The match holds a positive value for a class found in the target. With 0, 1, 0 the sum is 1,
  // so the misclassification table is added and class 2 alone gets a fit plot; with all zeros
  // neither appears.
  for (ULONG i = 1; match && i <= match->Size(); ++i) held += match->Get(i);
  if (!AddClassPredictedEntry(id, true)) return false;
  if (held > 0 && !AddMisclassificationEntry(id, true)) return false;
  // In GenVarianceColumnNames kind 4 is the RMSEV column alone and kind 3 the RMSEC column alone.
  const ULONG viewKind = validated ? 4 : 3;
  for (ULONG c = 1; c <= classes; ++c) {
    const bool measured = match && c <= match->Size() && match->Get(c) > 0;
    const bool made = BuildPdtClassPlots(id, c, viewKind, factors, osc, measured);
    // The commit comes before the test of made, so entries a class pushed before failing are
    // committed as well.
    qemPDStackCommit(id->GetAlgResRootDatum());
    if (!made) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
