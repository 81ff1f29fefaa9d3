// The scatter view's menu and ribbon.
#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/scatter_gram_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_menu_rows.h"

namespace {

// Win32 accelerator flags: FVIRTKEY is 1 and FCONTROL is 8, so 9 asks for a virtual key held with
// Ctrl.
constexpr unsigned char kVirtKey = 1, kCtrlVirtKey = 9;
constexpr unsigned short kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF12 = 0x7B;
constexpr ULONG kMatrixPlot = 2, kScatterView = 4;

constexpr ViewMenuRow kTools[] = {{100, 10527, "SelectTool", 10528, 1, kVirtKey, kF1},
                                  {101, 10529, "", 10530, 0, kVirtKey, kF2},
                                  {102, 10531, "InfoTool", 10532, 1, kVirtKey, kF3},
                                  {103, 10533, "ZoomTool", 10534, 1, kVirtKey, kF4}};
// With the virtual-key flag a letter must be upper case, since only then does its character code
// equal the key code: 'B' is 0x42, while 'b' is 0x62, the numeric pad's 2.
constexpr ViewMenuRow kAfterViews[] = {{280, 0, nullptr, 0, 0, 0, 0},
                                       {300, 10539, "Select2Axis", 10540, 1, kVirtKey, kF12},
                                       {320, 0, nullptr, 0, 0, 0, 0},
                                       {340, 10541, "BlankTool", 10542, 1, 0, 0},
                                       {350, 0, nullptr, 0, 0, 0, 0},
                                       {351, 10545, "SetLimits", 10546, 1, kCtrlVirtKey, 'B'},
                                       {360, 0, nullptr, 0, 0, 0, 0},
                                       {361, 10551, "TextTool", 10552, 1, kCtrlVirtKey, 'L'}};

}  // namespace

// Nests three buffers: the view choices go into the point-plot items, those into the popup of the
// item with order 900, and that item after the common ones. An absent common menu is replaced by
// an empty buffer, so the view's own popup is still offered. No reference is taken on the result
// here.
MenuItemInfoBuf* ScatterGramPlot::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* views = new MenuItemInfoBuf(0, 0, 1);
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, kMatrixPlot, kScatterView);
  AppendPointPlotItems(items, CreateZoomMenuItem(), CreateUnZoomMenuItem(), kTools, views);
  for (const ViewMenuRow& e : kAfterViews) AppendMenuItem(items, ViewMenuCommand(e));
  MenuItemInfo* own = new MenuItemInfo(10500, 900, 1);
  own->SetPopupMenu(items);
  AppendMenuItem(menu, own);
  return menu;
}

// With a null buffer the view makes its own and also adds the view switches and the axis button. A
// caller's buffer gets two separators and five tool buttons, seven gadgets, and comes back as the
// same pointer.
RibbonGadgetInfoBuf* ScatterGramPlot::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  // Noted before buffer may be replaced; after that the pointer is set in both cases and could no
  // longer tell them apart.
  bool member = buffer != nullptr;
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  HINSTANCE module = qemHInstance();
  auto button = [&](const char* bitmap, const char* verb, ULONG precedence) {
    buffer->Add(new RibbonGadgetInfo(module, bitmap, verb, 1, 0, 100), precedence);
  };
  buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), 40000);
  button("SHARED_BMP_SELECT", "SelectTool", 40200);
  button("SHARED_BMP_INFO", "InfoTool", 40400);
  button("SHARED_BMP_ZOOM", "ZoomTool", 40500);
  buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), 60000);
  button("SHARED_BMP_BLANKING", "BlankTool", 60100);
  button("SHARED_BMP_POINT_LBL", "TextTool", 60200);
  if (member) return buffer;
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, kMatrixPlot, kScatterView);
  button("SHARED_BMP_AXIS_SELECT", "Select2Axis", 50500);
  return buffer;
}
