/*
 * Puts the original data table of an exclusion set on the plot stack: it makes the view settings,
 * wraps them in a PlotInfo, pushes that and then sets the name parts, the watched names and the
 * selection ids. Those later calls are given no plot handle, so the push has to come before them.
 * The first step that fails stops the rest and gives false.
 */
#include "qem/charts/charts_functions.h"
#include "qem/library/library_state.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kDataTableView = 6;
constexpr ULONG kOriginalDataKind = 2;

ViewInfo* originalDataView() {
  ViewInfo* view = new ViewInfo(kOriginalDataKind);
  if (NoMemoryFor(view, "qemPDStackAddOriginalDataPlot")) return nullptr;
  view->AddRef();
  view->NamesTypeXSet(LNT_Variables);
  view->NamesTypeYSet(LNT_Samples);
  // Without central data the view is still made, but no axis names are set.
  if (CentralData* table = qemLibraryState().centralData) {
    view->AxisNamesXShareContents(table->GetVarNames());
    view->AxisNamesYShareContents(table->GetSampleNames());
  }
  view->DisplayOrientLinePSet(1);
  view->OriginalDataMark();
  return view;
}

bool fillPlot(const char* setName) {
  const char* watched[] = {"IndependentData", "DependentData", "ClassData", "ClassVarActivated"};
  MvNames* names = new MvNames(4, 1);
  if (NoMemoryFor(names, "qemPDStackAddOriginalDataPlot")) return false;
  names->AddRef();
  // The list counts from 1, so watched[0] goes to place 1 and watched[3] to place 4.
  for (ULONG k = 0; k < 4; ++k) names->Set(k + 1, watched[k]);
  bool ok = qemPDStackSetNameParts(setName, nullptr, nullptr) && qemUpdateExclusionPlot(setName, names) &&
            qemPDStackSetSelectionID("Sample", 0) && qemPDStackSetSelectionID("Variable", 1);
  names->Release();
  return ok;
}

}  // namespace

bool qemPDStackAddOriginalDataPlot(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set) return false;
  ViewInfo* view = originalDataView();
  if (!view) return false;
  PlotInfo* info = new PlotInfo(kDataTableView, kOriginalDataKind, view, xclHandle);
  // Given up before the null check, so this reference does not leak when no PlotInfo could be
  // made.
  view->Release();
  if (NoMemoryFor(info, "qemPDStackAddOriginalDataPlot")) return false;
  info->AddRef();
  bool ok = qemPDStackAdd(info) && fillPlot(set->GetName());
  info->Release();
  return ok;
}
