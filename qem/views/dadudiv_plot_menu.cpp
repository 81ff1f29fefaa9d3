// The 3-D view's menu and ribbon: the 2-D view's, with the spin tool, the three-axis choice and
// the spin buttons.
#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/dadudiv_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_menu_rows.h"

namespace {

// Win32 accelerator flags: 1 marks a virtual key code, and adding 8 for Ctrl gives 9. The values
// in the next line are the virtual key codes of the function keys.
constexpr unsigned char kVirtKey = 1, kCtrlVirtKey = 9;
constexpr unsigned short kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF12 = 0x7B;
// Equal to the class that CanShowData accepts and the number that GetViewID returns; they must
// stay equal for the view selection entries to refer to this view.
constexpr ULONG kMatrixPlot = 2, kPlot3D = 5;

// Verbs are spelled exactly as in kOwnVerbs, which links a menu choice to its place number. The
// keys F1 to F4 follow the order of the rows, the same order as the ribbon's kTools3D.
constexpr ViewMenuRow kTools[] = {{100, 10527, "SelectTool", 10528, 1, kVirtKey, kF1},
                                  {101, 10529, "SpinTool", 10530, 1, kVirtKey, kF2},
                                  {102, 10531, "InfoTool", 10532, 1, kVirtKey, kF3},
                                  {103, 10533, "ZoomTool", 10534, 1, kVirtKey, kF4}};
// The rows at 280 and 320 carry no text, verb or key; they stand between the groups of commands.
constexpr ViewMenuRow kAfterViews[] = {{280, 0, nullptr, 0, 0, 0, 0},
                                       {300, 10539, "Select3Axis", 10540, 1, kVirtKey, kF12},
                                       {320, 0, nullptr, 0, 0, 0, 0},
                                       {340, 10541, "BlankTool", 10542, 1, 0, 0},
                                       {360, 10551, "TextTool", 10552, 1, kCtrlVirtKey, 'L'}};

struct Button {
  const char* bitmap;
  const char* verb;
  ULONG precedence;
  ULONG hint;  // 0: none
};
constexpr Button kTools3D[] = {{"SHARED_BMP_SELECT", "SelectTool", 40200, 0},
                               {"SCAT3_BMP_SPIN", "SpinTool", 40300, 0},
                               {"SHARED_BMP_INFO", "InfoTool", 40400, 0},
                               {"SHARED_BMP_ZOOM", "ZoomTool", 40500, 0}};
constexpr Button kMarks[] = {{"SHARED_BMP_BLANKING", "BlankTool", 60100, 0},
                             {"SHARED_BMP_POINT_LBL", "TextTool", 60200, 0}};
// The only buttons with a hint text. Their order matches verb places 124 to 129.
constexpr Button kSpins[] = {{"SCAT3_BMP_SPINUP", "SpinUp", 80100, 10705},
                             {"SCAT3_BMP_SPINDOWN", "SpinDown", 80200, 10706},
                             {"SCAT3_BMP_SPINLEFT", "SpinLeft", 80300, 10707},
                             {"SCAT3_BMP_SPINRIGHT", "SpinRight", 80400, 10708},
                             {"SCAT3_BMP_SPINCW", "SpinClockwise", 80500, 10709},
                             {"SCAT3_BMP_SPINCCW", "SpinCtrClockwise", 80600, 10710}};

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count to update. Each gadget is handed to the buffer, and no pointer to it is kept here.
template <size_t N>
void addButtons(RibbonGadgetInfoBuf* buffer, const Button (&buttons)[N]) {
  for (const Button& b : buttons) {
    auto* gadget = new RibbonGadgetInfo(qemHInstance(), b.bitmap, b.verb, 1, 0, 100);
    if (b.hint) gadget->SetHintText(qemLangStr(b.hint));
    buffer->Add(gadget, b.precedence);
  }
}

void addSeparator(RibbonGadgetInfoBuf* buffer, ULONG precedence) {
  // The cast to int selects the one-argument constructor that takes a kind instead of a bitmap and
  // a verb.
  buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), precedence);
}

}  // namespace

// Builds from the inside out: the view choices go into the item list, the list becomes the popup
// of the view's own entry, and that entry is appended to the common menu. The caller receives the
// whole tree through the returned buffer.
MenuItemInfoBuf* DadudivPlot::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  // The common items may be absent; an empty menu then takes their place so that the view's own
  // entry still has somewhere to go.
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* views = new MenuItemInfoBuf(0, 0, 1);
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, kMatrixPlot, kPlot3D);
  AppendPointPlotItems(items, CreateZoomMenuItem(), CreateUnZoomMenuItem(), kTools, views);
  for (const ViewMenuRow& e : kAfterViews) AppendMenuItem(items, ViewMenuCommand(e));
  MenuItemInfo* own = new MenuItemInfo(10500, 900, 1);
  own->SetPopupMenu(items);
  AppendMenuItem(menu, own);
  return menu;
}

// Every entry, whether or not the view is a member of another's ribbon; a buffer given is filled.
RibbonGadgetInfoBuf* DadudivPlot::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  // With a null argument a new buffer is made, so callers have to use the returned pointer and not
  // the one they passed.
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  addSeparator(buffer, 40000);
  addButtons(buffer, kTools3D);
  addSeparator(buffer, 60000);
  addButtons(buffer, kMarks);
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, kMatrixPlot, kPlot3D);
  // Added after the groups at 60000, yet its precedence of 50500 lies between the zoom tool at
  // 40500 and the separator at 60000. A new button needs a number within its group's range,
  // whatever the order of the calls.
  buffer->Add(new RibbonGadgetInfo(qemHInstance(), "SHARED_BMP_AXIS_SELECT", "Select3Axis", 1, 0, 100), 50500);
  addSeparator(buffer, 80000);
  addButtons(buffer, kSpins);
  return buffer;
}
