#pragma once
// What the two view-server bases share: the plot's descriptor and settings, the plot-information
// head, the standard menu items, the host's menu states, the active chart's picture and the view
// switch of a verb that names a view.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/frame/menu_item_info.h"

class DataType;
class MvNames;
class MvPlot;
class PlotDescriptor;
class ViewInfo;

namespace vs {

PlotDescriptor* Descriptor(MvPlot* plot);
ViewInfo* Settings(MvPlot* plot);
ULONG ExclusionHandle(MvPlot* plot);
MvNames* BasicPlotInfo(MvPlot* plot, const char* kind, ULONG n);

// The four standard items; only the labels item differs between the bases, by its state.
MenuItemInfo* ZoomMenuItem();
MenuItemInfo* UnZoomMenuItem();
MenuItemInfo* CloakMenuItem();
MenuItemInfo* LabelsMenuItem(int state);

void EnableMenuItem(const char* verb, int state);
HICON LoadModuleIcon(const char* name);
RECT ClientRect(HWND window);
// The active chart's picture on the clipboard; nothing without an active chart.
void CopyActiveChart();
// A new Ulong with the answer of the catalogue's switch, 0 when the text names no view.
DataType* SwitchView(MvPlot* plot, const char* verb);
DataType* NewUlong(ULONG value);
// The plot as a verb's answer, once plots are data objects; null until then.
DataType* PlotAnswer(MvPlot* plot);

}  // namespace vs
