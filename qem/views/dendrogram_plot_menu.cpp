// The dendrogram view's ribbon buttons and its menu.
#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/dendrogram_plot.h"

namespace {

// These must agree with the class accepted by CanShowData and the number returned by GetViewID;
// the ribbon and the menu both pass them on when adding the view switches.
constexpr ULONG kViewClass = 3, kViewId = 7;

// The reference taken here covers the call to Add and is dropped afterwards, so callers hand over
// a new gadget and must not use the pointer again.
void addGadget(RibbonGadgetInfoBuf* buffer, RibbonGadgetInfo* gadget, ULONG precedence) {
  if (!gadget) return;
  gadget->AddRef();
  buffer->Add(gadget, precedence);
  gadget->Release();
}

// One row of a popup: text 0 makes a separator.
struct Row {
  // For a separator only the order is read, as in the row {0, 0, nullptr, 102, 0, 0} of kScaling.
  unsigned text, hint;
  const char* verb;
  unsigned order;
  unsigned char flags;
  unsigned short key;
};

// The verb text stored here is what enabledItem compares when it works out the item's state.
MenuItemInfo* command(const Row& r) {
  MenuItemInfo* item = new MenuItemInfo(r.text, r.verb, r.order, kMenuDynamicId, 1, r.flags, r.key);
  item->SetHintTextID(r.hint);
  return item;
}

// The popup item is given no verb of its own, so enabledItem judges it by its rows.
MenuItemInfo* popup(unsigned text, unsigned hint, unsigned order, const Row* rows, size_t n) {
  MenuItemInfo* made = new MenuItemInfo(text, order, 1);
  made->SetHintTextID(hint);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  for (size_t k = 0; k < n; ++k)
    AppendMenuItem(items, rows[k].text ? command(rows[k]) : new MenuItemInfo(rows[k].order));
  made->SetPopupMenu(items);
  return made;
}

constexpr Row kPointLabels[] = {{10503, 10504, "NoPtLabel", 100, 0, 0},
                                {10505, 10506, "NumPtLabel", 101, 0, 0},
                                {10507, 10508, "NamePtLabel", 102, 0, 0},
                                {10556, 10557, "ClassPtLabel", 103, 0, 0}};
constexpr Row kAxisLabels[] = {{10511, 10512, "NumLabel", 100, 0, 0}, {10513, 10514, "NameLabel", 101, 0, 0}};
// The separator at 102 divides the two scaling modes from the two choices of points.
constexpr Row kScaling[] = {{10517, 10518, "RangeScaling", 100, 0, 0},
                            {10519, 10520, "DataScaling", 101, 0, 0},
                            {0, 0, nullptr, 102, 0, 0},
                            {10521, 10522, "ScaleAllPts", 103, 0, 0},
                            {10523, 10524, "ScaleIncPts", 104, 0, 0}};
// "SelectTool" and "InfoTool" must match the names the constructor registers for verbs 114 and
// 113, and those on the ribbon buttons.
constexpr Row kTools[] = {{10527, 10528, "SelectTool", 100, 1, 0x70},
                          {10529, 10530, "", 101, 0, 0x71},
                          {10531, 10532, "InfoTool", 102, 1, 0x72},
                          {10533, 10534, "", 103, 0, 0x73}};

// Taking the table by reference lets N come from its type, so adding a row needs no separate
// count.
template <size_t N>
MenuItemInfo* popup(unsigned text, unsigned hint, unsigned order, const Row (&rows)[N]) {
  return popup(text, hint, order, rows, N);
}

}  // namespace

RibbonGadgetInfoBuf* DendrogramPlot::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  if (!buffer) return buffer;
  // The precedences leave gaps of 200 (40000, 40200, 40400), so another gadget can be placed
  // between two without renumbering.
  addGadget(buffer, new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), 40000);
  addGadget(buffer, new RibbonGadgetInfo(qemHInstance(), "SHARED_BMP_SELECT", "SelectTool", 1, 0, 100), 40200);
  addGadget(buffer, new RibbonGadgetInfo(qemHInstance(), "SHARED_BMP_INFO", "InfoTool", 1, 0, 100), 40400);
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, kViewClass, kViewId);
  return buffer;
}

// Adds this view's submenu to the common menu, building from the inside out: rows, popups,
// submenu, then menu. Without a common menu there is nothing to extend, and null is returned.
MenuItemInfoBuf* DendrogramPlot::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) return nullptr;
  MenuItemInfo* view = new MenuItemInfo(10500u, 900u, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(items, popup(10501, 10502, 100, kPointLabels));
  AppendMenuItem(items, popup(10509, 10510, 120, kAxisLabels));
  AppendMenuItem(items, popup(10515, 10516, 140, kScaling));
  AppendMenuItem(items, new MenuItemInfo(160u));
  // Either creator may return null, in which case that entry is left out while the separators at
  // 160 and 220 remain.
  if (MenuItemInfo* expand = CreateExpandMenuItem()) AppendMenuItem(items, expand);
  if (MenuItemInfo* shrink = CreateShrinkMenuItem()) AppendMenuItem(items, shrink);
  AppendMenuItem(items, new MenuItemInfo(220u));
  AppendMenuItem(items, popup(10525, 10526, 240, kTools));
  MenuItemInfo* views = command(Row{10537, 10538, "", 260, 0, 0});
  MenuItemInfoBuf* switches = new MenuItemInfoBuf(0, 0, 1);
  // The switches to other views are filled in at run time, unlike the fixed tables above, and then
  // attached as this item's popup.
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), switches, kViewClass, kViewId);
  views->SetPopupMenu(switches);
  AppendMenuItem(items, views);
  view->SetPopupMenu(items);
  AppendMenuItem(menu, view);
  return menu;
}
