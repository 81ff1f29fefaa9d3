// The plots of a factor-regression prediction (Y predictions, error analysis, the Y fit of each
// Y), the threshold lines of the outlier plots and the invalidation every Y shares.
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
#include "qem/views/view_info.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using namespace regression_plot_parts;

namespace {

// Most builders here assemble a descriptor by hand: view, push, expression, names, invalidation
// and, where they apply, reference lines, then a commit on each path that got past the push. The
// prediction table and the error analysis cover all Ys at once and tie themselves to each one
// through SetInvalidationForAllYs, while the Y fit is made for a single Y. The prediction table is
// pushed without column names; SetPdtYPredictionsNames puts them on the view of the current
// descriptor. AddOutlierThresholdLines only fills a table that its caller owns.
constexpr const char* kErrorRows[] = {"RMSEP", "SEP", "Bias", "PRESS", "r", "Factors", "Slope", "Intercept",
                                      "ModelESS"};

CalibSubResTR* subRecord(AlgResultID* id, ULONG i) {
  // Sub-results are filed under their Y number as text, the way PredictY stores them. No id, no
  // such entry or an entry of another type all give null, which callers have to expect.
  auto* sub = id ? dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits(i).c_str(), nullptr)) : nullptr;
  return sub ? sub->GetAlgResTR() : nullptr;
}

// Element i of a name-match item, a vector or a one-column matrix; 0 when absent.
float matchOf(AlgResultID* id, ULONG i) {
  // Callers can't tell a missing item from an unmatched Y, as both give 0, and both mean that the
  // Y has no measured values to compare with.
  DataType* item = itemOf<DataType>(id, "YVar Name Match", 0);
  if (auto* v = dynamic_cast<Vector*>(item)) return i <= v->Size() ? v->Get(i) : 0.0f;
  if (auto* m = dynamic_cast<Matrix*>(item)) return m->GetCols() >= 1 && i <= m->GetRows() ? m->Get(1, i) : 0.0f;
  return 0.0f;
}

}  // namespace

// --- threshold lines and invalidation ---

void FactorBasedReg::AddOutlierThresholdLines(RefLineTable* table, Vector* thresholds, bool prediction) {
  if (!table || !thresholds) return;
  // Thresholds count from 1. A vector that is too short yields 0 for the missing ones, which puts
  // their lines at zero instead of reading past the end.
  auto t = [&](ULONG k) { return k <= thresholds->Size() ? thresholds->Get(k) : 0.0f; };
  if (prediction) {
    // Threshold k belongs to column k and is drawn twice: level where the column is on the Y axis,
    // upright where it is on the X axis. With 0.95 as threshold 4, that is a level line at 0.95
    // for column 4 and an upright one at 0.95.
    for (ULONG k : {4u, 3u, 1u, 2u}) {
      table->add(0, t(k), 0, kAnyColumn, k);
      table->add(t(k), 0, 90, k, kAnyColumn);
    }
    return;
  }
  // Columns: 1 Mahalanobis distance, 2 studentized residual (limits at both signs), 3 F ratio,
  // 4 probability, 5 leverage.
  table->add(t(1), -5, 90, 1, kAnyColumn);
  table->add(t(1), -5, 0, 1, 1);
  table->add(-t(2), 0, 90, 2, kAnyColumn);
  table->add(0, -t(2), 0, 2, 2);
  table->add(t(2), 0, 90, 2, kAnyColumn);
  table->add(0, t(2), 0, 2, 2);
  table->add(t(4), 0, 90, 4, kAnyColumn);
  table->add(0, t(4), 0, 4, 4);
  table->add(t(5), 0, 90, 5, kAnyColumn);
  table->add(0, t(5), 0, 5, 5);
  table->add(t(3), 0, 90, 3, kAnyColumn);
  table->add(0, t(3), 0, kAnyColumn, 3);
}

bool FactorBasedReg::SetInvalidationForAllYs(AlgResultID* id, bool flag) {
  const ULONG ys = GetNumSubModels(id ? id->GetBaseRes() : nullptr);
  // Each call passes the total number of Ys beside the Y's own number, where the plots of a single
  // Y pass 1. The loop stops at the first Y refused, and the earlier ones keep their setting.
  for (ULONG i = 1; i <= ys; ++i)
    if (!SetInvalidationAndCompSelLabel(flag, ys, id, i, 0)) return false;
  return true;
}

// --- prediction plots ---

bool FactorBasedReg::BuildPdtYPredictionsPlot(AlgResultID* id) {
  if (!id) return false;
  const ULONG ys = GetNumSubModels(id->GetBaseRes());
  Counted<ViewInfo> view = newView();
  if (!view || !sampleAxis(view.get(), id)) return false;
  view->NamesXModPermit(true);
  view->AxisLabelXOther_Set("Y");
  // With a single Y there is no second column to plot it against, so the scatter axes are set to
  // index 0 on X and column 1 on Y.
  if (ys == 1) view->IdxAxisXScat_Set(0), view->IdxAxisYScat_Set(1);
  if (!push(VID_DataTable, view.get(), id, "Y Predictions", "OM_VECTOR")) return false;
  // Y index 0 files the table at the result root, since it belongs to no single Y.
  bool ok = expression(id, "BuildPdtYPredAll", "Y Predictions", 0);
  ok = qemPDStackSetNameParts("Y Predictions", nullptr, nullptr) && ok;
  Counted<Expression> desc = Counted<Expression>::Hold(new Expression("BuildPdtYPredAllPlotDesc", id, 0, 0));
  ok = desc && qemPDStackSetExpression(desc.get(), id) && ok;
  ok = ok && SetInvalidationForAllYs(id, true);
  ok = ok && qemPDStackSetSelectionID("Sample", 0);
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kSource)) return commit(id, false);
  // The model's range of each Y.
  for (ULONG k = 1; k <= ys; ++k) {
    // A Y without a record gets 0 for both limits. For a range of 2 to 9, level lines at 2 and 9
    // show whenever column k is on the Y axis, the upright ones only when it is on both axes.
    CalibSubResTR* r = subRecord(id, k);
    const float lower = r ? r->GetYMin() : 0.0f, upper = r ? r->GetYMax() : 0.0f;
    lines->add(0, lower, 0, kAnyColumn, k);
    lines->add(lower, 0, 90, k, k);
    lines->add(0, upper, 0, kAnyColumn, k);
    lines->add(upper, 0, 90, k, k);
  }
  ok = ok && qemPDStackSetRefLines(lines);
  if (!ok) delete lines;
  return commit(id, ok);
}

