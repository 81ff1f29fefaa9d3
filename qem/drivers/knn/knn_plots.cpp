// The KNN driver's plot entries for a run and a prediction: votes, misclassifications, total
// misses, class fit with its threshold lines, the thresholds table and the predicted classes.
#include <cstdio>
#include <new>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/knn/knn_alg.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

// Memory failures in all the helpers and tables below are reported under this one name, including
// those met while building a prediction's items.
constexpr char kSource[] = "KNNAlg::MakeAlgPlots";

// Gives null both for an item that is not available and for one that is not a Matrix. The pointer
// is borrowed: callers here do not release it.
Matrix* matrixItem(AlgResultID* id, const char* name) {
  return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
}

// A failed allocation is reported here and comes back as an empty holder, which callers must test
// before they use the names.
Counted<MvNames> newNames() {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  NoMemoryFor(names.get(), kSource);
  return names;
}

// "<prefix><class value>" for every row of "ClassInfo", at most count of them.
Counted<MvNames> classValueNames(AlgResultID* id, const char* format, ULONG count) {
  Counted<MvNames> names = newNames();
  Matrix* info = matrixItem(id, "ClassInfo");
  // Without "ClassInfo" the list is empty but not null, so the callers' null tests let it pass.
  // The count keeps the names from outnumbering the classes.
  for (ULONG r = 1; names && info && r <= info->GetRows() && r <= count; ++r) {
    char text[48];
    // Column 1 of "ClassInfo" holds the class value as a float; the cast drops any fraction, so
    // 3.0 with "PredCS%i" gives "PredCS3".
    std::snprintf(text, sizeof text, format, static_cast<int>(info->Get(1, r)));
    names->Add(text);
  }
  return names;
}

// A result that is not a KNNRes, or has no record, gives 0, which in turn gives empty class name
// lists.
ULONG classCount(AlgResultID* id) {
  auto* res = id ? dynamic_cast<KNNRes*>(id->GetBaseRes()) : nullptr;
  KNNResTR* r = res ? res->GetAlgResTR() : nullptr;
  return r ? r->GetNumClasses() : 0;
}

// A data-table view that is not editable, with integer values when asked.
Counted<ViewInfo> tableView(bool integers) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  // The holder returned here is empty, so every caller tests the view before configuring it.
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  if (integers) view->IntegerDisplayMark(true);
  return view;
}

// The names, their type and the label are set together for one axis; LNT_Own marks the names as
// the view's own rather than sample names.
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

// Puts the included samples on the Y axis, one per row. Callers run this before push, so a failure
// for want of names leaves the plot stack untouched.
bool sampleAxis(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!samples) return false;
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  return true;
}

// Starts a descriptor on the plot stack. The qemPDStack calls that follow name no plot and act on
// that pending descriptor, so once this returns true the caller has to reach commit on every path,
// even after a failed step.
bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title, const char* bitmap) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, bitmap);
  return qemPDStackAdd(plot.get());
}

// Makes the pending plot take its data from an expression: item names the builder to evaluate and
// name is what the outcome is called under the result's root. Tables whose data is already stored
// use qemPDStackSetDataDatum instead.
bool expression(AlgResultID* id, const char* item, const char* name) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item, id, 0, 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr);
}

// The descriptor is committed in every case so that the stack is left empty.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

// One vertical line per class at its threshold, bound to that class's column.
RefLineTable* thresholdLines(Matrix* thresholds) {
  // The nothrow form gives null on failure, which lets NoMemoryFor report it instead of an
  // exception leaving the function.
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kSource)) return nullptr;
  // Thresholds lie in a single row with one column per class, so three classes give lines for
  // columns 1 to 3, each read from row 1.
  for (ULONG c = 1; c <= thresholds->GetCols(); ++c) lines->add(thresholds->Get(c, 1), 0.0f, 90.0f, c, kAnyColumn);
  return lines;
}

}  // namespace

MvNames* KNNAlg::GenVarianceColumnNames(ULONG, AlgResultID*) {
  Counted<MvNames> names = newNames();
  if (names) names->Add("Misses");
  // The holder gives up its reference to the caller, or returns null when the allocation failed.
  return names.Release();
}

