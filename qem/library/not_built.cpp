// Stand-ins for flat functions whose own code has not landed yet. Each declares error 20000,
// severity 2, with its own name as the source and "not built yet" as the text, and answers its
// failure result. Each moves out when the function it stands for is built.
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/files_functions.h"
#include "qem/library/not_built.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/errors/error_manager.h"

namespace {

template <class T>
T notBuilt(const char* name, T failure) {
  err_Declare(name, ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
  return failure;
}

}  // namespace

MvName* qemFSMDataFileName() { return notBuilt<MvName*>("qemFSMDataFileName", nullptr); }

DtObjectEnum* qemEnumerateCharts(DtObject*, ULONG) { return notBuilt<DtObjectEnum*>("qemEnumerateCharts", nullptr); }

bool qemCloseChartsWithXclSet(Exclude*) { return notBuilt("qemCloseChartsWithXclSet", false); }

bool qemPDStackCommit(Datum*) { return notBuilt("qemPDStackCommit", false); }

bool qemShowExclusionPlots(ULONG) { return notBuilt("qemShowExclusionPlots", false); }

bool qemRemoveExclusionPlots() { return notBuilt("qemRemoveExclusionPlots", false); }

bool qemPDStackAdd(PlotInfo*) { return notBuilt("qemPDStackAdd", false); }

bool qemPDStackSetNameParts(const char*, const char*, const char*) {
  return notBuilt("qemPDStackSetNameParts", false);
}

bool qemPDStackSetSelectionID(const char*, ULONG) { return notBuilt("qemPDStackSetSelectionID", false); }

bool qemUpdateExclusionPlot(const char*, MvNames*) { return notBuilt("qemUpdateExclusionPlot", false); }

bool qemDoesChartExist(ULONG) { return notBuilt("qemDoesChartExist", false); }

bool qemActivateChart(ULONG, HWND) { return notBuilt("qemActivateChart", false); }

ULONG qemShowPlots(ULONG, ULONG) { return notBuilt<ULONG>("qemShowPlots", 0); }

bool qemCloseChartsWithAlgResults(Datum*) { return notBuilt("qemCloseChartsWithAlgResults", false); }
