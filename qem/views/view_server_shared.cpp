/*
 * Does plot-related work for view servers as free functions that take the plot as a parameter and
 * keep no state between calls. Descriptor is the first step from a plot to its settings or
 * exclusion handle, and a null plot or descriptor ends that path with null or kNoHandle. The other
 * functions make menu items, information lines and verb answers, or pass a request on to the
 * application, the active chart or the view catalogue.
 */
#include "qem/views/view_server_shared.h"

#include <string>
#include <type_traits>

#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/handles.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

constexpr int kNoMenuId = -1;
// Control with a virtual key, and the key 'L'.
constexpr unsigned char kCtrlVirtKey = 9;
constexpr unsigned short kKeyL = 76;

MenuItemInfo* item(unsigned text, const char* verb, unsigned order, int state, unsigned char flags,
                   unsigned short key, unsigned hint) {
  MenuItemInfo* made = new MenuItemInfo(text, verb, order, static_cast<unsigned>(kNoMenuId), state, flags, key);
  if (made) made->SetHintTextID(hint);
  return made;
}

// The lines keep the whole text: the list holds any length.
bool setLine(MvNames* names, ULONG place, const char* label, const char* text) {
  // A null text counts as empty. Label "Plot: " with text "Line" gives "  Plot: Line  ".
  std::string line = std::string("  ") + label + (text ? text : "") + "  ";
  return names->Set(place, line.c_str());
}

// This must stay a template: only then is the branch not taken dropped, so "return plot" need not
// compile while MvPlot is no DataType.
template <class Plot>
DataType* answerOf(Plot* plot) {
  if constexpr (std::is_convertible_v<Plot*, DataType*>)
    return plot;
  else
    return nullptr;
}

}  // namespace

namespace vs {

PlotDescriptor* Descriptor(MvPlot* plot) { return plot ? plot->GetPlotDescriptor() : nullptr; }

ViewInfo* Settings(MvPlot* plot) {
  PlotDescriptor* pd = Descriptor(plot);
  return pd ? pd->GetViewInfo() : nullptr;
}

ULONG ExclusionHandle(MvPlot* plot) {
  PlotDescriptor* pd = Descriptor(plot);
  return pd ? pd->GetExclude() : kNoHandle;
}

MvNames* BasicPlotInfo(MvPlot* plot, const char* kind, ULONG n) {
  if (!plot) return nullptr;
  // Two lines for the head and n more for the caller: n = 3 makes five places, of which 0 and 1
  // are filled here.
  MvNames* lines = new MvNames(n + 2, 0u);
  if (!lines) return nullptr;
  MvName* title = plot->GenPlotWindowTitle();
  setLine(lines, 0, "Title:  ", title ? title->Text() : "");
  if (title) title->Release();
  setLine(lines, 1, "Plot: ", kind);
  return lines;
}

MenuItemInfo* ZoomMenuItem() { return item(10547, "ExpandSubPlot", 180, 0, 0, 0, 10548); }

MenuItemInfo* UnZoomMenuItem() { return item(10549, "ShrinkSubPlot", 200, 0, 0, 0, 10550); }

MenuItemInfo* CloakMenuItem() { return item(10541, "", 340, 0, 0, 0, 10542); }

MenuItemInfo* LabelsMenuItem(int state) { return item(10551, "", 360, state, kCtrlVirtKey, kKeyL, 10552); }

void EnableMenuItem(const char* verb, int state) {
  if (MvApplication* app = qemApp()) app->EnableMenuItem(verb, state);
}

HICON LoadModuleIcon(const char* name) { return ::LoadIcon(qemHInstance(), name); }

RECT ClientRect(HWND window) {
  // Zeroed first, so a failed GetClientRect still returns defined values.
  RECT r{0, 0, 0, 0};
  ::GetClientRect(window, &r);
  return r;
}

void CopyActiveChart() {
  if (MvChart* chart = qemGetActiveChart()) chart->XfrImageToClipboard();
}

DataType* NewUlong(ULONG value) { return new Ulong(value); }

DataType* SwitchView(MvPlot* plot, const char* verb) {
  ViewSetManager* views = qemVSM_isViewID(verb) ? qemVSMGetSetManager() : nullptr;
  // The 0 also covers a plot whose view was replaced while no chart was active, as DoViewVerb then
  // returns 0.
  return NewUlong(views ? views->DoViewVerb(plot, verb) : 0);
}

DataType* PlotAnswer(MvPlot* plot) { return answerOf(plot); }

}  // namespace vs
