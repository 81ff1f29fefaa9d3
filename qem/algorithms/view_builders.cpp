// The view-settings builders: each turns one result item into a plot descriptor on the stack,
// with its axis names, expression, names, selection and invalidation identities, and commits it
// under the result root.
#include <cstdio>
#include <new>
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/vector.h"

namespace {

// Passed with each NoMemoryFor check here, so the helpers and the class members all go under the
// same source name.
constexpr char kSource[] = "AlgorithmServer::GenViewInfo";
// The algorithm id for which GenOutlierThresholdsItem lists baseline settings instead of factors.
constexpr ULONG kCLS = 9;

// Factor displays of a scatter or 3-D kind fall back to a scatter below three factors.
ULONG fitView(ULONG viewId, ULONG factors, bool arrayToo) {
  // A 3-D plot falls back for every caller, an array plot only when arrayToo is set. With 2
  // factors VID_Plot3D becomes VID_Scatter2D, and with 3 it is kept.
  bool fallsBack = viewId == VID_Plot3D || (arrayToo && viewId == VID_ArrayPlot);
  return fallsBack && factors < 3 ? static_cast<ULONG>(VID_Scatter2D) : viewId;
}

// Adds an expression for the item to the descriptor on top of the stack, so PushPlot must have
// succeeded first. A null item becomes an empty string, and false means no memory or a refused
// add.
bool addExpression(const char* item, AlgResultID* id, ULONG index, LONG number, const char* name,
                   const char* folder) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item ? item : "", id, index, number));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, index, folder);
}

Counted<MvNames> held(MvNames* names) { return Counted<MvNames>::Hold(names); }

// On no memory the holder comes back empty, so callers get null names rather than a partly filled
// list.
Counted<MvNames> serialFactors(ULONG count) {
  Counted<MvNames> names = held(new MvNames(count, 1u));
  if (NoMemoryFor(names.get(), kSource)) return names;
  names->SetSerialNames("Factor", 0, 1);
  return names;
}

}  // namespace

// --- common steps ---

ViewInfo* AlgorithmServer::NewBuilderView() {
  // The view is returned with one reference already taken. The caller has to Adopt it, since Hold
  // would add a second one.
  ViewInfo* view = new ViewInfo(VCL_Matrix);
  if (NoMemoryFor(view, kSource)) return nullptr;
  view->AddRef();
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  return view;
}

// Opens a descriptor that the later qemPDStack calls fill in. On false the builders return at once
// without committing; after true they must reach Committed, whatever fails in between, or the
// descriptor stays on the stack.
bool AlgorithmServer::PushPlot(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title,
                               const char* bitmap) {
  if (!view || !id) return false;
  Counted<PlotInfo> info = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(info.get(), kSource)) return false;
  info->SetOMDisplay(title, bitmap);
  return qemPDStackAdd(info.get());
}

// Marks the view as per class only once the sample names are found, so a failed lookup leaves the
// view's flag and class details untouched. The names and the map go straight to the caller's
// pointers.
bool AlgorithmServer::PerClassDisplay(AlgResultID* id, ViewInfo* view, MvNames** samples, Vector** map) {
  int value = GetSubModelClass(id, spec_.subModelIndex);
  if (!PerClassSampleNames(id, spec_.classVarIndex, spec_.subModelIndex, samples, map)) return false;
  view->PerClassFlag_Set();
  view->PerClassInfoSet(spec_.classVarIndex, static_cast<ULONG>(value), static_cast<LONG>(spec_.subModelIndex));
  return true;
}

// Per-class names need both perClass and a nonzero class variable; otherwise the included samples
// are listed and the map stays null. A failed per-class lookup gives null and does not fall back
// to the full list. The caller owns the names and the map and adopts both.
MvNames* AlgorithmServer::SampleAxisNames(AlgResultID* id, bool perClass, ViewInfo* view, Vector** map) {
  *map = nullptr;
  if (perClass && spec_.classVarIndex) {
    MvNames* names = nullptr;
    return PerClassDisplay(id, view, &names, map) ? names : nullptr;
  }
  return held(qemGenInclSampleNames(id->GetHXcl())).Release();
}

