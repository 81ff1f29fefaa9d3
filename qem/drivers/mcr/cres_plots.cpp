// The MCR driver's plot entries: the eigenvalue table, scores, loadings, solution select, the
// feasible region with the reference marks of a two-source band, the source profiles and
// amounts, the residuals and, per source, the bounded profile and amounts in a numbered folder.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kPlotSource[] = "CResAlg::MakeAlgPlots";
// Column 2 of the eigenvalue matrix is the one AddEigenvaluesTable heads "Percent".
constexpr ULONG kPercentColumn = 2;
// The marks belong to the plot of the first two factors.
constexpr UINT kMarkXColumn = 1, kMarkYColumn = 2;

// Comes back empty when memory is short, so callers must test the view before they use it.
Counted<ViewInfo> matrixView(bool lineOrientation) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kPlotSource)) return view;
  view->EditPermitted(false);
  if (lineOrientation) view->DisplayOrientLinePSet(0);
  return view;
}

Counted<MvNames> serialNames(const char* prefix, ULONG n) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(n, 1u));
  if (!NoMemoryFor(names.get(), kPlotSource)) names->SetSerialNames(prefix, 0, 1);
  return names;
}

Counted<MvNames> sourceNames(ULONG n) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(n, 1u));
  if (NoMemoryFor(names.get(), kPlotSource)) return names;
  char text[32];
  for (ULONG i = 1; i <= n; ++i) {
    std::snprintf(text, sizeof text, "Source %d", int(i));
    names->Set(i, text);
  }
  return names;
}

Counted<MvNames> listNames(std::initializer_list<const char*> texts) {
  // Starts with no names because Add appends; sourceNames sizes its list to n up front because Set
  // writes by index.
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), kPlotSource)) return names;
  for (const char* t : texts) names->Add(t);
  return names;
}

void ownAxis(ViewInfo* view, MvNames* names, bool onX, const char* label) {
  if (onX) {
    view->AxisNamesXShareContents(names);
    view->NamesTypeXSet(LNT_Own);
    view->AxisLabelXOther_Set(label);
  } else {
    view->AxisNamesYShareContents(names);
    view->NamesTypeYSet(LNT_Own);
    view->AxisLabelYOther_Set(label);
  }
}

// Rows of the included samples or the included X variables of the result's exclusion set.
bool dataAxis(ViewInfo* view, AlgResultID* id, bool samples) {
  Counted<MvNames> rows = Counted<MvNames>::Hold(samples ? qemGenInclSampleNames(id->GetHXcl())
                                                         : qemGenInclXVarNames(id->GetHXcl()));
  if (!rows) return false;
  view->AxisNamesYShareContents(rows.get());
  view->NamesTypeYSet(samples ? LNT_Samples : LNT_Variables);
  return true;
}

// Once this succeeds the descriptor is on the stack, and the caller must go on to commit() without
// returning in between; the expression, name parts and reference marks are applied to the
// descriptor while it is there.
bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kPlotSource)) return false;
  plot->SetOMDisplay(title, "OM_MATRIX");
  return qemPDStackAdd(plot.get());
}

// The index goes to the verb as its argument and to the stack along with the name: the source
// number for the bounded plots, 0 for the others.
bool expression(AlgResultID* id, const char* verb, const char* name, ULONG index) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(verb, id, LONG(index), 0));
  if (NoMemoryFor(e.get(), kPlotSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, index, nullptr);
}

// The descriptor is committed in every case so that the stack is left as it was.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

}  // namespace

