// The CLS driver's calibration plots: baseline selection, errors, pure spectra, X residuals, the
// outlier thresholds, and per Y its bounded pure spectrum, fit, outlier diagnostics and
// regression vector in a folder titled by the Y, then the ranked transfer samples.
#include <cstdio>
#include <new>
#include <string>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_plots_parts.h"
#include "qem/algorithms/result_plot_data.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using namespace cls_plot_parts;

// Column 0 stands for a Y without a known column: column 3 with "Fat" gives "Y3/Fat", column 0
// gives "Y?/Fat". A null name leaves the part after the slash empty.
std::string CLSAlg::YTitle(ULONG column, const char* yName) {
  const std::string name = yName ? yName : "";
  return column ? "Y" + std::to_string(column) + "/" + name : "Y?/" + name;
}

// Builds the plots of the whole result first, then one folder per Y, then the optional ranked
// samples and notes. The first failing step ends the build with false.
bool CLSAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  title_.clear();
  yColumns_.clear();
  AddResultPlotEntry(id);
  const ULONG n = GetMaxComponents(id->GetBaseRes());
  if (!GenCompSelViewInfo(id, "BuildBaselineSel", "Baseline Select", nullptr, 0, 0, 1, "Baseline Settings"))
    return false;
  if (!AddErrorsPlot(id, n) || !AddPuresPlot(id)) return false;
  // The plot specification is a shared object that the generators read, so it is cleared before
  // each use; otherwise settings of the previous plot would carry over.
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().itemName = "BuildXRes";
  PlotSpec().title = "X Residuals";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  if (itemOf<Matrix>(id, "OutlierDiagThresholds")) {
    ClearPlotSpec();
    PlotSpec().viewId = VID_DataTable;
    PlotSpec().title = "Outlier Diagnostic Thresholds";
    if (!GenOutlierThresholdsItem(id)) return false;
  }
  // Collected for all Ys before any per-Y plot is built. The vector counts from 0 and the
  // sub-results from 1, hence the i - 1 below.
  for (ULONG i = 1; i <= n; ++i) yColumns_.push_back(DepVarColumn(id->GetHXcl(), i));
  for (ULONG i = 1; i <= n; ++i) {
    // Must be set before the builders of this Y run: they take title_ as the folder part of their
    // plot names, and the specification holds a bare pointer into it, so it may not change until
    // they are done.
    title_ = YTitle(yColumns_[i - 1], yName(id, i).c_str());
    const ULONG folder = qemGetAlgResSubFolder(id->GetAlgResRootHDtm(), i);
    if (folder == kNoHandle) return false;
    AddArrayPlotEntry(id->GetHXcl(), folder, title_.c_str(), nullptr);
    bool ok = AddBoundedPurePlot(id, i) && AddYFitPlot(id, i) && AddOutlierPlot(id, i, false);
    if (ok) {
      ClearPlotSpec();
      PlotSpec().subModelIndex = i;
      PlotSpec().invalidateKeyCount = 1;
      PlotSpec().itemName = "BuildRegV";
      PlotSpec().title = "Regression Vector";
      PlotSpec().folder1 = title_.c_str();
      ok = GenVariableVectorViewInfo(id) != nullptr;
    }
    // Runs whether or not the plots succeeded, to close the entry opened for this Y's folder; a
    // failure is passed on only afterwards.
    if (!commit(id, ok)) return false;
  }
  if (itemOf<Vector>(id, "BestOrderOfSamples") && !AddRankedTransferPlot(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// The table has a column per included Y and a row per error figure. The validation rows come first
// and exist only when the calibration was validated, so the row list here has to agree with what
// "BuildError" delivers.
bool CLSAlg::AddErrorsPlot(AlgResultID* id, ULONG ys) {
  const bool validated = GetValidation(id->GetBaseRes()) != VALIDATING_NONE;
  Counted<MvNames> columns = Counted<MvNames>::Hold(qemGenInclDependentNames(id->GetHXcl()));
  Counted<MvNames> items = validated ? listNames({"RMSEV", "Press Val", "rVal", "RMSEC", "Press Cal", "rCal"})
                                     : listNames({"RMSEC", "Press Cal", "rCal"});
  Counted<ViewInfo> view = newView();
  if (!columns || !items || !view) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  ownAxis(view.get(), items.get(), false, "Error Item");
  // One Y means one data column, so the two scatter axes are set explicitly.
  if (ys == 1) {
    view->IdxAxisXScat_Set(0);
    view->IdxAxisYScat_Set(1);
  }
  if (!push(VID_DataTable, view.get(), id, "Errors", "OM_MATRIX")) return false;
  bool ok = expression(id, "BuildError", "Errors", 0) && qemPDStackSetNameParts("Errors", nullptr, nullptr) &&
            SetInvalidationAndCompSelLabel(false, 1, id, 0, 1);
  return commit(id, ok);
}

// Unlike the error table, this plot carries its data with it instead of an expression evaluated
// for it. The matrix is transposed to fit the axes, with X variables down the rows and a column
// per Y. A result without "PureComponent" leaves the holder empty and returns false before
// anything is pushed.
bool CLSAlg::AddPuresPlot(AlgResultID* id) {
  auto* pures = itemOf<Matrix>(id, "PureComponent");
  Counted<Matrix> shown = Counted<Matrix>::Hold(pures ? pures->GenTrueTranspose() : nullptr);
  Counted<MvNames> columns = Counted<MvNames>::Hold(qemGenInclDependentNames(id->GetHXcl()));
  Counted<ViewInfo> view = newView();
  if (!shown || !columns || !view || !dataAxis(view.get(), id, false)) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  if (!push(VID_LinePlot, view.get(), id, "Pures", "OM_MATRIX")) return false;
  bool ok = AddResultPlotData(id, shown.get(), "Pures");
  ok = ok && qemPDStackSetNameParts("Pures", nullptr, nullptr) && qemPDStackSetSelectionID("Variable", 0);
  return commit(id, ok);
}

// The index y goes into the expression, so one verb serves every Y, while title_ puts the plot in
// that Y's folder.
bool CLSAlg::AddBoundedPurePlot(AlgResultID* id, ULONG y) {
  Counted<MvNames> columns = listNames({"Pure Component", "Upper Bound", "Lower Bound"});
  Counted<ViewInfo> view = newView();
  if (!columns || !view || !dataAxis(view.get(), id, false)) return false;
  ownAxis(view.get(), columns.get(), true, "Pure Item");
  if (!push(VID_LinePlot, view.get(), id, "Bounded Pure", "OM_MATRIX")) return false;
  bool ok = expression(id, "BuildBoundedPure", "Bounded Pure", y) &&
            qemPDStackSetNameParts("Bounded Pure", title_.c_str(), nullptr) &&
            SetInvalidationAndCompSelLabel(false, 1, id, 0, 1) && qemPDStackSetSelectionID("Variable", 0);
  return commit(id, ok);
}

bool CLSAlg::AddYFitPlot(AlgResultID* id, ULONG y) {
  const bool validated = GetValidation(id->GetBaseRes()) != VALIDATING_NONE;
  Counted<MvNames> columns =
      validated ? listNames({"Measured Y", "Pred Val", "Res Val", "Pred Cal", "Res Cal", "SPE"})
                : listNames({"Measured Y", "Pred Cal", "Res Cal", "SPE"});
  Counted<ViewInfo> view = newView();
  if (!columns || !view || !dataAxis(view.get(), id, true)) return false;
  ownAxis(view.get(), columns.get(), true, "Y");
  if (!push(VID_Scatter2D, view.get(), id, "Y Fit", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildYFit", "Y Fit", y) && qemPDStackSetNameParts("Y Fit", title_.c_str(), nullptr) &&
            qemPDStackSetSelectionID("Sample", 0) && SetInvalidationAndCompSelLabel(true, 1, id, 0, 1);
  // The line arguments are a point, an angle and the x and y columns it applies to. Without
  // validation, columns 1 and 2 are measured and calibrated prediction, and 3 the residual, which
  // gets a vertical line at zero. With validation, 2 and 3 become the validated values and the
  // calibrated ones move to 4 and 5, hence the three extra lines.
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kSource)) return commit(id, false);
  lines->add(0, 0, 45, 1, 2);
  lines->add(0, 0, 90, 3, kAnyColumn);
  if (validated) {
    lines->add(0, 0, 45, 1, 4);
    lines->add(0, 0, 45, 2, 4);
    lines->add(0, 0, 90, 5, kAnyColumn);
  }
  ok = ok && qemPDStackSetRefLines(lines);
  // The descriptor takes over the table only when setting it succeeds. In the other cases,
  // including an earlier failure that skipped the call, it is still owned here.
  if (!ok) delete lines;
  return commit(id, ok);
}

// Serves calibration and prediction alike: the flag picks the verbs and whether only model columns
// are used. title_ must already hold the Y's folder name.
bool CLSAlg::AddOutlierPlot(AlgResultID* id, ULONG y, bool prediction) {
  ClearPlotSpec();
  PlotSpec().viewId = VID_Scatter2D;
  PlotSpec().subModelIndex = y;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().modelColumnsOnly = prediction ? 1 : 0;
  PlotSpec().itemName = prediction ? "BuildPdtOutlierD" : "BuildOutD";
  PlotSpec().secondItemName = prediction ? "BuildPdtOutlierPlotDesc" : "BuildOutDPlotDesc";
  PlotSpec().title = "Outlier Diagnostics";
  PlotSpec().folder1 = title_.c_str();
  return GenVectorViewInfo(id, prediction) != nullptr;
}

// Lays out the Y values of the included samples in ranked order. With an order of 4, 1 the first
// row shows sample 4 and the second sample 1. Matrix indices are column first, then row, both from
// 1.
bool CLSAlg::AddRankedTransferPlot(AlgResultID* id) {
  auto* order = itemOf<Vector>(id, "BestOrderOfSamples");
  Counted<Matrix> data = Counted<Matrix>::Hold(qemGenDependentData(qemXSMGet(id->GetHXcl()), nullptr, nullptr));
  if (!order || !data) return false;
  const ULONG n = order->Size(), cols = data->GetCols();
  Counted<Matrix> ranked = Counted<Matrix>::Hold(new Matrix(cols, n));
  Counted<MvNames> rows = listNames({});
  if (NoMemoryFor(ranked.get(), kSource) || !rows) return false;
  for (ULONG k = 1; k <= n; ++k) {
    // Written as a negated comparison so that NaN is refused too, since it fails every comparison.
    // The check must come before the conversion to an unsigned number.
    const float at = order->Get(k);
    // Sample numbers among the included samples; one outside them is refused, not read past.
    if (!(at >= 1.0f) || at > float(data->GetRows())) return false;
    const ULONG s = ULONG(at);
    for (ULONG c = 1; c <= cols; ++c) ranked->Set(c, k, data->Get(c, s));
    const char* name = qemGetMarshalledRowName(id->GetHXcl(), s);
    // A sample without a name still adds an empty entry, keeping names and rows in step.
    rows->Add(name ? name : "");
  }
  Counted<MvNames> columns = listNames({});
  for (ULONG i = 1; columns && i <= GetMaxComponents(id->GetBaseRes()); ++i) columns->Add(yName(id, i).c_str());
  Counted<ViewInfo> view = newView();
  if (!columns || !view) return false;
  ownAxis(view.get(), columns.get(), true, nullptr);
  ownAxis(view.get(), rows.get(), false, "Item");
  const char* name = "Ranked Transfer Samples";
  if (!push(VID_DataTable, view.get(), id, name, "OM_MATRIX")) return false;
  bool ok = AddResultPlotData(id, ranked.get(), name) &&
            qemPDStackSetNameParts(name, nullptr, nullptr) && qemPDStackSetSelectionID("none", 0);
  return commit(id, ok);
}

// Each threshold gives two lines, as its diagnostic may be on either axis. A second threshold of
// 3.5 makes a vertical line at x = 3.5 for x column 2 and a horizontal one at y = 3.5 for y column
// 2. Entries past kDiagnostics are ignored. The caller owns the table; null means no thresholds or
// no memory.
RefLineTable* CLSAlg::GenThresholdLines(const float* thresholds, ULONG count) {
  if (!thresholds) return nullptr;
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, "CLSAlg::GenThresholdLines")) return nullptr;
  for (ULONG k = 1; k <= count && k <= kDiagnostics; ++k) {
    const float t = thresholds[k - 1];
    lines->add(t, 0.0f, 90.0f, k, kAnyColumn);
    lines->add(0.0f, t, 0.0f, kAnyColumn, k);
  }
  return lines;
}