// Without a variance vector the names are plain serial ones. With one, each name carries its
// share, so a value of 62.34 for the first factor gives "Factor 1 (62.3%)". Values are printed
// unscaled and must already be percentages.
MvNames* AlgorithmServer::FactorAxisNames(ULONG factors, Vector* variance) {
  if (!variance) return serialFactors(factors).Release();
  Counted<MvNames> names = held(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), kSource)) return nullptr;
  for (ULONG i = 1; i <= factors; ++i) {
    char text[64];
    // The vector is read from 1, and a factor past its end shows 0.0% instead of reading out of
    // range.
    std::snprintf(text, sizeof text, "%s %i (%.1f%%)", "Factor", static_cast<int>(i),
                  i <= variance->Size() ? variance->Get(i) : 0.0);
    names->Add(text);
  }
  return names.Release();
}

// Commits the descriptor being filled; a step that failed still takes it off the stack.
ViewInfo* AlgorithmServer::Committed(AlgResultID* id, ViewInfo* view, bool ok) {
  Datum* filed = qemPDStackCommit(id->GetAlgResRootDatum());
  // The commit above runs before ok is looked at. The view is returned only if the earlier steps
  // and the commit all succeeded, and no reference is added for the caller.
  return ok && filed ? view : nullptr;
}

namespace {

// The names and their type are set together, here and in the two helpers below, so the type always
// matches the list shown on that axis.
void setSampleAxis(ViewInfo* view, MvNames* samples) {
  view->AxisNamesYShareContents(samples);
  view->NamesTypeYSet(LNT_Samples);
}

// For labels made for the plot itself, such as factors, diagnostic items or variance columns,
// which are neither the samples nor the variables of the data.
void setOwnAxis(ViewInfo* view, MvNames* names, bool onX) {
  if (onX) {
    view->AxisNamesXShareContents(names);
    view->NamesTypeXSet(LNT_Own);
  } else {
    view->AxisNamesYShareContents(names);
    view->NamesTypeYSet(LNT_Own);
  }
}

void setVariableAxis(ViewInfo* view, MvNames* names, bool onX) {
  if (onX) {
    view->AxisNamesXShareContents(names);
    view->NamesTypeXSet(LNT_Variables);
  } else {
    view->AxisNamesYShareContents(names);
    view->NamesTypeYSet(LNT_Variables);
  }
}

}  // namespace

// --- the builders ---

ViewInfo* AlgorithmServer::GenModelMatrixViewInfo(AlgResultID* id, int factor) {
  // A factor of 0 or less shows the item under the spec's title. A positive one is accepted for
  // four algorithm ids only; the others get null before anything is pushed.
  BaseRes* result = GetAlgResult(id);
  if (!id) return nullptr;
  std::string display = spec_.title ? spec_.title : "";
  if (factor < 0) factor = 0;
  if (factor > 0) {
    ALGO_ID alg = GetAlgoID();
    if (alg != 2 && alg != 5 && alg != 6 && alg != 12) return nullptr;
    char text[64];
    // For factor 2 the name is "Score Contrib Factor2" when the result has at most one component,
    // and "Factor2" otherwise. It then serves as the plot title, the expression name and the first
    // name part.
    if (GetMaxComponents(result) == 1)
      std::snprintf(text, sizeof text, "%s Factor%i", "Score Contrib", factor);
    else
      std::snprintf(text, sizeof text, "Factor%i", factor);
    display = text;
  }
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  Counted<MvNames> variables;
  // Model columns take their variable names from the bitmap, which the view also shares as its
  // exclusions, so the labels and the columns shown come from the same selection.
  if (spec_.modelColumnsOnly) {
    auto* model = dynamic_cast<DataBitmap*>(qemGetAlgResult(id, "ModelColBitmap", nullptr));
    variables = held(qemGenInclXVarNamesFromModelBM(model));
    view->ExclusionsModelXVarShareContents(model);
  } else {
    variables = held(qemGenInclXVarNames(id->GetHXcl()));
  }
  Vector* rawMap = nullptr;
  // Restricting to model columns also turns the per-class display off, which leaves the map null
  // and skips the sample map below.
  Counted<MvNames> samples = Counted<MvNames>::Adopt(SampleAxisNames(id, !spec_.modelColumnsOnly, view.get(), &rawMap));
  // Adopted straight away so that each early return below releases the map.
  Counted<Vector> map = Counted<Vector>::Adopt(rawMap);
  setVariableAxis(view.get(), variables.get(), true);
  setSampleAxis(view.get(), samples.get());
  // A spec without a view kind gets a line plot.
  ULONG viewId = spec_.viewId ? spec_.viewId : static_cast<ULONG>(VID_LinePlot);
  if (!PushPlot(viewId, view.get(), id, display.c_str(), "OM_MATRIX")) return nullptr;
  bool ok = addExpression(spec_.itemName, id, spec_.subModelIndex, factor, display.c_str(), spec_.folder2);
  // The call stands before ok, so the name parts are set even when the expression failed, because
  // the descriptor is committed either way. The steps after it run only while ok holds.
  ok = qemPDStackSetNameParts(display.c_str(), spec_.folder1, spec_.folder2) && ok;
  ok = ok && qemPDStackSetSelectionID("Sample", 0) && qemPDStackSetSelectionID("Variable", 1);
  if (ok && map) qemPDStackSetSampleMap(map.get());
  if (ok && (spec_.invalidateOnClassVar || spec_.invalidateKeyCount))
    SetInvalidationAndCompSelLabel(spec_.invalidateOnClassVar, spec_.invalidateKeyCount, id, spec_.subModelIndex, 0);
  return Committed(id, view.get(), ok);
}