// Builds the entries in a fixed order and stops at the first plot that fails, returning false;
// ExtractResults then discards the whole result.
bool CResAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  // n is the number of sources, so with two sources the loop at the end makes folders 1 and 2 with
  // a profile and an amounts plot in each.
  const ULONG n = GetMaxComponents(id->GetBaseRes());
  AddResultPlotEntry(id);
  if (!AddEigenvaluesTable(id)) return false;
  {
    // The percentages are fetched once and held over this block, since the scores and the loadings
    // entries both take them.
    Counted<Vector> percent = Counted<Vector>::Hold(ResultColumnVector(id, "CurveResEigenval", kPercentColumn, 0));
    // PlotSpec() is shared state that the Gen calls work from, so it is cleared first to keep
    // settings of an earlier entry from carrying over.
    ClearPlotSpec();
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().viewId = VID_Plot3D;
    PlotSpec().itemName = "BuildCResScore";
    PlotSpec().title = "Scores";
    if (!GenFactorViewInfo(id, false, percent.get())) return false;
    if (!GenLoadingsViewInfo(id, "BuildCResLoading", n, "Loadings", nullptr, 0, VID_LinePlot, percent.get()))
      return false;
  }
  if (!GenCompSelViewInfo(id, "BuildCResSolutionSelect", "Solution Select", nullptr, 0, 0, 1, "Position"))
    return false;
  if (!AddFeasibleRegionPlot(id, "BuildCResFeasibleRegion", "CurveResNormalizedScoreBounds")) return false;
  const struct {
    const char* name;
    const char* verb;
    bool amounts;
  } sourcePlots[] = {{"Source Profiles", "BuildCResPuresShape", false},
                     {"Source Amounts", "BuildCResPuresAmount", true}};
  for (const auto& p : sourcePlots) {
    // Profiles have one row per included X variable and go on a line plot; amounts have one row
    // per included sample and go in a table.
    Counted<ViewInfo> view = matrixView(true);
    Counted<MvNames> sources = sourceNames(n);
    if (!view || !sources || !dataAxis(view.get(), id, p.amounts)) return false;
    ownAxis(view.get(), sources.get(), true, "Source");
    if (!push(p.amounts ? VID_DataTable : VID_LinePlot, view.get(), id, p.name)) return false;
    bool ok = expression(id, p.verb, p.name, 0) && qemPDStackSetNameParts(p.name, nullptr, nullptr) &&
              qemPDStackSetSelectionID(p.amounts ? "Sample" : "Variable", 0) &&
              SetInvalidationAndCompSelLabel(p.amounts, 1, id, 0, 1);
    if (!commit(id, ok)) return false;
  }
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = 0;
  PlotSpec().itemName = "BuildCResXResiduals";
  PlotSpec().title = "X Residuals";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  for (ULONG i = 1; i <= n; ++i) {
    const ULONG folder = qemAddNumberedFolder(id->GetAlgResRootHDtm(), i);
    if (folder == kNoHandle) return false;
    const std::string text = std::to_string(i);
    AddArrayPlotEntry(id->GetHXcl(), folder, text.c_str(), nullptr);
    const bool ok = AddBoundedPlot(id, i, false) && AddBoundedPlot(id, i, true);
    // Both bounded plots have committed their own descriptors by now, so this commit closes the
    // entry AddArrayPlotEntry opened for the folder.
    if (!commit(id, ok)) return false;
  }
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool CResAlg::AddEigenvaluesTable(AlgResultID* id) {
  Counted<ViewInfo> view = matrixView(true);
  Counted<MvNames> columns = listNames({"Variance", "Percent", "Cumulative"});
  Counted<MvNames> factors = serialNames("Factor", GetMaxComponents(id->GetBaseRes()));
  if (!view || !columns || !factors) return false;
  ownAxis(view.get(), columns.get(), true, "Variance");
  ownAxis(view.get(), factors.get(), false, "Factor");
  if (!push(VID_DataTable, view.get(), id, "Eigenvalues")) return false;
  // The rows are factors, not samples or variables, so the selection ID is "No Select".
  const bool ok = expression(id, "BuildCResEigenVal", "Eigenvalues", 0) &&
                  qemPDStackSetNameParts("Eigenvalues", nullptr, nullptr) && qemPDStackSetSelectionID("No Select", 0);
  return commit(id, ok);
}

