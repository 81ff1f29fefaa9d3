// The ALS driver's plot entries for a run: solution select, scores, loadings, the four source
// plots and the residual and reconstruction matrices.
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kPlotSource[] = "ALSAlg::MakeAlgPlots";
constexpr ULONG kPercentColumn = 2;
constexpr ULONG kSolutionKind = 5;

struct SourcePlot {
  const char* name;
  const char* verb;
  bool amounts;  // rows are the included samples; else the included X variables
};
// The order matters: MakeAlgPlots decides by index which entries are required, so a new optional
// plot belongs after the first two.
constexpr SourcePlot kSourcePlots[] = {{"Source Amounts", "BuildALSAmount", true},
                                       {"Source Profiles", "BuildALSProfile", false},
                                       {"Initial Amounts", "BuildALSAmountInitial", true},
                                       {"Initial Profiles", "BuildALSProfileInitial", false}};
// The first two are the solution itself and stop the plots when they fail.
constexpr ULONG kRequiredSourcePlots = 2;

}  // namespace

// Builds the entries in the order they are filed. A failed solution select, scores, loadings,
// required source plot or matrix plot ends the work with false, and the entries after it are not
// made.
bool ALSAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  // A run without a stored lack of fit gets kind 0, so the solution select plot does not count on
  // that column.
  const ULONG kind = AlgResAvailable(id, "ALSLackOfFit", nullptr) ? kSolutionKind : 0;
  if (!GenCompSelViewInfo(id, "BuildALSSolutionSelect", "Solution Select", nullptr, 0, kind, 1, "# of Sources"))
    return false;
  {
    // The scores and the loadings share this one percent vector, and the block drops the reference
    // once both are made.
    Counted<Vector> percent = Counted<Vector>::Hold(ResultColumnVector(id, "ALSEigenval", kPercentColumn, 0));
    // The plot spec is shared state that the view generators read, so it is cleared before its
    // fields are filled; otherwise settings of an earlier plot would carry over.
    ClearPlotSpec();
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().viewId = VID_Plot3D;
    PlotSpec().itemName = "BuildALSScore";
    PlotSpec().title = "Scores";
    if (!GenFactorViewInfo(id, false, percent.get())) return false;
    if (!GenLoadingsViewInfo(id, "BuildALSLoading", GetMaxComponents(id->GetBaseRes()), "Loadings", nullptr, 0,
                             VID_LinePlot, percent.get()))
      return false;
  }
  for (ULONG i = 0; i < sizeof kSourcePlots / sizeof kSourcePlots[0]; ++i) {
    const SourcePlot& p = kSourcePlots[i];
    // The plot is tried first and its index tested after, so a failure at index 2 or 3, the
    // initial estimates, just leaves that plot out.
    if (!AddSourcePlot(id, p.name, p.verb, p.amounts) && i < kRequiredSourcePlots) return false;
  }
  const char* const matrices[2][2] = {{"GetALSXResid", "X Residuals"}, {"GetALSXRecon", "X Reconstructed"}};
  for (const auto& m : matrices) {
    ClearPlotSpec();
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().invalidateKeyCount = 1;
    PlotSpec().modelColumnsOnly = 0;
    PlotSpec().itemName = m[0];
    PlotSpec().title = m[1];
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// The entry is put on the descriptor stack, given its expression, name and selection, and then
// committed. With at most 4 sources and 30 included samples, the amounts plot has "Source 1" to
// "Source 4" along X and 30 sample names along Y.
bool ALSAlg::AddSourcePlot(AlgResultID* id, const char* name, const char* verb, bool amounts) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kPlotSource)) return false;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  // Always as many sources as the run resolved at most, whatever number is chosen.
  Counted<MvNames> sources = Counted<MvNames>::Adopt(GenSourceNames(GetMaxComponents(id->GetBaseRes())));
  // The row names come from the result's own exclusion set, so they match the samples or variables
  // that were included in the run.
  Counted<MvNames> rows = Counted<MvNames>::Hold(amounts ? qemGenInclSampleNames(id->GetHXcl())
                                                         : qemGenInclXVarNames(id->GetHXcl()));
  // Nothing is on the descriptor stack yet, so returning here needs no commit.
  if (!sources || !rows) return false;
  view->AxisNamesXShareContents(sources.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisLabelXOther_Set("Source");
  view->AxisNamesYShareContents(rows.get());
  view->NamesTypeYSet(amounts ? LNT_Samples : LNT_Variables);
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(VID_LinePlot, VCL_Matrix, view.get(), id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kPlotSource)) return false;
  plot->SetOMDisplay(name, "OM_MATRIX");
  if (!qemPDStackAdd(plot.get())) return false;
  // The entry holds the verb and the result it applies to, not a finished matrix.
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(verb, id, 0, 0));
  bool ok = !NoMemoryFor(e.get(), kPlotSource) &&
            qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr) &&
            qemPDStackSetNameParts(name, nullptr, nullptr) && qemPDStackSetSelectionID(amounts ? "Sample" : "Variable", 0);
  if (ok) ok = SetInvalidationAndCompSelLabel(amounts, 1, id, 0, 0);
  // A failed step still takes the descriptor off the stack.
  Datum* filed = qemPDStackCommit(id->GetAlgResRootDatum());
  // True needs both: every step passed and the commit returned a datum.
  return ok && filed;
}