ViewInfo* AlgorithmServer::GenVectorViewInfo(AlgResultID* id, bool noPerClass) {
  BaseRes* result = GetAlgResult(id);
  if (!id) return nullptr;
  // A missing result counts as no prediction. The same flag picks the diagnostic names and the
  // score axes, which keeps the two in step.
  bool prediction = result && result->isPredictionResult();
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  Counted<MvNames> items = Counted<MvNames>::Adopt(GenOutlierDiagNames(prediction));
  Vector* rawMap = nullptr;
  Counted<MvNames> samples = Counted<MvNames>::Adopt(SampleAxisNames(id, !noPerClass, view.get(), &rawMap));
  Counted<Vector> map = Counted<Vector>::Adopt(rawMap);
  setOwnAxis(view.get(), items.get(), true);
  view->AxisLabelXOther_Set("Item");
  setSampleAxis(view.get(), samples.get());
  if (spec_.setScoreAxes) SetScorePlotAxes(view.get(), prediction);
  if (!PushPlot(spec_.viewId, view.get(), id, spec_.title, "OM_VECTOR")) return nullptr;
  bool ok = addExpression(spec_.itemName, id, spec_.subModelIndex, 0, spec_.title, spec_.folder2);
  // The description's builder takes the same Y or class as the data's: a regression's
  // threshold lines are the Y's own, and with none the plot would never validate.
  Counted<Expression> second = Counted<Expression>::Hold(
      new Expression(spec_.secondItemName ? spec_.secondItemName : "", id, LONG(spec_.subModelIndex), 0));
  // The second expression goes in through its own call, beside the one just added. If it could not
  // be allocated, ok turns false and the builder returns null after the commit.
  ok = second && qemPDStackSetExpression(second.get(), id) && ok;
  ok = qemPDStackSetNameParts(spec_.title, spec_.folder1, spec_.folder2) && ok;
  ok = ok && qemPDStackSetSelectionID("Sample", 0);
  if (ok && map) qemPDStackSetSampleMap(map.get());
  if (ok)
    SetInvalidationAndCompSelLabel(spec_.invalidateOnClassVar, spec_.invalidateKeyCount, id, spec_.subModelIndex,
                                   spec_.keyMode);
  return Committed(id, view.get(), ok);
}