// Serves runs and predictions alike: MakeAlgPlots passes the run's verb and bounds, BuildPdtItems
// the verb for predicted scores and the copy of the model's bounds.
bool CResAlg::AddFeasibleRegionPlot(AlgResultID* id, const char* verb, const char* boundsItem) {
  const ULONG n = GetMaxComponents(id->GetBaseRes());
  Counted<ViewInfo> view = matrixView(false);
  Counted<MvNames> factors = serialNames("Factor", n);
  if (!view || !factors || !dataAxis(view.get(), id, true)) return false;
  ownAxis(view.get(), factors.get(), true, "Factor");
  if (!push(VID_Scatter2D, view.get(), id, "Feasible Region")) return false;
  bool ok = expression(id, verb, "Feasible Region", 0) && qemPDStackSetNameParts("Feasible Region", nullptr, nullptr) &&
            qemPDStackSetSelectionID("Sample", 0) && SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  // The marks are set before commit(), while the descriptor is still on the stack, and their
  // absence does not fail the plot.
  if (ok && n == 2 && AlgResAvailable(id, boundsItem, nullptr)) {
    RefLineTable* marks = GenFeasibleRegionMarks(dynamic_cast<Matrix*>(qemGetAlgResult(id, boundsItem, nullptr)));
    // The stack keeps the marks when it accepts them; a refused table still belongs to this
    // function and is deleted here.
    if (marks && !qemPDStackSetRefLines(marks)) delete marks;
  }
  return commit(id, ok);
}

// The source counts from 1 and is both the verb's argument and the second part of the name, so
// source 2 gives "Bounded Source Profile" with "2".
bool CResAlg::AddBoundedPlot(AlgResultID* id, ULONG source, bool amounts) {
  const char* name = amounts ? "Bounded Source Amount" : "Bounded Source Profile";
  Counted<ViewInfo> view = matrixView(true);
  Counted<MvNames> bounds = listNames({"Inner Bound", "Outer Bound"});
  if (!view || !bounds || !dataAxis(view.get(), id, amounts)) return false;
  ownAxis(view.get(), bounds.get(), true, "Bound Item");
  if (!push(amounts ? VID_DataTable : VID_LinePlot, view.get(), id, name)) return false;
  const std::string text = std::to_string(source);
  bool ok = expression(id, amounts ? "BuildCResBoundedConc" : "BuildCResBoundedProfile", name, source) &&
            qemPDStackSetNameParts(name, text.c_str(), nullptr) &&
            qemPDStackSetSelectionID(amounts ? "Sample" : "Variable", 0);
  if (ok && amounts) ok = SetInvalidationAndCompSelLabel(true, 0, nullptr, 0, 0);
  return commit(id, ok);
}

RefLineTable* CResAlg::GenFeasibleRegionMarks(Matrix* bounds) {
  if (!bounds || bounds->GetCols() < 2 || bounds->GetRows() < 4) return nullptr;
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, "CResAlg::GenFeasibleRegionMarks")) return nullptr;
  auto x = [&](ULONG point) { return bounds->Get(1, point); };
  auto y = [&](ULONG point) { return bounds->Get(2, point); };
  // The direction is taken from point 4 to point 1. With point 1 at (3, 1) and point 4 at (1, -1),
  // dx and dy are both 2 and the angle is 45 degrees.
  const float dx = x(1) - x(4), dy = y(1) - y(4);
  // atan2 keeps the quadrant and copes with dx = 0, where dy / dx would divide by zero.
  const float angle = std::atan2(dy, dx) * float(180.0 / 3.14159265358979323846);
  lines->add(x(2), y(2), angle, kMarkXColumn, kMarkYColumn);
  // These are half sizes, so a rectangle is 2% of dx wide and 1% of dy high. With dx = dy = 2, hx
  // is 0.02 and hy 0.01, and the mark at (3, 1) spans 2.98 to 3.02 by 0.99 to 1.01.
  const float hx = 0.01f * dx, hy = 0.005f * dy;
  for (ULONG point : {1u, 4u, 2u, 3u})
    lines->AddRect(x(point) - hx, y(point) - hy, x(point) + hx, y(point) + hy, kMarkXColumn, kMarkYColumn);
  return lines;
}