bool FactorBasedReg::SetPdtYPredictionsNames(AlgResultID* id) {
  // This works on the view of the descriptor being filled, so it has to run while one is there;
  // without it the method returns false.
  ViewInfo* view = qemPDViewInfo();
  if (!id || !view) return false;
  const ULONG ys = GetNumSubModels(id->GetBaseRes());
  Counted<MvNames> names = newNames();
  if (!names) return false;
  for (ULONG i = 1; i <= ys; ++i) {
    // A Y named Fat with 4 optimal factors becomes Fat@4. The number is read at each call, so the
    // names follow a changed factor choice once this runs again.
    const std::string text = yName(id, i) + "@" + std::to_string(GetOptimalFactors(id, i));
    names->Add(text.c_str());
  }
  view->AxisNamesXShareContents(names.get());
  view->NamesTypeXSet(LNT_Own);
  return true;
}

bool FactorBasedReg::BuildPdtErrorAnalysisPlot(AlgResultID* id) {
  if (!id) return false;
  const ULONG ys = GetNumSubModels(id->GetBaseRes());
  Counted<MvNames> columns = newNames();
  Counted<MvNames> rows = newNames();
  Counted<ViewInfo> view = newView();
  if (!columns || !rows || !view) return false;
  // Only the Ys the predicted data measure.
  for (ULONG i = 1; i <= ys; ++i)
    if (matchOf(id, i) != 0.0f) columns->Add(yName(id, i).c_str());
  // The rows are labelled by position alone, so the order of kErrorRows has to agree with the
  // order of the values that BuildPdtErrorAnalysis delivers.
  for (const char* row : kErrorRows) rows->Add(row);
  if (ys == 1) view->IdxAxisXScat_Set(0), view->IdxAxisYScat_Set(1);
  ownAxis(view.get(), columns.get(), true, "Y");
  ownAxis(view.get(), rows.get(), false, "Error Item");
  if (!push(VID_DataTable, view.get(), id, "Error Analysis", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtErrorAnalysis", "Error Analysis", 0);
  ok = qemPDStackSetNameParts("Error Analysis", nullptr, nullptr) && ok;
  // Ys left out of the columns are still included here, so the table depends on each Y of the
  // model.
  ok = ok && SetInvalidationForAllYs(id, true);
  return commit(id, ok);
}

bool FactorBasedReg::BuildPdtYFitPlot(AlgResultID* id, ULONG y, bool measured) {
  if (!id) return false;
  const bool plsda = GetAlgoID() == kPLSDAAlgoID;
  Counted<MvNames> columns = newNames();
  Counted<ViewInfo> view = newView();
  if (!columns || !view || !sampleAxis(view.get(), id)) return false;
  ULONG viewId = VID_Scatter2D;
  bool lines = true;
  // This case comes before the test of measured, so with this algorithm the flag has no effect and
  // no limit columns are named.
  if (plsda) {
    for (const char* c : {"Measured Y", "Predicted Y", "Residual Y"}) columns->Add(c);
  } else if (measured) {
    for (const char* c : {"Measured Y", "Predicted Y", "Residual Y", "Upper Limit", "Lower Limit"}) columns->Add(c);
  } else {
    // Nothing measured to set the prediction against: its value and limits along the samples.
    for (const char* c : {"Predicted Y", "Upper Limit", "Lower Limit"}) columns->Add(c);
    viewId = VID_LinePlot;
    // The fit lines assume measured values in column 1, predictions in 2 and residuals in 3. This
    // layout starts with the prediction and would get them in the wrong places.
    lines = false;
  }
  ownAxis(view.get(), columns.get(), true, "Y");
  if (!push(viewId, view.get(), id, "Y Fit", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtYFit", "Y Fit", y);
  ok = qemPDStackSetNameParts("Y Fit", folderText_.c_str(), nullptr) && ok;
  ok = ok && SetInvalidationAndCompSelLabel(true, 1, id, y, 0);
  ok = ok && qemPDStackSetSelectionID("Sample", 0);
  if (ok && lines) {
    auto* table = new (std::nothrow) RefLineTable;
    if (NoMemoryFor(table, kSource)) return commit(id, false);
    // False is passed even when five columns are shown: columns 4 and 5 are limits here, not a
    // second pair of prediction and residual.
    AddFitLines(table, false);
    ok = qemPDStackSetRefLines(table);
    if (!ok) delete table;
  }
  return commit(id, ok);
}
