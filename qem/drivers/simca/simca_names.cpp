// The SIMCA driver's axis names and reference lines, shared by its plot entries and by the verbs
// that bring a plot up to date when a class's chosen factor count changes.
#include <cstdio>
#include <new>
#include <string>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/simca.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/views/view_info.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kNamesSource[] = "SIMCAAlg::GenClassNames";
constexpr ULONG kDiagnostics = 3;

// Gives an empty list, or an empty holder when memory is short. The callers test names in their
// loop conditions, so after a shortage they add nothing.
Counted<MvNames> newNames() {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  NoMemoryFor(names.get(), kNamesSource);
  return names;
}

// Asks whether the item is available before fetching it; an item that is missing or is not a
// Matrix gives null.
Matrix* matrixItem(AlgResultID* id, const char* name, const char* subName) {
  return qemAlgResAvailable(id, name, subName) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, subName)) : nullptr;
}

RefLineTable* newLines() {
  auto* lines = new (std::nothrow) RefLineTable;
  return NoMemoryFor(lines, "SIMCAAlg::GenRefLines") ? nullptr : lines;
}

// Cell (col, row) of m, 0 outside it.
float cell(Matrix* m, ULONG col, ULONG row) {
  return m && col >= 1 && row >= 1 && col <= m->GetCols() && row <= m->GetRows() ? m->Get(col, row) : 0.0f;
}

}  // namespace

// --- names ---

MvNames* SIMCAAlg::GenClassFactorNames(AlgResultID* id) {
  // Release passes on the reference taken here, so callers wrap the result with Adopt and not with
  // Hold. A null id yields an empty list, not null.
  Counted<MvNames> names = newNames();
  const ULONG classes = id ? GetNumSubModels(id->GetBaseRes()) : 0;
  for (ULONG i = 1; names && i <= classes; ++i) {
    char text[64];
    // The name carries the class number, not the index i: if sub-model 1 belongs to class 3 and
    // has 2 chosen factors, it reads "CS3@2".
    std::snprintf(text, sizeof text, "%s%d@%u", "CS", GetSubModelClass(id, i),
                  static_cast<unsigned>(GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
    names->Add(text);
  }
  return names.Release();
}

// Leaves out the chosen factor count, so these names stay valid when it changes; the interclass
// tables use them for their rows.
MvNames* SIMCAAlg::GenClassLabelNames(AlgResultID* id) {
  Counted<MvNames> names = newNames();
  const ULONG classes = id ? GetNumSubModels(id->GetBaseRes()) : 0;
  for (ULONG i = 1; names && i <= classes; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "CS%d", GetSubModelClass(id, i));
    names->Add(text);
  }
  return names.Release();
}

MvNames* SIMCAAlg::GenMisclassColumnNames(AlgResultID* id) {
  Counted<MvNames> names = newNames();
  const ULONG classes = id ? GetNumSubModels(id->GetBaseRes()) : 0;
  for (ULONG i = 1; names && i <= classes; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "Pred%i@%u", GetSubModelClass(id, i),
                  static_cast<unsigned>(GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
    names->Add(text);
  }
  // Makes one more column than there are classes; the row names get no such extra entry.
  if (names) names->Add("No match");
  return names.Release();
}

MvNames* SIMCAAlg::GenMisclassRowNames(AlgResultID* id) {
  Counted<MvNames> names = newNames();
  const ULONG classes = id ? GetNumSubModels(id->GetBaseRes()) : 0;
  for (ULONG i = 1; names && i <= classes; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "Actual%i", GetSubModelClass(id, i));
    names->Add(text);
  }
  return names.Release();
}

// No factor count here, because the threshold table spreads the factors along its other axis.
MvNames* SIMCAAlg::GenThresholdClassNames(AlgResultID* id) {
  Counted<MvNames> names = newNames();
  const ULONG classes = id ? GetNumSubModels(id->GetBaseRes()) : 0;
  for (ULONG i = 1; names && i <= classes; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "Class%i", GetSubModelClass(id, i));
    names->Add(text);
  }
  return names.Release();
}

// The list is sized up front from the run's maximum factor count instead of being grown by Add.
MvNames* SIMCAAlg::GenThresholdFactorNames(AlgResultID* id) {
  const ULONG factors = id ? GetMaxComponents(id->GetBaseRes()) : 0;
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(factors, 1u));
  if (NoMemoryFor(names.get(), kNamesSource)) return nullptr;
  names->SetSerialNames("Factor", 0, 1);
  return names.Release();
}

