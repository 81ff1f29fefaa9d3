// The PLS-DA driver's plot entries of a run, and the class-prediction and misclassification
// entries that a run and a prediction share.
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

// Each entry is a descriptor assembled on the workspace's stack: push opens it with a view,
// further calls attach the builder's expression, the name parts and the selection, and commit
// closes it under the result's root. No table is computed here; the expression only names the
// driver verb that builds it. A run and a prediction go through the same two functions, and the
// prediction flag picks the verb and, for misclassifications, an extra row label.
constexpr char kSource[] = "PLSDAalg::MakeAlgPlots";
constexpr ULONG kNipalsLoadingsView = 5;

// Class folders are named by their 1-based number in decimal, so class 3 is looked up as "3". The
// cast yields null when the item is absent or of another type.
CALIBRes* classResult(AlgResultID* id, ULONG i) {
  const std::string digits = std::to_string(i);
  return dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
}

// A matrix view that shows integers and is not editable.
Counted<ViewInfo> tableView() {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->IntegerDisplayMark(true);
  view->DisplayOrientLinePSet(0);
  view->EditPermitted(false);
  return view;
}

// The outcome of the memory check is dropped: a failure comes back as an empty holder, which
// callers test before use.
Counted<MvNames> newNames() {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  NoMemoryFor(names.get(), kSource);
  return names;
}

// The format must take an int and then, optionally, an unsigned. "Actual%i" leaves count unread,
// which printf permits. The longest label, from "Pred%i@%u", needs 26 characters and fits the
// buffer.
void addText(MvNames* names, const char* format, int value, unsigned count = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, value, count);
  names->Add(text);
}

// Once this returns true the descriptor is on the stack, and the caller must reach commit whatever
// happens next.
bool push(ViewInfo* view, AlgResultID* id, const char* title) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, "OM_MATRIX");
  return qemPDStackAdd(plot.get());
}

bool expression(AlgResultID* id, const char* builder, const char* name) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(builder, id, 0, 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr);
}

// The descriptor is committed in every case so that the stack is left empty.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

}  // namespace

// The plots of a PLS run, with the class tables after the preprocessed X.
bool PLSDAalg::MakeAlgPlots(AlgResultID* id) {
  return BuildRunPlots(
      id,
      [this, id](ULONG cls, const char* folder, ULONG factors) {
        return BuildNipalsScoresPlot(id, cls, folder) &&
               GenLoadingsViewInfo(id, "GetNipalsLoadings", factors, "Nipals Loadings", folder, cls,
                                   kNipalsLoadingsView, nullptr);
      },
      [this, id] { return AddClassPredictedEntry(id, false) && AddMisclassificationEntry(id, false); });
}

// Everything that can fail early is prepared before push, so those returns leave nothing on the
// stack. After push the only way out is through commit.
bool PLSDAalg::AddClassPredictedEntry(AlgResultID* id, bool prediction) {
  if (!id) return false;
  Counted<ViewInfo> view = tableView();
  Counted<MvNames> columns = newNames();
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!view || !columns || !samples) return false;
  columns->Add("Best");
  columns->Add("NextBest");
  view->AxisNamesXShareContents(columns.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisLabelXOther_Set("Class");
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  if (!push(view.get(), id, "Class Predicted")) return false;
  bool ok = expression(id, prediction ? "BuildPdtClassPredicted" : "BuildClassPredicted", "Class Predicted") &&
            qemPDStackSetNameParts("Class Predicted", nullptr, nullptr);
  ok = ok && SetInvalidationAndCompSelLabel(true, GetNumSubModels(id->GetBaseRes()), id, 0, 0) &&
       qemPDStackSetSelectionID("Sample", 0);
  return commit(id, ok);
}

bool PLSDAalg::AddMisclassificationEntry(AlgResultID* id, bool prediction) {
  if (!id) return false;
  const ULONG n = GetNumSubModels(id->GetBaseRes());
  Counted<ViewInfo> view = tableView();
  Counted<MvNames> predicted = newNames(), actual = newNames();
  if (!view || !predicted || !actual) return false;
  view->NamesXModPermit(true);
  // Labels follow class order, as the table's rows and columns do. Class value 3 with 2 optimal
  // factors gives "Pred3@2" and "Actual3". The cast to int restores a negative value from its
  // stored bits, and a class without a record still gets a label, with 0, so later labels do not
  // shift.
  for (ULONG i = 1; i <= n; ++i) {
    CALIBRes* sub = classResult(id, i);
    CalibSubResTR* s = sub ? sub->GetAlgResTR() : nullptr;
    const int value = s ? int(s->GetYIndex()) : 0;
    addText(predicted.get(), "Pred%i@%u", value, unsigned(GetOptimalFactors(id, i)));
    addText(actual.get(), "Actual%i", value);
  }
  // These come after the loop because they label the last column and row. With 3 classes a run has
  // 4 columns by 3 rows, a prediction 4 by 4.
  predicted->Add("No match");
  if (prediction) actual->Add("Unmodelled");
  view->AxisNamesXShareContents(predicted.get());
  view->NamesTypeXSet(LNT_Own);
  view->AxisLabelXOther_Set("Class");
  view->AxisNamesYShareContents(actual.get());
  view->NamesTypeYSet(LNT_Own);
  view->AxisLabelYOther_Set("Class");
  if (!push(view.get(), id, "Misclassifications")) return false;
  bool ok = expression(id, prediction ? "BuildPdtMisclassification" : "BuildMisclassification", "Misclassifications") &&
            qemPDStackSetNameParts("Misclassifications", nullptr, nullptr);
  ok = ok && SetInvalidationAndCompSelLabel(false, n, id, 0, 0) && qemPDStackSetSelectionID("No Select (temp)", 0);
  return commit(id, ok);
}