// A count of 3 gives "K=1", "K=2" and "K=3"; a count of 0 gives an empty list, not null. The
// caller takes over the reference, which is why AddVotesTable uses Adopt and not Hold.
MvNames* KNNAlg::GenFactorNames(ULONG count, bool) {
  Counted<MvNames> names = newNames();
  for (ULONG k = 1; names && k <= count; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "K=%u", static_cast<unsigned>(k));
    names->Add(text);
  }
  return names.Release();
}

// Adds the entries of a run in order and stops with false at the first one that fails; entries
// committed before that are not taken back here. The class fit plot, its thresholds and the notes
// appear only when their items exist.
bool KNNAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  // The plot specification outlives a single call, so old settings are cleared before the ones for
  // the preprocessed X block are filled in and GenModelMatrixViewInfo is called.
  ClearPlotSpec();
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().modelColumnsOnly = 0;
  PlotSpec().invalidateKeyCount = 1;
  PlotSpec().subModelIndex = 0;
  PlotSpec().itemName = "ComputeXPreprocessed";
  PlotSpec().title = "X Preprocessed";
  if (!GenModelMatrixViewInfo(id, 0)) return false;
  if (!AddVotesTable(id) || !AddMisclassTable(id)) return false;
  if (!GenCompSelViewInfo(id, "ReBuildMissesVec", "Total Misses", nullptr, 0, 0, 1, "# of Neighbors")) return false;
  // The test asks for the stored item, while the plot is fed by the builder expression, whose name
  // differs.
  if (AlgResAvailable(id, "ClassFitAkaGoodness", nullptr) && !AddClassFitPlot(id, "BuildClassFitAkaGoodness"))
    return false;
  if (AlgResAvailable(id, "ClassFitThresholds", nullptr) && !AddClassFitThresholdsTable(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// Works like MakeAlgPlots for a prediction, but only the predicted classes are required. The other
// items depend on what PredictInto stored: "MissClass", for example, is absent when the data lacks
// the model's class variable.
bool KNNAlg::BuildPdtItems(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  if (!AddClassPredictedTable(id)) return false;
  if (AlgResAvailable(id, "MissClass", nullptr) && !AddPdtMisclassTable(id)) return false;
  if (AlgResAvailable(id, "AdjustedTransformedXBlock", nullptr) && !AddAdjustedXBlockItem(id)) return false;
  if (AlgResAvailable(id, "ClassFitAkaGoodness", nullptr) && !AddClassFitPlot(id, "BuildPdtClassFitAkaGoodness"))
    return false;
  if (AlgResAvailable(id, "ClassFitThresholds", nullptr) && !AddClassFitThresholdsTable(id)) return false;
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

bool KNNAlg::AddVotesTable(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(true);
  // One column name is made for each number of neighbors up to the run's maximum.
  Counted<MvNames> ks = Counted<MvNames>::Adopt(GenFactorNames(GetMaxComponents(id->GetBaseRes()), false));
  if (!view || !ks || !sampleAxis(view.get(), id)) return false;
  ownAxis(view.get(), ks.get(), true, "# of Neighbors");
  if (!push(VID_DataTable, view.get(), id, "Votes", "OM_MATRIX")) return false;
  // The chain stops at the first failing step, but control still reaches commit, which clears the
  // pending descriptor and passes the failure on.
  bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), "VoteM", nullptr) &&
            qemPDStackSetNameParts("Votes", nullptr, nullptr) && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  return commit(id, ok);
}

bool KNNAlg::AddMisclassTable(AlgResultID* id) {
  const ULONG classes = classCount(id);
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> predicted = classValueNames(id, "PredCS%i", classes);
  Counted<MvNames> actual = classValueNames(id, "ActualCS%i", classes);
  // Leaving is still simple here because nothing has been pushed yet; the same holds for the early
  // returns in the other tables.
  if (!view || !predicted || !actual) return false;
  ownAxis(view.get(), predicted.get(), true, "Class");
  ownAxis(view.get(), actual.get(), false, "Class");
  if (!push(VID_DataTable, view.get(), id, "Misclassifications", "OM_MATRIX")) return false;
  bool ok = expression(id, "BuildMisClass", "Misclassifications") &&
            qemPDStackSetNameParts("Misclassifications", nullptr, nullptr) &&
            qemPDStackSetSelectionID("No Select KNN (temp)", 0);
  // Recomputed when the chosen number of neighbours changes.
  ok = ok && SetInvalidationAndCompSelLabel(false, 1, id, 0, 0);
  return commit(id, ok);
}

// Serves both runs and predictions; the caller picks the builder expression that suits its kind of
// result.
bool KNNAlg::AddClassFitPlot(AlgResultID* id, const char* item) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> classes = Counted<MvNames>::Adopt(GenClassNames(id));
  if (!view || !classes || !sampleAxis(view.get(), id)) return false;
  ownAxis(view.get(), classes.get(), true, "Class");
  // One or two classes fit a single scatter plot; from three classes on an array plot is used.
  const ULONG viewId = classes->Size() < 3 ? VID_Scatter2D : VID_ArrayPlot;
  if (!push(viewId, view.get(), id, "Class Fit", "OM_MATRIX")) return false;
  bool ok = expression(id, item, "Class Fit") && qemPDStackSetNameParts("Class Fit", nullptr, nullptr) &&
            qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  // The lines are an extra: missing thresholds, or a failure to make or attach the lines, leave ok
  // unchanged and the plot is still committed.
  if (Matrix* thresholds = ok ? matrixItem(id, "ClassFitThresholds") : nullptr) {
    RefLineTable* lines = thresholdLines(thresholds);
    // The stack takes over the table when it accepts it, so it is deleted here only on refusal.
    if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  }
  return commit(id, ok);
}