ViewInfo* AlgorithmServer::GenFactorViewInfo(AlgResultID* id, bool noPerClass, Vector* variance) {
  BaseRes* result = GetAlgResult(id);
  if (!id) return nullptr;
  // A zero item count in the spec means as many factors as the result has components. The count
  // sets both the number of names and the choice of plot kind.
  ULONG factors = spec_.itemCount ? spec_.itemCount : GetMaxComponents(result);
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  Counted<MvNames> names = Counted<MvNames>::Adopt(FactorAxisNames(factors, variance));
  Vector* rawMap = nullptr;
  Counted<MvNames> samples = Counted<MvNames>::Adopt(SampleAxisNames(id, !noPerClass, view.get(), &rawMap));
  Counted<Vector> map = Counted<Vector>::Adopt(rawMap);
  setOwnAxis(view.get(), names.get(), true);
  view->AxisLabelXOther_Set("Factor");
  setSampleAxis(view.get(), samples.get());
  if (!PushPlot(fitView(spec_.viewId, factors, true), view.get(), id, spec_.title, "OM_MATRIX")) return nullptr;
  bool ok = addExpression(spec_.itemName, id, spec_.subModelIndex, 0, spec_.title, spec_.folder2);
  ok = qemPDStackSetNameParts(spec_.title, spec_.folder1, spec_.folder2) && ok;
  ok = ok && qemPDStackSetSelectionID("Sample", 0);
  if (ok && map) qemPDStackSetSampleMap(map.get());
  if (ok && spec_.invalidateOnClassVar) SetInvalidationAndCompSelLabel(true, 0, id, spec_.subModelIndex, 0);
  // The spec's pointer is cleared once the lines are passed on, so a later build from the same
  // spec does not set them again. After a failed step they stay in the spec.
  if (ok && spec_.factorRefLines) {
    qemPDStackSetRefLines(spec_.factorRefLines);
    spec_.factorRefLines = nullptr;
  }
  return Committed(id, view.get(), ok);
}

// Takes its item, names and plot kind as arguments instead of from the spec. Factors run along X
// and variables along Y, and an array plot is kept even below three factors.
ViewInfo* AlgorithmServer::GenLoadingsViewInfo(AlgResultID* id, const char* item, ULONG factors, const char* title,
                                               const char* folder, ULONG index, ULONG viewId, Vector* variance) {
  if (!id) return nullptr;
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  Counted<MvNames> names = Counted<MvNames>::Adopt(FactorAxisNames(factors, variance));
  Counted<MvNames> variables = held(qemGenInclXVarNames(id->GetHXcl()));
  setOwnAxis(view.get(), names.get(), true);
  view->AxisLabelXOther_Set("Factor");
  setVariableAxis(view.get(), variables.get(), false);
  if (!PushPlot(fitView(viewId, factors, false), view.get(), id, title, "OM_MATRIX")) return nullptr;
  bool ok = addExpression(item, id, index, 0, title, nullptr);
  // The folder goes to the name parts only; the expression above is added without one.
  ok = qemPDStackSetNameParts(title, folder, nullptr) && ok;
  ok = ok && qemPDStackSetSelectionID("Variable", 0);
  return Committed(id, view.get(), ok);
}

ViewInfo* AlgorithmServer::GenCompSelViewInfo(AlgResultID* id, const char* item, const char* title,
                                              const char* folder, ULONG index, ULONG kind, ULONG shownColumn,
                                              const char* axisLabel) {
  BaseRes* result = GetAlgResult(id);
  if (!id) return nullptr;
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  // Kinds 3 and 4 set the second argument of GenFactorNames; the column names below depend on the
  // same kind.
  Counted<MvNames> factors = Counted<MvNames>::Adopt(GenFactorNames(GetMaxComponents(result), kind == 3 || kind == 4));
  Counted<MvNames> columns = Counted<MvNames>::Adopt(GenVarianceColumnNames(kind, id));
  ULONG n = columns ? columns->Size() : 0;
  setOwnAxis(view.get(), columns.get(), true);
  setOwnAxis(view.get(), factors.get(), false);
  view->CompSData_Set();
  view->AxisLabelXCompS_Set(axisLabel ? axisLabel : "Factor");
  // A set bit hides its trace: every column but the shown one is hidden.
  if (shownColumn == 0 || shownColumn > n) shownColumn = 1;
  Counted<DataBitmap> hidden = Counted<DataBitmap>::Hold(new DataBitmap(n, true, 1));
  if (hidden && n) {
    hidden->ClearBit(shownColumn);
    view->TracesShownCompS_ShareContents(hidden.get());
  }
  if (index) view->PerClassFlag_Set();
  if (!PushPlot(VID_FactorSelection, view.get(), id, title, "OM_VECTOR")) return nullptr;
  bool ok = addExpression(item, id, index, 0, title, nullptr);
  ok = qemPDStackSetNameParts(title, folder, nullptr) && ok;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(index));
  // Index 0 passes no index text, while index 3 passes "3". The one key is used as selection id,
  // invalidation name and info box id, so all three refer to the same choice.
  char* key = ComposeBestIKey(id->GetAlgResRootHDtm(), index ? digits : nullptr);
  ok = ok && key && qemPDStackSetSelectionID(key, 2);
  if (ok) {
    Counted<MvNames> keys = held(new MvNames(0u, 1u));
    Counted<MvName> box = Counted<MvName>::Hold(new MvName(key, 0));
    if (keys) keys->Add(key);
    ok = keys && box && qemPDStackSetInvalidateNames(keys.get()) && qemPDStackSetInfoBoxID(box.get());
  }
  // ComposeBestIKey returns an array this method owns. It is freed on success and failure alike,
  // after its last use, and deleting null does nothing.
  delete[] key;
  return Committed(id, view.get(), ok);
}

