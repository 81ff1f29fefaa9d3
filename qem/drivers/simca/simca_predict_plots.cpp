// The SIMCA prediction's plot entries: the class projections with each class's confidence
// ellipsoid, the class distances and probabilities with their threshold lines, the predicted
// classes, the misclassifications, the adjusted X and, per class, its scores and residuals.
#include <cstdio>
#include <new>
#include <string>

#include "grafon/plot/ref_line.h"
#include "interfaces/algservers/simca.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_ellipsoid.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "SIMCAAlg::BuildPdtItems";

// Asks whether the item exists before fetching it, and gives null both for a missing item and for
// one of another type. Sub is the class's folder name, such as "2"; without it the item is looked
// up in the result itself.
template <class T>
T* itemOf(AlgResultID* id, const char* name, const char* sub = nullptr) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<T*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

// Null for a missing id or for a result that is not a SIMCA set. BuildPdtItems tests this once,
// and the entry builders it calls use the record without asking again.
SIMResTR* recordOf(AlgResultID* id) {
  auto* set = id ? dynamic_cast<SIMSETRes*>(id->GetBaseRes()) : nullptr;
  return set ? set->GetAlgResTR() : nullptr;
}

// A result without the item gets 0.95, so that the ellipsoids, the ovals and the threshold lines
// all work from the same value.
float probabilityOf(AlgResultID* id) {
  auto* p = itemOf<Scalar>(id, "PredProbLimit");
  return p ? *p->ValuePtr() : 0.95f;
}

// May return an empty holder: the shortage is reported here, and the callers must test the holder
// before they use it.
Counted<MvNames> newNames() {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  NoMemoryFor(names.get(), kSource);
  return names;
}

// The view that the result-wide entries start from. As with newNames, an empty holder means the
// memory ran out, and the callers test for it before setting an axis.
Counted<ViewInfo> tableView(bool integers) {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  if (integers) view->IntegerDisplayMark(true);
  return view;
}

// The names and their type have to be set on the same axis: LNT_Own makes the axis show the names
// given here, as opposed to the sample names that sampleAxis sets.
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

// Fails when no sample names can be made, which ends the entry before anything is on the stack.
bool sampleAxis(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!samples) return false;
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  return true;
}

// Opens the descriptor that the later stack calls work on. When it succeeds, the caller must reach
// commit on every path; when it fails, the callers return without committing.
bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title, const char* bitmap) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, bitmap);
  return qemPDStackAdd(plot.get());
}

// Ties the descriptor on the stack to the build function named by item, which is called on to make
// the data. It must therefore follow push, and the name parts are set only after the expression
// was accepted.
bool expression(AlgResultID* id, const char* item, const char* name) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item, id, 0, 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, 0, nullptr) &&
         qemPDStackSetNameParts(name, nullptr, nullptr);
}

// The descriptor is committed in every case so that the stack is left empty.
bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

// The class value of class i as the integer the names show.
int classValue(SIMCAAlg* driver, AlgResultID* id, ULONG i) {
  // A class without a record shows as 0, the same number a class without a positive value has.
  SIMSubResTR* c = driver->GetClassSubRes(id, i);
  return c ? int(c->GetClassValue()) : 0;
}

// One name per class by format (with "CS", the value and the class's chosen count).
Counted<MvNames> classNames(SIMCAAlg* driver, AlgResultID* id, const char* format, bool counts) {
  Counted<MvNames> names = newNames();
  SIMResTR* r = recordOf(id);
  // The conditions stand in the loop so that a missing list or record skips it. The callers then
  // see an empty holder or a list without class names.
  for (ULONG i = 1; names && r && i <= r->GetNumClasses(); ++i) {
    char text[64];
    // The flag has to agree with the format, which takes one more argument when counts is set. For
    // a class of value 3 with 2 components, "%s%i@%u" gives "CS3@2"; "Actual%s%i" without counts
    // gives "ActualCS3".
    if (counts)
      std::snprintf(text, sizeof text, format, "CS", classValue(driver, id, i),
                    unsigned(driver->GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
    else
      std::snprintf(text, sizeof text, format, "CS", classValue(driver, id, i));
    names->Add(text);
  }
  return names;
}

// One vertical line per class at value(class), bound to that class's column.
RefLineTable* verticalLines(ULONG classes, Matrix* thresholds, float p) {
  // The table is returned as a bare pointer that the caller owns until the stack has accepted it.
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kSource)) return nullptr;
  // With thresholds, class c takes row c of the first column, or 0 when the matrix has fewer rows.
  // Without them each class gets the line at p: three classes at 0.95 give three lines at 0.95,
  // bound to columns 1, 2 and 3.
  for (ULONG c = 1; c <= classes; ++c)
    lines->add(thresholds ? (c <= thresholds->GetRows() ? thresholds->Get(1, c) : 0.0f) : p, 0.0f, 90.0f, UINT(c),
               kAnyColumn);
  return lines;
}

}  // namespace

