// The multiplot's menu and ribbon; while a sub-plot is expanded its own take their place.
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_menu_rows.h"

namespace {

constexpr unsigned char kVirtKey = 1;
// Windows virtual key codes, which run on from F1 at 112 to F12 at 123.
constexpr unsigned short kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF12 = 123;
constexpr ULONG kMultiplot = 3;

constexpr ViewMenuRow kTools[] = {{100, 10527, "SelectTool", 10528, 0, kVirtKey, kF1},
                                  {101, 10529, "", 10530, 0, kVirtKey, kF2},
                                  {102, 10531, "InfoTool", 10532, 1, kVirtKey, kF3},
                                  {103, 10533, "ZoomTool", 10534, 1, kVirtKey, kF4}};

}  // namespace

// Builds the menu from the inside out: the view choices go into the tool items, these become the
// popup of one entry, and that entry follows the common items.
MenuItemInfoBuf* ArrayPlot::EnumMenuItems() {
  if (MvPlot* plot = Expanded()) return plot->VObjEnumMenuItems();
  const bool matrix = IsScatterMatrix();
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  // The common part may be missing; the multiplot's own entry then goes into an empty menu.
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* views = new MenuItemInfoBuf(0, 0, 1);
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, matrix ? 2 : 1, kMultiplot);
  // Gives the submenu one placeholder entry when the view selection has added none.
  if (MenuItemCount(views) == 0) AppendMenuItem(views, new MenuItemInfo("NO", nullptr, 100, kMenuDynamicId, 0, 0, 0));
  AppendPointPlotItems(items, CreateZoomMenuItem(), CreateUnZoomMenuItem(), kTools, views);
  AppendMenuItem(items, new MenuItemInfo(280));
  AppendMenuItem(items, ViewMenuCommand({300, 10539, "SelectMulti", 10540, matrix ? 1 : 0, kVirtKey, kF12}));
  AppendMenuItem(items, new MenuItemInfo(320));
  AppendMenuItem(items, CreateCloakMenuItem());
  AppendMenuItem(items, CreateLabelsMenuItem());
  MenuItemInfo* own = new MenuItemInfo(10500, 900, 1);
  own->SetPopupMenu(items);
  AppendMenuItem(menu, own);
  return menu;
}

// An expanded sub-plot of a scatter matrix adds its gadgets after the view selection in the same
// buffer, while one of another multiplot supplies the whole ribbon itself.
RibbonGadgetInfoBuf* ArrayPlot::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  const bool matrix = IsScatterMatrix();
  MvPlot* plot = Expanded();
  if (plot && !matrix) return plot->VObjEnumRibbonGadgets(nullptr);
  // A caller without a buffer gets a new one back, so the result has to be taken from the return
  // value.
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, matrix ? 2 : 1, kMultiplot);
  if (plot) return plot->VObjEnumRibbonGadgets(buffer);
  // Reached only with nothing expanded, so the multiple-selection gadget shows on the full scatter
  // matrix alone.
  if (matrix) buffer->Add(new RibbonGadgetInfo(qemHInstance(), "SHARED_BMP_AXIS_SELECT", "SelectMulti", 1, 0, 100), 50500);
  return buffer;
}
