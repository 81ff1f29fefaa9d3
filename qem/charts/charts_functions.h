#pragma once
// The flat functions over charts, plots, the plot-descriptor stack, the view catalogue and the
// host's status bar and printer.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "qem/frame/menu_item_info.h"

class BroadcastPacket;
class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class Exclude;
class Expression;
class AlgResultID;
class MvAccelerator;
class MvChart;
class MvDC;
class MvName;
class MvNames;
class MvPlot;
class MvPrinter;
class PlotDescriptor;
class PlotInfo;
class RefLineTable;
class RibbonGadgetInfoBuf;
class Vector;
class ViewInfo;
class ViewSetManager;
class MvView;
class NVectorUInt;

constexpr ULONG kPlotStackFullError = 20000;

// Charts.
QEM_API MvChart* qemGetActiveChart();
QEM_API void qemSetActiveChart(MvChart* chart);
QEM_API void qemSetFocusToCurrentChart();
// Moves the chart's window in the Z order after the window; nothing for no chart.
QEM_API bool qemActivateChart(ULONG dataHandle, HWND after);
QEM_API bool qemActivateChart(MvChart* chart, HWND after);
QEM_API bool qemActivateChart(MvPlot* plot, HWND after);
QEM_API MvChart* qemFindChart(MvPlot* plot);
// Whether a chart was opened for the plot node.
QEM_API bool qemDoesChartExist(ULONG dataHandle);
QEM_API bool qemDisconnectChart(ULONG chartHandle);
QEM_API void qemSerializeCharts();
// Closes every chart window; the host passes mode 3.
QEM_API bool qemCloseAllCharts(ULONG mode);
QEM_API void qemCloseThisChart(MvChart* chart);
// Closes the charts that show results at or below the node (null: any result).
QEM_API bool qemCloseChartsWithAlgResults(Datum* result);
// Closes the charts, other than those of the original data, whose plots use the node.
QEM_API bool qemCloseChartsWithDataHandle(ULONG dataHandle);
QEM_API bool qemCloseChartsWithXclSet(Exclude* set);
QEM_API bool qemCloseChartsWithXclSet(ULONG xclHandle);
QEM_API DtObjectEnum* qemEnumerateCharts(DtObject* parent, ULONG mode);
QEM_API bool qemSetChartName(Datum* plot, const char* name);
QEM_API bool qemCSMEnlargePlot(DtObject* node, HWND after);
QEM_API void qemEndChartEdit();
QEM_API bool qemCSMBroadcast(const char* verb, BroadcastPacket* packet);
QEM_API bool qemUpdateActivePlots();
QEM_API bool qemUpdateColorSequence();
QEM_API bool qemDeletePlotObject(MvChart* chart, MvPlot* plot);
QEM_API bool qemDeletePlotObjects(DtObjectEnum* nodes);
// Opens a chart for the plot node, or one for each plot child; 1 when all were opened.
QEM_API ULONG qemShowPlots(ULONG xclHandle, ULONG dataHandle);
// A chart for the plot node (or around the plot) in a new window; its handle or -1.
QEM_API INT qemOpenPlotDatum(ULONG dataHandle);
QEM_API INT qemOpenPlotInNewChart(MvPlot* plot);
QEM_API bool qemShowExclusionPlots(ULONG xclHandle);
QEM_API bool qemRemoveExclusionPlots(ULONG xclHandle = kNoHandle);
QEM_API bool qemUpdateExclusionPlot(const char* name, MvNames* invalidators);
QEM_API PlotDescriptor* qemGetPDescFromHDtm(ULONG dataHandle);
QEM_API DataType* qemGetPlotData(PlotDescriptor* plot);
QEM_API DataType* qemGetPlotData(ULONG dataHandle);
QEM_API RefLineTable* qemGetRefLines(ULONG dataHandle);
// The plot's sample map, held by its descriptor; null for no plot or no map.
QEM_API Vector* qemGetSampleMap(ULONG dataHandle);
QEM_API bool qemPlotHoldsSinglePlot(MvPlot* plot);
// Whether the active chart shows a single plot; the titles of the single plots it shows.
QEM_API bool qemCanSaveObjects();
QEM_API MvNames* qemGenSaveableObjectsList();

// The plot-descriptor stack of the drivers and the drop actions; at most 256 entries.
QEM_API bool qemPDStackAdd(PlotInfo* info);
QEM_API Datum* qemPDStackCommit(Datum* parent);
QEM_API PlotDescriptor* qemPDPlotForUpdate();
QEM_API void qemPDSetPlotForUpdate(PlotDescriptor* plot);
QEM_API ViewInfo* qemPDViewInfo();
QEM_API bool qemPDViewInfoUpdate(ViewInfo* view);
QEM_API bool qemPDStackSetExpression(Expression* expression, AlgResultID* result);
QEM_API bool qemPDStackSetInvalidateNames(MvNames* names);
QEM_API bool qemPDStackSetDataDatum(Datum* datum, const char* name, const char* subName);
QEM_API bool qemPDStackSetInfoBoxID(MvName* id);
QEM_API bool qemPDStackSetNameParts(const char* first, const char* second, const char* third);
QEM_API bool qemPDStackSetRefLines(RefLineTable* lines);
QEM_API bool qemPDStackSetSampleMap(Vector* map);
QEM_API bool qemPDStackSetSelectionID(const char* name, ULONG type);
QEM_API bool qemPDStackAddData(DataType* data, ULONG parentHandle, const char* name, ULONG n, const char* subName);
QEM_API bool qemPDStackAddExpression(Expression* expression, ULONG parentHandle, const char* name, ULONG n,
                                     const char* subName);
// Pushes the data-table plot of an exclusion set's original data; false on the first failure.
QEM_API bool qemPDStackAddOriginalDataPlot(ULONG xclHandle);
// Pushes a user chart titled "<name>-<counter>".
QEM_API bool qemPDStackAddCombined(const char* name);

// Views.
QEM_API ViewSetManager* qemVSMGetSetManager();
QEM_API MvView* qemVSMView(ULONG viewID, ULONG viewClass);
QEM_API bool qemVSM_isViewID(const char* text);
QEM_API bool qemVSMInfoForViewPrefs(MvNames** names, NVectorUInt** ids);
QEM_API void qemViewPrefsRestoreDefaults(ULONG viewID);
QEM_API bool qemShowOptionPlot(ULONG viewID, MvDC* dc);
QEM_API void qemVSMAddViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, RibbonGadgetInfoBuf* buffer,
                                           ULONG viewClass, ULONG currentView);
QEM_API void qemVSMAddViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, MenuItemInfoBuf* menu,
                                             ULONG viewClass, ULONG currentView);
QEM_API void qemGADAddDrag(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence);
QEM_API void qemGADAddHelp(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence);

// Host and printer.
QEM_API void qemUpdateStatusBar(const char* text);
QEM_API void qemCheckAccelerator(MvAccelerator* accelerator);
QEM_API ULONG qemRibbonSeparation();
QEM_API MvPrinter* qemPrinter();
QEM_API bool qemPrinterColorOk();
QEM_API SIZE qemPrinterPageSz(SIZE* size);
// A new menu list (ReleaseMenuList it): the edit menu every view shares.
QEM_API MenuItemInfoBuf* qemGenCommonMenuItems();

// Object-tree nodes dropped on the chart area or on free space.
QEM_API bool qemDropOpen(DtObjectEnum* nodes, bool shift);
QEM_API bool qemDropCombine(DtObjectEnum* nodes);
QEM_API bool qemDropNewWindows(DtObjectEnum* nodes, bool shift);