// Adds the entries in the order in which they are to be listed, and stops at the first that fails.
// Distances, probabilities and predicted classes are required; projections, misclassifications,
// adjusted X and notes depend on whether the prediction stored their item.
bool SIMCAAlg::BuildPdtItems(AlgResultID* id) {
  if (!id || !id->GetAlgResRootDatum() || !recordOf(id)) return false;
  AddResultPlotEntry(id);
  if (qemAlgResAvailable(id, "PdtGlobalPCAScores", nullptr) && !AddPdtClassProjections(id)) return false;
  if (!AddPdtClassTable(id, "Class Distances", "BuildPdtClassDist", true) ||
      !AddPdtClassTable(id, "Class Probabilities", "BuildPdtClassProb", false) || !AddPdtClassPredicted(id))
    return false;
  if (qemAlgResAvailable(id, "PdtMisclassifications", nullptr) && !AddPdtMisclassifications(id)) return false;
  if (qemAlgResAvailable(id, "AdjustedTransformedXBlock", nullptr) && !AddAdjustedXBlockItem(id)) return false;
  for (ULONG i = 1; i <= recordOf(id)->GetNumClasses(); ++i)
    if (!AddPdtClassPlots(id, i)) return false;
  if (qemAlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

// Draws the samples in the space of three components, with the classes' ellipsoids as reference
// points. Everything is collected before push, so a class that lacks its scores leaves no
// descriptor behind.
bool SIMCAAlg::AddPdtClassProjections(AlgResultID* id) {
  const ULONG classes = recordOf(id)->GetNumClasses();
  const float p = probabilityOf(id);
  // Every class's ellipsoid, one after another; a class without one fails the entry.
  Counted<Matrix> points = Counted<Matrix>::Hold(new Matrix(3, 3 * kSimcaOutlinePoints * classes));
  if (NoMemoryFor(points.get(), kSource)) return false;
  for (ULONG i = 1; i <= classes; ++i) {
    auto* scores = itemOf<Matrix>(id, "ModelGlobalPCAScores", std::to_string(i).c_str());
    Counted<Matrix> e = Counted<Matrix>::Hold(scores ? GenClassEllipsoid(scores, kSimcaOutlinePoints, p) : nullptr);
    // Each class has a fixed stretch of 3 * kSimcaOutlinePoints rows, and rows count from 1: class
    // 1 starts at row 1, class 2 at 3 * kSimcaOutlinePoints + 1. An ellipsoid without exactly
    // three columns would not fit the matrix and fails the entry.
    if (!e || e->GetCols() != 3 || !points->CopyRows(e.get(), 1, e->GetRows(), (i - 1) * 3 * kSimcaOutlinePoints + 1))
      return false;
  }
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> pcs = Counted<MvNames>::Hold(new MvNames(3u, 1u));
  if (!view || NoMemoryFor(pcs.get(), kSource) || !sampleAxis(view.get(), id)) return false;
  pcs->SetSerialNames("PC", 0, 1);
  ownAxis(view.get(), pcs.get(), true, "PC");
  // The points must be in the view before the view is pushed, as the plot is built from it.
  if (!view->RefPointsShareContents(points.get())) return false;
  if (!push(VID_Plot3D, view.get(), id, "Class Projections", "OM_MATRIX")) return false;
  bool ok = expression(id, "BuildPdtClassProj", "Class Projections") && qemPDStackSetSelectionID("Sample", 0);
  // A failed step skips the ones after it but not the commit, which has to run once the descriptor
  // is on the stack.
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  return commit(id, ok);
}

// Serves both the distances and the probabilities, which differ in title, build function and the
// source of their lines: a threshold per class for distances, one common limit for probabilities.
bool SIMCAAlg::AddPdtClassTable(AlgResultID* id, const char* title, const char* item, bool distances) {
  const ULONG classes = recordOf(id)->GetNumClasses();
  Counted<ViewInfo> view = tableView(false);
  Counted<MvNames> names = classNames(this, id, "%s%i@%u", true);
  if (!view || !names || !sampleAxis(view.get(), id)) return false;
  ownAxis(view.get(), names.get(), true, "Class");
  view->NamesXModPermit(true);
  // With one or two classes a single scatter plot is used; from three on, the array plot.
  if (!push(classes < 3 ? VID_Scatter2D : VID_ArrayPlot, view.get(), id, title, "OM_MATRIX")) return false;
  bool ok = expression(id, item, title) && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  if (ok) {
    RefLineTable* lines =
        verticalLines(classes, distances ? itemOf<Matrix>(id, "DistanceThresholds") : nullptr, probabilityOf(id));
    // The stack owns the lines once it has accepted them, so they are deleted here just when it
    // refuses. Missing lines do not fail the entry: the plot then appears without them.
    if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  }
  return commit(id, ok);
}

// The ranking matrix is needed here for its width, which decides how many column names there are;
// the values themselves come through the build function.
bool SIMCAAlg::AddPdtClassPredicted(AlgResultID* id) {
  auto* ranked = itemOf<Matrix>(id, "DistanceClassPredict");
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> names = newNames();
  if (!ranked || !view || !names || !sampleAxis(view.get(), id)) return false;
  names->Add("Best");
  // The first column is the best match and the numbering starts at the second: three columns are
  // named Best, NextBest1 and NextBest2.
  for (ULONG c = 2; c <= ranked->GetCols(); ++c) names->Add(("NextBest" + std::to_string(c - 1)).c_str());
  ownAxis(view.get(), names.get(), true, "Class");
  if (!push(VID_DataTable, view.get(), id, "Class Predicted", "OM_VECTOR")) return false;
  bool ok = expression(id, "BuildPdtClassPredicted", "Class Predicted") && qemPDStackSetSelectionID("Sample", 0);
  ok = ok && SetInvalidationAndCompSelLabel(true, 0, id, 0, 0);
  return commit(id, ok);
}

// Both axes carry classes, so no sample names and no sample selection are set up, unlike in the
// other tables.
bool SIMCAAlg::AddPdtMisclassifications(AlgResultID* id) {
  Counted<ViewInfo> view = tableView(true);
  Counted<MvNames> predicted = classNames(this, id, "Pred%s%i@%u", true);
  Counted<MvNames> actual = classNames(this, id, "Actual%s%i", false);
  if (!view || !predicted || !actual) return false;
  // One name beyond the classes on each axis, added last so that the class names keep their
  // positions: three classes give four columns and four rows.
  predicted->Add("No match");
  actual->Add("Unmodeled");
  ownAxis(view.get(), predicted.get(), true, "Class");
  ownAxis(view.get(), actual.get(), false, "Class");
  if (!push(VID_DataTable, view.get(), id, "Misclassifications", "OM_MATRIX")) return false;
  return commit(id, expression(id, "BuildPdtMisclassification", "Misclassifications"));
}

// Describes each plot in the one spec that PlotSpec() hands out and then calls the generator that
// reads it. Since the spec is shared state, it is cleared before each description and again at the
// end.
bool SIMCAAlg::AddPdtClassPlots(AlgResultID* id, ULONG i) {
  const ULONG root = id->GetAlgResRootHDtm();
  const ULONG sub = qemGetAlgResSubFolder(root, i);
  // Both 0 and kNoHandle mean that there is no folder for this class.
  if (!sub || sub == kNoHandle) return false;
  const std::string name = std::to_string(i);
  const std::string label = "CS" + std::to_string(classValue(this, id, i));
  AddArrayPlotEntry(id->GetHXcl(), sub, label.c_str(), nullptr);
  // The number of components chosen for the class sets how many score items there are and how many
  // the ovals are made for.
  const ULONG chosen = GetOptimalComponents(root, i);
  ClearPlotSpec();
  PlotSpec().invalidateKeyCount = 0;
  PlotSpec().subModelIndex = i;
  PlotSpec().invalidateOnClassVar = 1;
  PlotSpec().itemCount = chosen;
  PlotSpec().itemName = "BuildPdtClassScores";
  PlotSpec().title = "Scores";
  PlotSpec().viewId = VID_ArrayPlot;
  auto* stats = itemOf<Matrix>(id, "ScoreStats", name.c_str());
  auto* samples = itemOf<Ulong>(id, "ModelNumSamps", name.c_str());
  // The ovals need the score statistics and the number of model samples. If either is missing, the
  // scores are still plotted, without ovals.
  PlotSpec().factorRefLines =
      stats && samples ? GenConfidenceOvals(stats, samples->Get(), chosen, probabilityOf(id)) : nullptr;
  PlotSpec().modelColumnsOnly = 1;
  PlotSpec().folder1 = label.c_str();
  PlotSpec().folder2 = nullptr;
  // The outcome is kept and tested only after the lines have been dealt with, so that they are
  // released on failure as well.
  const bool scores = GenFactorViewInfo(id, true, itemOf<Vector>(id, "PerCentVariancePerFactor", name.c_str()));
  delete PlotSpec().factorRefLines;  // left over only when the descriptor did not take them
  // Without this the spec would still point at deleted lines when it is next cleared or read.
  PlotSpec().factorRefLines = nullptr;
  if (!scores) return false;
  const char* const matrices[2][2] = {{"GetPdtXResiduals", "X Residuals"}, {"GetPdtXRecon", "X Reconstructed"}};
  for (const auto& m : matrices) {
    // Clearing first keeps the settings of the scores plot, such as its view and item count, from
    // reaching the matrix plots.
    ClearPlotSpec();
    PlotSpec().classVarIndex = 0;
    PlotSpec().modelColumnsOnly = 1;
    PlotSpec().invalidateOnClassVar = 1;
    PlotSpec().invalidateKeyCount = 0;
    PlotSpec().subModelIndex = i;
    PlotSpec().folder1 = label.c_str();
    PlotSpec().folder2 = nullptr;
    PlotSpec().itemName = m[0];
    PlotSpec().title = m[1];
    if (!GenModelMatrixViewInfo(id, 0)) return false;
  }
  ClearPlotSpec();
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}