// --- reference lines ---

RefLineTable* SIMCAAlg::GenDistanceThresholdLines(AlgResultID* id) {
  if (!id) return nullptr;
  RefLineTable* lines = newLines();
  Matrix* thresholds = matrixItem(id, "DistanceThresholds", nullptr);
  const ULONG classes = GetNumSubModels(id->GetBaseRes());
  for (ULONG i = 1; lines && i <= classes; ++i) {
    const ULONG chosen = GetOptimalComponents(id->GetAlgResRootHDtm(), i);
    // Column i is the class and row chosen its factor count, so a changed count picks another
    // stored threshold. When the matrix is missing or chosen is 0, cell gives 0 and the line sits
    // at 0.
    lines->add(cell(thresholds, i, chosen), 0.0f, 90.0f, static_cast<UINT>(i), kAnyColumn);
  }
  return lines;
}

RefLineTable* SIMCAAlg::GenOutlierThresholdLines(AlgResultID* id, ULONG a) {
  if (!id || a == 0) return nullptr;
  const ULONG chosen = GetOptimalComponents(id->GetAlgResRootHDtm(), a);
  const std::string sub = std::to_string(a);
  float t[kDiagnostics] = {};
  // The two sources lay the values out differently. The stored matrix has a column per diagnostic
  // and a row per factor count, while the server's answer has the diagnostics down column 1. With
  // chosen = 4, the second threshold is cell (2, 4) of the first and cell (1, 2) of the second.
  if (Matrix* stored = matrixItem(id, "OutlierDiagThresholds", sub.c_str())) {
    for (ULONG k = 1; k <= kDiagnostics; ++k) t[k - 1] = cell(stored, k, chosen);
  } else {
    Counted<Matrix> asked = Counted<Matrix>::Hold(ServerMatrixChosen(id, SIMCA_ITEM_OUTLIER_THRESHOLDS, a));
    if (!asked) return nullptr;
    for (ULONG k = 1; k <= kDiagnostics; ++k) t[k - 1] = cell(asked.get(), 1, k);
  }
  RefLineTable* lines = newLines();
  for (ULONG k = 1; lines && k <= kDiagnostics; ++k) {
    // Each threshold gets two lines, an upright one at x = t for diagnostic k on the x axis and a
    // level one at y = t for k on the y axis, so 3 thresholds make 6 lines.
    lines->add(t[k - 1], 0.0f, 90.0f, static_cast<UINT>(k), kAnyColumn);
    lines->add(0.0f, t[k - 1], 0.0f, kAnyColumn, static_cast<UINT>(k));
  }
  return lines;
}

// --- the verbs on the plot being updated ---

DataType* SIMCAAlg::PlotDescVerb(AlgResultID* id, ULONG verb, ULONG a) {
  switch (verb) {
    case 12: {
      // A plot expression carries no class; the per-class plot being updated knows its own.
      ViewInfo* view = qemPDViewInfo();
      // If a is still 0 after this, GenOutlierThresholdLines gives null and the plot's lines are
      // not touched.
      if (!a && view && view->PerClassNum() > 0) a = static_cast<ULONG>(view->PerClassNum());
      RefLineTable* lines = GenOutlierThresholdLines(id, a);
      // A table that the plot accepts belongs to it; one that it refuses is still ours to delete.
      if (lines && !qemPDStackSetRefLines(lines)) delete lines;
      break;
    }
    case 13:
    case 14: {
      Counted<MvNames> x = Counted<MvNames>::Adopt(GenClassFactorNames(id));
      NamePlotForUpdate(x.get(), nullptr);
      break;
    }
    case 16: {
      Counted<MvNames> x = Counted<MvNames>::Adopt(GenMisclassColumnNames(id));
      Counted<MvNames> y = Counted<MvNames>::Adopt(GenMisclassRowNames(id));
      NamePlotForUpdate(x.get(), y.get());
      break;
    }
    case 19: {
      Counted<MvNames> x = Counted<MvNames>::Adopt(GenClassFactorNames(id));
      NamePlotForUpdate(x.get(), nullptr);
      RefLineTable* lines = GenDistanceThresholdLines(id);
      if (lines && !qemPDStackSetRefLines(lines)) delete lines;
      break;
    }
    default: break;
  }
  // The result is 1 for every verb, including those with no case here, and null only when memory
  // is short.
  auto* done = new Ulong(1);
  return NoMemoryFor(done, "SIMCAAlg::DoAlgVerb") ? nullptr : done;
}
