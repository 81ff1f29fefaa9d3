// The SIMCA run entries the driver builds itself: class projections, class distances with their
// threshold lines, the distance-threshold table, the predicted classes, the misclassifications
// and the interclass tables. Each is a matrix view that is not editable, committed under the
// result root whether or not its steps succeeded, so that the plot stack is left as found.
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/simca.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSource[] = "SIMCAAlg::MakeAlgPlots";
// Selection id for tables whose rows are classes; the entries with samples on their rows use
// "Sample".
constexpr char kNoSelect[] = "No Select SIMCA (temp)";

// On a memory shortage the holder comes back empty, and each caller tests it before use.
Counted<ViewInfo> tableView(bool integers) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  if (integers) view->IntegerDisplayMark(true);
  return view;
}

// Sets the names, their type and the label together for one axis. It fails only on null names,
// which lets callers pass a generator's result straight in.
bool ownAxis(ViewInfo* view, MvNames* names, bool onX, const char* label) {
  if (!names) return false;
  if (onX) {
    view->AxisNamesXShareContents(names);
    view->NamesTypeXSet(LNT_Own);
    view->AxisLabelXOther_Set(label);
  } else {
    view->AxisNamesYShareContents(names);
    view->NamesTypeYSet(LNT_Own);
    view->AxisLabelYOther_Set(label);
  }
  return true;
}

bool sampleAxis(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!samples) return false;
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  return true;
}

// The turning point of each entry: before push succeeds a caller may simply return false, but
// after it each path must reach commit, or the entry would stay open on the stack and later ones
// would be filed under it.
bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, "OM_MATRIX");
  return qemPDStackAdd(plot.get());
}

// The data expression, named name, and the display name alone as the name parts.
bool data(AlgResultID* id, const char* item, const char* name, const char* title) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item, id, 0, 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr) &&
         qemPDStackSetNameParts(title, nullptr, nullptr);
}

// Sets a second expression beside the one for the data. It applies to the entry just pushed, so it
// has to come between push and commit.
bool plotExpression(AlgResultID* id, const char* item) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item, id, 0, 0));
  return !NoMemoryFor(e.get(), kSource) && qemPDStackSetExpression(e.get(), id);
}

// The commit stands to the left of && so that it runs even when ok is false; the other way round,
// a failed entry would stay on the stack.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

// Every class invalidates the entry, on class-variable changes too when onClassVar is set.
bool everyClass(SIMCAAlg* driver, AlgResultID* id, bool onClassVar) {
  const ULONG classes = driver->GetNumSubModels(id->GetBaseRes());
  bool ok = true;
  // The call comes before && ok, so one failure does not keep later classes from being registered:
  // if class 2 of 3 fails, class 3 is still handled and the result is false.
  for (ULONG i = 1; i <= classes; ++i) ok = driver->SetInvalidationAndCompSelLabel(onClassVar, classes, id, i, 0) && ok;
  return ok;
}

}  // namespace

bool SIMCAAlg::AddClassProjections(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> pcs = Counted<MvNames>::Hold(new MvNames(3u, 1u));
  if (!view || NoMemoryFor(pcs.get(), kSource) || !sampleAxis(view.get(), id)) return false;
  pcs->SetSerialNames("PC", 0, 1);
  ownAxis(view.get(), pcs.get(), true, "PC");
  // Reference points are asked for only when the run allows 3 or more factors. This happens before
  // push, so a missing answer can return at once with nothing to commit.
  if (GetMaxComponents(id->GetBaseRes()) > 2) {
    Counted<Matrix> points = Counted<Matrix>::Hold(ServerMatrix(id, SIMCA_ITEM_REFERENCE_POINTS, 0, nullptr));
    if (!points || !view->RefPointsShareContents(points.get())) return false;
  }
  if (!push(VID_Plot3D, view.get(), id, "Class Projections")) return false;
  bool ok =
      data(id, "BuildGPCAScores", "GlobalPCAProjection", "Class Projections") && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  return commit(id, ok);
}

