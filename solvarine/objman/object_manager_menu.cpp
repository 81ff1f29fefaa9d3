// The manager's menu model and ribbon buttons.
#include "qem/charts/charts_functions.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "platform/owl/module.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/objman/objman_resources.h"

namespace {

// One row of the menu table. A row whose text is 0 uses nothing but its menuId.
struct OmMenuItem {
  unsigned text;  // 0: a separator
  const char* verb;
  unsigned menuId;
  unsigned hint;
  unsigned char accelFlags;
  unsigned short accelKey;
};

// The Windows accelerator flags FVIRTKEY (1) and FCONTROL (8) added together: the letter is a
// virtual key pressed with Ctrl.
constexpr unsigned char kCtrlVirtualKey = 9;
// The verbs must be spelled exactly as DoAction and GetEnableState compare them, or the entry does
// nothing and stays disabled.
constexpr OmMenuItem kItems[] = {
    {10601, "Find", 100, 10602, kCtrlVirtualKey, 'F'},
    {10603, "Rename", 102, 10604, kCtrlVirtualKey, 'N'},
    {0, nullptr, 103, 0, 0, 0},
    {10605, "ExpandTree", 104, 10606, 0, 0},
    {10607, "ContractTree", 105, 10608, 0, 0},
    {0, nullptr, 106, 0, 0, 0},
    {10609, "CreateCharts", 107, 10610, 0, 0},
};

constexpr unsigned kObjectsPopupText = 10600;
constexpr unsigned kObjectsPopupId = 700;

MenuItemInfo* makeItem(const OmMenuItem& i) {
  if (!i.text) return new MenuItemInfo(i.menuId);
  MenuItemInfo* item = new MenuItemInfo(i.text, i.verb, i.menuId, kMenuDynamicId, -1, i.accelFlags, i.accelKey);
  item->SetHintTextID(i.hint);
  return item;
}

}  // namespace

// The Objects popup is appended after the common menus, or stands alone when there are none. The
// table's order is the order in the popup.
MenuItemInfoBuf* ObjectManager::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  for (const OmMenuItem& i : kItems) AppendMenuItem(items, makeItem(i));
  MenuItemInfo* popup = new MenuItemInfo(kObjectsPopupText, kObjectsPopupId, 1);
  popup->SetPopupMenu(items);
  AppendMenuItem(menu, popup);
  return menu;
}

RibbonGadgetInfoBuf* ObjectManager::EnumRibbonGadgets() {
  RibbonGadgetInfoBuf* buffer = new RibbonGadgetInfoBuf;
  // The arrows are looked up on this instance under the names that RegisterObjmanResources uses,
  // so they have to be registered on the same module.
  HINSTANCE instance = module_ ? module_->GetInstance() : 0;
  qemGADAddDrag(buffer, 20000, 20100);
  buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), 50000);
  buffer->Add(new RibbonGadgetInfo(instance, kContractGlyph, "ContractTree", 0, 0, 100), 50600);
  buffer->Add(new RibbonGadgetInfo(instance, kExpandGlyph, "ExpandTree", 0, 0, 100), 50650);
  qemGADAddHelp(buffer, 90000, 90100);
  return buffer;
}