// Shows the stored matrix directly as one labelled row with a column per class, the same layout
// that thresholdLines reads.
bool KNNAlg::AddClassFitThresholdsTable(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> classes = Counted<MvNames>::Adopt(GenClassNames(id));
  Counted<MvNames> row = newNames();
  if (!view || !classes || !row) return false;
  row->Add("Class Fit Thresholds");
  ownAxis(view.get(), row.get(), false, "Threshold");
  ownAxis(view.get(), classes.get(), true, "Class");
  if (!push(VID_DataTable, view.get(), id, "Class Fit Thresholds", "OM_MATRIX")) return false;
  bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), "ClassFitThresholds", nullptr) &&
            qemPDStackSetNameParts("Class Fit Thresholds", nullptr, nullptr);
  return commit(id, ok);
}

bool KNNAlg::AddClassPredictedTable(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> one = newNames();
  if (!view || !one || !sampleAxis(view.get(), id)) return false;
  // Each sample has one predicted class, so the table needs just this column.
  one->Add("Class");
  ownAxis(view.get(), one.get(), true, "Class");
  if (!push(VID_DataTable, view.get(), id, "Class Predicted", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtClassPredicted", "Class Predicted") &&
            qemPDStackSetNameParts("Class Predicted", nullptr, nullptr) && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  return commit(id, ok);
}

bool KNNAlg::AddPdtMisclassTable(AlgResultID* id) {
  Matrix* info = matrixItem(id, "ClassInfo");
  // The class count comes from the rows of "ClassInfo", the same table MissClassTable uses to size
  // the matrix shown here.
  const ULONG classes = info ? info->GetRows() : 0;
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> predicted = classValueNames(id, "PredCS%i", classes);
  Counted<MvNames> actual = classValueNames(id, "ActualCS%i", classes);
  if (!view || !predicted || !actual) return false;
  // Names the extra last row of MissClassTable, which counts samples whose actual class the model
  // does not know. Three classes give three columns and four rows, so this must be added after the
  // class names.
  actual->Add("Unmodeled");
  ownAxis(view.get(), predicted.get(), true, "Class");
  ownAxis(view.get(), actual.get(), false, "Class");
  if (!push(VID_DataTable, view.get(), id, "Misclassifications", "OM_MATRIX")) return false;
  bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), "MissClass", nullptr) &&
            qemPDStackSetNameParts("Misclassifications", nullptr, nullptr);
  return commit(id, ok);
}