bool SIMCAAlg::AddClassDistances(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> classes = Counted<MvNames>::Adopt(GenClassFactorNames(id));
  // The order of these tests matters, since ownAxis has to reject null names before Size is called
  // on them below.
  if (!view || !ownAxis(view.get(), classes.get(), true, "Class") || !sampleAxis(view.get(), id)) return false;
  // Set for the tables whose x names carry the chosen factor count after "@", since those names
  // have to be replaced when the count changes.
  view->NamesXModPermit(true);
  // One or two classes go into a single scatter plot; from 3 on the array plot is used.
  const ULONG viewId = classes->Size() < 3 ? VID_Scatter2D : VID_ArrayPlot;
  if (!push(viewId, view.get(), id, "Class Distances")) return false;
  bool ok = data(id, "BuildAllDist", "Class Distances", "Class Distances") &&
            plotExpression(id, "BuildAllDistPlotDesc") && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && everyClass(this, id, true);
  // The lines are an extra: when none can be made or the plot refuses them, ok is unchanged and
  // the entry is committed as it is.
  if (RefLineTable* lines = ok ? GenDistanceThresholdLines(id) : nullptr)
    if (!qemPDStackSetRefLines(lines)) delete lines;
  return commit(id, ok);
}

bool SIMCAAlg::AddDistanceThresholdsTable(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> classes = Counted<MvNames>::Adopt(GenThresholdClassNames(id));
  Counted<MvNames> factors = Counted<MvNames>::Adopt(GenThresholdFactorNames(id));
  if (!view || !ownAxis(view.get(), classes.get(), true, "Class") ||
      !ownAxis(view.get(), factors.get(), false, "Factor"))
    return false;
  if (!push(VID_DataTable, view.get(), id, "Class Distance Thresholds")) return false;
  // Points at the stored result directly, not through an expression, and registers no class to
  // invalidate it; its class names hold no factor count that could go stale.
  const bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), "DistanceThresholds", nullptr) &&
                  qemPDStackSetNameParts("Class Distance Thresholds", nullptr, nullptr);
  return commit(id, ok);
}

bool SIMCAAlg::AddClassPredicted(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> columns = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (!view || NoMemoryFor(columns.get(), kSource) || !sampleAxis(view.get(), id)) return false;
  columns->Add("Best");
  columns->Add("NextBest");
  ownAxis(view.get(), columns.get(), true, "Class");
  if (!push(VID_DataTable, view.get(), id, "Class Predicted")) return false;
  bool ok =
      data(id, "BuildSelfPredClass", "Class Predicted", "Class Predicted") && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && everyClass(this, id, true);
  return commit(id, ok);
}

bool SIMCAAlg::AddMisclassifications(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> predicted = Counted<MvNames>::Adopt(GenMisclassColumnNames(id));
  Counted<MvNames> actual = Counted<MvNames>::Adopt(GenMisclassRowNames(id));
  // Columns outnumber rows by one because of "No match": 3 classes give 4 columns and 3 rows.
  if (!view || !ownAxis(view.get(), predicted.get(), true, "Class") ||
      !ownAxis(view.get(), actual.get(), false, "Class"))
    return false;
  view->NamesXModPermit(true);
  if (!push(VID_DataTable, view.get(), id, "Misclassifications")) return false;
  bool ok = data(id, "BuildSelfPredMisClass", "Misclassifications", "Misclassifications") &&
            plotExpression(id, "BuildSelfPredMisClassPlotDesc") && qemPDStackSetSelectionID(kNoSelect, 0);
  // Passes false, so unlike the class distances this entry is not set to be invalidated by
  // class-variable changes.
  ok = ok && everyClass(this, id, false);
  return commit(id, ok);
}

// Serves both interclass tables; title is at once the plot's title, the expression's name and the
// display name. Columns read like "CS3@2" and rows like "CS3", so only the x names need to be open
// to change.
bool SIMCAAlg::AddInterclassTable(AlgResultID* id, const char* title, const char* item, const char* plotItem) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> columns = Counted<MvNames>::Adopt(GenClassFactorNames(id));
  Counted<MvNames> rows = Counted<MvNames>::Adopt(GenClassLabelNames(id));
  if (!view || !ownAxis(view.get(), columns.get(), true, "Class") || !ownAxis(view.get(), rows.get(), false, "Class"))
    return false;
  view->NamesXModPermit(true);
  if (!push(VID_DataTable, view.get(), id, title)) return false;
  bool ok = data(id, item, title, title) && plotExpression(id, plotItem) && qemPDStackSetSelectionID(kNoSelect, 0);
  ok = ok && everyClass(this, id, false);
  return commit(id, ok);
}
