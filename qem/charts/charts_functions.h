#pragma once
// The flat functions over the charts.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class Datum;
class DtObject;
class DtObjectEnum;
class Exclude;
class MvNames;
class PlotInfo;

QEM_API DtObjectEnum* qemEnumerateCharts(DtObject* parent, ULONG mode);
QEM_API bool qemCloseChartsWithXclSet(Exclude* set);
QEM_API bool qemPDStackCommit(Datum* datum);
QEM_API bool qemShowExclusionPlots(ULONG setHandle);
QEM_API bool qemRemoveExclusionPlots();
QEM_API bool qemPDStackAdd(PlotInfo* info);
QEM_API bool qemPDStackSetNameParts(const char* first, const char* second, const char* third);
QEM_API bool qemPDStackSetSelectionID(const char* name, ULONG type);
QEM_API bool qemUpdateExclusionPlot(const char* name, MvNames* invalidators);
// Whether a chart shows the data node; brings it forward in the Z order after the window.
QEM_API bool qemDoesChartExist(ULONG dataHandle);
QEM_API bool qemActivateChart(ULONG dataHandle, HWND after);
// Opens a chart for the plot node, or one for each plot child; 1 when all were opened.
QEM_API ULONG qemShowPlots(ULONG xclHandle, ULONG dataHandle);
// Closes the charts that show results at or below the node.
QEM_API bool qemCloseChartsWithAlgResults(Datum* result);
// Pushes the data-table plot of an exclusion set's original data; false on the first failure.
QEM_API bool qemPDStackAddOriginalDataPlot(ULONG xclHandle);