ViewInfo* AlgorithmServer::GenVariableVectorViewInfo(AlgResultID* id) {
  if (!id) return nullptr;
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return nullptr;
  Counted<MvNames> column = held(new MvNames(0u, 1u));
  // The single column is labelled with the title, or with an empty string when there is none.
  if (column) column->Add(spec_.title ? spec_.title : "");
  Counted<MvNames> variables = held(qemGenInclXVarNames(id->GetHXcl()));
  setOwnAxis(view.get(), column.get(), true);
  view->AxisLabelXOther_Set(spec_.title);
  view->IdxAxisXScat_Set(0);
  view->IdxAxisYScat_Set(1);
  setVariableAxis(view.get(), variables.get(), false);
  // This builder is fixed to a data table and does not read the spec's view kind.
  if (!PushPlot(VID_DataTable, view.get(), id, spec_.title, "OM_VECTOR")) return nullptr;
  bool ok = addExpression(spec_.itemName, id, spec_.subModelIndex, 0, spec_.title, spec_.folder2);
  ok = qemPDStackSetNameParts(spec_.title, spec_.folder1, spec_.folder2) && ok;
  ok = ok && qemPDStackSetSelectionID("Variable", 0);
  if (ok && (spec_.invalidateOnClassVar || spec_.invalidateKeyCount))
    SetInvalidationAndCompSelLabel(spec_.invalidateOnClassVar, spec_.invalidateKeyCount, id, spec_.subModelIndex,
                                   spec_.keyMode);
  // Handed on once and then cleared, as with the factor lines in GenFactorViewInfo.
  if (ok && spec_.vectorRefLines) {
    qemPDStackSetRefLines(spec_.vectorRefLines);
    spec_.vectorRefLines = nullptr;
  }
  return Committed(id, view.get(), ok);
}

// Reports success instead of returning the view. The values come from a datum under the result
// root rather than an expression, and no selection or sample map is set.
bool AlgorithmServer::GenOutlierThresholdsItem(AlgResultID* id) {
  BaseRes* result = GetAlgResult(id);
  if (!id) return false;
  Counted<ViewInfo> view = Counted<ViewInfo>::Adopt(NewBuilderView());
  if (!view) return false;
  Counted<MvNames> items = Counted<MvNames>::Adopt(GenOutlierDiagNames(result && result->isPredictionResult()));
  Counted<MvNames> rows;
  if (GetAlgoID() == kCLS) {
    rows = held(new MvNames(0u, 1u));
    for (ULONG b = 0; rows && b < 5; ++b) {
      Counted<MvName> name = Counted<MvName>::Adopt(BaselineTypeName(b));
      // A baseline type without a name still adds an empty row, so the rows stay in line with
      // types 0 to 4.
      rows->Add(name ? name->Text() : "");
    }
    view->AxisLabelYOther_Set("Baseline Setting");
  } else {
    rows = serialFactors(spec_.itemCount);
    view->AxisLabelYOther_Set("Factor");
  }
  setOwnAxis(view.get(), items.get(), true);
  view->AxisLabelXOther_Set("Item");
  setOwnAxis(view.get(), rows.get(), false);
  if (!PushPlot(spec_.viewId, view.get(), id, "Outlier Diagnostic Thresholds", "OM_MATRIX")) return false;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(spec_.subModelIndex));
  // A nonzero sub-model index is passed as text, 2 as "2"; 0 passes null.
  bool ok = qemPDStackSetDataDatum(id->GetAlgResRootDatum(), "OutlierDiagThresholds",
                                   spec_.subModelIndex ? digits : nullptr);
  ok = qemPDStackSetNameParts(spec_.title, spec_.folder1, spec_.folder2) && ok;
  return Committed(id, view.get(), ok) != nullptr;
}
