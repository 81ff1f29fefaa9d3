/*
 * Keeps the frame's Windows menu bar in step with two described menus, the application's and the
 * active view's. BuildAppMenu creates the bar from the first and counts the dynamic ids it uses;
 * UpdateMenu then takes the previous view's items out and merges the new ones in by order. Removal
 * relies on the positions stored in the items and undoes the insertions in reverse. Lookups,
 * enabling and accelerators work on the descriptions alone.
 */
#include "qem/frame/mv_application.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <string>

#include "platform/kernel/text_file.h"
#include "platform/user/menu.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr int kLabelMax = 128;
// The message of a text parameter alone.
constexpr ULONG kMenuIdsExhausted = 20000;

void toFile(void* to, const char* text) { std::fputs(text, static_cast<std::FILE*>(to)); }

// The Windows submenu labelled text (any case), depth-first.
HMENU findSubmenu(HMENU menu, const char* text) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    char label[kLabelMax + 1];
    // The label comes with its ampersand, so text has to carry the same one to match.
    GetMenuString(menu, static_cast<UINT>(i), label, kLabelMax + 1, MF_BYPOSITION);
    if (strcasecmp(label, text) == 0) return sub;
    if (HMENU deeper = findSubmenu(sub, text)) return deeper;
  }
  return 0;
}

// The description popup whose text is text (exactly), depth-first.
MenuItemInfo* findPopup(MenuItemInfoBuf* list, const char* text, TModule* module) {
  for (UINT i = 0; i < MenuItemCount(list); ++i) {
    MenuItemInfo* item = MenuItemAt(list, i);
    if (!item || item->GetKind() != MIK_Popup) continue;
    // GetItemText writes to a shared buffer, so text must not itself point there: it would be
    // overwritten and then compare equal to the first popup.
    if (std::strcmp(item->GetItemText(module), text) == 0) return item;
    if (MenuItemInfo* deeper = findPopup(item->GetPopupMenu(), text, module)) return deeper;
  }
  return nullptr;
}

}  // namespace

MvApplication::MvApplication(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client)
    : app_(app), frame_(frame), ribbon_(ribbon), client_(client) {}

MvApplication::~MvApplication() {
  // Stored positions count as if no child were maximised; the removal needs the real ones.
  int zoomed = IsSubWindowZoomed() ? 1 : 0;
  ShiftMainMenuPos(zoomed);
  RemoveMenuInfo();
  ShiftMainMenuPos(-zoomed);
  ReleaseMenuList(appMenu_);
  appMenu_ = nullptr;
  if (accelTable_) DestroyAcceleratorTable(accelTable_);
  if (reportFile_) std::fclose(reportFile_);
}

void MvApplication::UpdateRibbon(RibbonGadgetInfoBuf* info) {
  if (ribbon_) ribbon_->SetInfo(info);
}

char* MvApplication::GetStr(unsigned) { return nullptr; }
void MvApplication::Update(char*, AppUpdateInfo*) {}
void MvApplication::UpdateMenuStates() {}
DataType* MvApplication::AppMessage(char*, DataType*) { return nullptr; }

HWND MvApplication::MainWindow() const {
  TFrameWindow* main = app_ && app_->GetMainWindow() ? app_->GetMainWindow() : frame_;
  return main ? main->GetHandle() : 0;
}

HMENU MvApplication::MainMenu() const {
  HWND main = MainWindow();
  return main ? GetMenu(main) : 0;
}

void MvApplication::SetAppMenuInfo(MenuItemInfoBuf* items) {
  // Taken before the old list goes, so setting the list already installed keeps it alive.
  if (items) items->AddRef();
  ReleaseMenuList(appMenu_);
  appMenu_ = items;
}

HMENU MvApplication::BuildAppMenu() {
  if (!appMenu_) return 0;
  HMENU bar = CreateMenu();
  // Application ids count from 0. Three popups and one dynamic entry use 25300 to 25303,
  // appIdCount_ becomes 4, and UpdateMenu starts the view's ids at 4 + 1, that is 25305.
  nextDynamicId_ = 0;
  for (UINT i = 0; i < MenuItemCount(appMenu_); ++i)
    if (MenuItemInfo* item = MenuItemAt(appMenu_, i)) AddMenuItem(bar, 0xFFFFFFFFu, nullptr, item);
  appIdCount_ = nextDynamicId_;
  return bar;
}

void MvApplication::DestroyAppMenuInfo() {
  ReleaseMenuList(appMenu_);
  appMenu_ = nullptr;
}

void MvApplication::RemoveMenuInfo() {
  if (!varMenu_) return;
  // Stored top-level positions must be the real ones here, so callers shift them first when a
  // child is maximised. Without a bar the list is just let go.
  if (HMENU bar = MainMenu()) RemoveMenuItems(bar, appMenu_, varMenu_);
  ReleaseMenuList(varMenu_);
  varMenu_ = nullptr;
  nextDynamicId_ = 0;
}

void MvApplication::UpdateMenu(MenuItemInfoBuf* items) {
  // Held first: the new list may be the one now installed, which the removal lets go of.
  if (items) items->AddRef();
  // A maximised MDI child puts its system menu at position 0 of the bar and moves the rest up by
  // one. The state is read once so that both shifts and the offset agree.
  bool zoomed = IsSubWindowZoomed();
  ShiftMainMenuPos(zoomed ? 1 : 0);
  RemoveMenuInfo();
  varMenu_ = items;
  nextDynamicId_ = appIdCount_ + 1;
  if (HMENU bar = MainMenu()) {
    AddMenuItems(bar, appMenu_, varMenu_, zoomed ? 1 : 0);
    DrawMenuBar(MainWindow());
  }
  ShiftMainMenuPos(zoomed ? -1 : 0);
}

bool MvApplication::TakeDynamicId(MenuItemInfo* item, int& id) {
  // Counter 99 still gives 25399; at 100 the id is refused and the counter stays put.
  if (kMenuDynamicBase + nextDynamicId_ > kMenuDynamicLast) {
    std::string text = "no menu id left after 25399 for \"";
    text += item->GetItemText(app_);
    text += "\"; the item is left out";
    err_Declare("MvApplication::AddMenuItem", ERR_WARNING, kMenuIdsExhausted, 1, ERR_PARAM_STRING, text.c_str());
    return false;
  }
  id = kMenuDynamicBase + nextDynamicId_++;
  return true;
}

void MvApplication::AddMenuItem(HMENU menu, unsigned position, MenuItemInfo* baseItem, MenuItemInfo* item) {
  if (!item) return;
  int before = GetMenuItemCount(menu);
  bool atEnd = position == 0xFFFFFFFFu || static_cast<int>(position) >= before;
  UINT where = atEnd ? 0xFFFFFFFFu : position;
  switch (item->GetKind()) {
    case MIK_Sep:
      // A base item of the same order already fills this place, so nothing is inserted for the
      // separator, nor for an entry below.
      if (!baseItem) InsertMenu(menu, where, MF_SEPARATOR | MF_BYPOSITION, 0, nullptr);
      break;
    case MIK_Entry: {
      if (baseItem) break;
      int id = item->GetMenuID();
      // Leaving here skips SetMenuPos, so an item that had no position stays at -1 and
      // RemoveMenuItem deletes nothing for it.
      if (item->isDynamic() && !TakeDynamicId(item, id)) return;
      InsertMenu(menu, where, MF_STRING | MF_BYPOSITION, static_cast<UINT>(id), item->GetItemText(app_));
      item->SetMenuID(id);
      break;
    }
    case MIK_Popup: {
      if (!baseItem) {
        int id = 0;
        // The id is taken before the submenu is created, so a refusal leaves no stray handle.
        // InsertMenu gets the submenu handle in place of an id; the number serves lookups through
        // FindMenuID.
        if (!TakeDynamicId(item, id)) return;
        HMENU sub = CreatePopupMenu();
        InsertMenu(menu, where, MF_POPUP | MF_BYPOSITION, sub, item->GetItemText(app_));
        item->SetMenuID(id);
      }
      int at = atEnd ? GetMenuItemCount(menu) - 1 : static_cast<int>(position);
      if (HMENU sub = GetSubMenu(menu, at))
        AddMenuItems(sub, baseItem ? baseItem->GetPopupMenu() : nullptr, item->GetPopupMenu(), 0);
      break;
    }
    default:
      return;
  }
  item->SetMenuPos(atEnd ? GetMenuItemCount(menu) - 1 : static_cast<int>(position));
}

void MvApplication::AddMenuItems(HMENU menu, MenuItemInfoBuf* base, MenuItemInfoBuf* items, int offset) {
  UINT count = MenuItemCount(items);
  UINT append = FindAppendIndex(base, items);
  auto place = [&](UINT i) {
    MenuItemInfo* item = MenuItemAt(items, i);
    if (!item) return;
    MenuItemInfo* match = nullptr;
    int index = FindMenuItem(item, base, match);
    AddMenuItem(menu, index < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(offset + index), match, item);
  };
  // Needs both lists sorted by order. Items past the last base order are appended first; the rest
  // go in backwards, so each base index still holds when it is used. Base orders 10, 20, 30 with
  // items 15, 25, 40: 40 lands at 3, 25 at 2, then 15 at 1, giving 10, 15, 20, 25, 30, 40.
  for (UINT i = append; i < count; ++i) place(i);
  for (UINT i = append; i-- > 0;) place(i);
}

void MvApplication::RemoveMenuItem(HMENU menu, unsigned position, MenuItemInfo* baseItem, MenuItemInfo* item) {
  if (!item) return;
  // A popup merged into a base popup gives up its own children and the base popup stays. A popup
  // without a base item goes through DeleteMenu, which destroys its submenu too.
  if (item->GetKind() == MIK_Popup && baseItem) {
    RemoveMenuItems(GetSubMenu(menu, static_cast<int>(position)), baseItem->GetPopupMenu(), item->GetPopupMenu());
  } else if (!baseItem && item->GetMenuPos() >= 0 && item->GetKind() != MIK_None) {
    // An item that was never placed (no id was left for it) has nothing to take out.
    DeleteMenu(menu, position, MF_BYPOSITION);
  }
  item->SetMenuPos(-1);
}

void MvApplication::RemoveMenuItems(HMENU menu, MenuItemInfoBuf* base, MenuItemInfoBuf* items) {
  UINT count = MenuItemCount(items);
  UINT append = FindAppendIndex(base, items);
  auto take = [&](UINT i) {
    MenuItemInfo* item = MenuItemAt(items, i);
    if (!item) return;
    MenuItemInfo* match = nullptr;
    FindMenuItem(item, base, match);
    RemoveMenuItem(menu, static_cast<unsigned>(item->GetMenuPos()), match, item);
  };
  // The reverse of AddMenuItems, since a stored position describes the menu at the moment of
  // insertion. In the example there, 15 leaves from 1, 25 from 2 and 40 from 3, each position
  // being right again when its turn comes.
  for (UINT i = 0; i < append; ++i) take(i);
  for (UINT i = count; i-- > append;) take(i);
}

int MvApplication::FindMenuItem(MenuItemInfo* item, MenuItemInfoBuf* base, MenuItemInfo*& match) {
  match = nullptr;
  int index = -1;
  // With base orders 10, 20, 30, an item of order 20 gives index 1 and a match, 25 gives 2 and
  // null, 40 gives -1 and null.
  for (UINT i = 0; item && i < MenuItemCount(base); ++i) {
    MenuItemInfo* b = MenuItemAt(base, i);
    if (!b) continue;
    if (index < 0 && b->GetOrder() >= item->GetOrder()) index = static_cast<int>(i);
    if (!match && b->GetOrder() == item->GetOrder()) match = b;
  }
  return index;
}

UINT MvApplication::FindAppendIndex(MenuItemInfoBuf* base, MenuItemInfoBuf* items) {
  // No base list and an empty one are the same: everything goes after it.
  UINT baseCount = MenuItemCount(base);
  if (baseCount == 0) return 0;
  MenuItemInfo* last = MenuItemAt(base, baseCount - 1);
  unsigned lastOrder = last ? last->GetOrder() : 0;
  UINT count = MenuItemCount(items);
  for (UINT i = 0; i < count; ++i) {
    MenuItemInfo* item = MenuItemAt(items, i);
    // With a last base order of 30, items 15, 25, 40 give 2, and 40 is appended.
    if (item && item->GetOrder() > lastOrder) return i;
  }
  return count;
}

void MvApplication::UpdatePopupMenu(const char* popupText, MenuItemInfoBuf* menu, MenuItemInfoBuf* newItems) {
  if (!popupText) return;
  MenuItemInfo* popup = findPopup(menu, popupText, app_);
  HMENU sub = findSubmenu(MainMenu(), popupText);
  if (!popup || !sub) return;
  MenuItemInfoBuf* old = popup->GetPopupMenu();
  // Backwards, so that deleting one item does not move those still to be deleted.
  for (UINT i = MenuItemCount(old); i-- > 0;) {
    MenuItemInfo* item = MenuItemAt(old, i);
    if (item && item->GetMenuPos() >= 0) DeleteMenu(sub, static_cast<UINT>(item->GetMenuPos()), MF_BYPOSITION);
    if (item) item->SetMenuPos(-1);
  }
  popup->SetPopupMenu(newItems);
  // Items without an id are not shown, so they get no position that a later removal could hit.
  int shown = 0;
  for (UINT i = 0; i < MenuItemCount(newItems); ++i) {
    MenuItemInfo* item = MenuItemAt(newItems, i);
    if (!item) continue;
    if (item->GetMenuID() == -1) {
      item->SetMenuPos(-1);
      continue;
    }
    // Items go in as plain strings with the id they already have; no dynamic id is taken here. Ids
    // 101, -1, 102 give positions 0, -1 and 1.
    AppendMenu(sub, MF_STRING, static_cast<UINT>(item->GetMenuID()), item->GetItemText(app_));
    item->SetMenuPos(shown++);
  }
  DrawMenuBar(MainWindow());
}

template <class Find>
MenuItemInfo* MvApplication::Search(Find find) {
  // The view's menu is searched first, so its item wins over an application item with the same
  // verb or id.
  for (MenuItemInfoBuf* list : {varMenu_, appMenu_})
    for (UINT i = 0; i < MenuItemCount(list); ++i)
      if (MenuItemInfo* item = MenuItemAt(list, i))
        if (MenuItemInfo* found = find(item)) return found;
  return nullptr;
}

MenuItemInfo* MvApplication::GetMenuItem(const char* verb) {
  return Search([verb](MenuItemInfo* item) { return item->FindCmdID(verb); });
}

MenuItemInfo* MvApplication::GetMenuItem(unsigned menuId) {
  return Search([menuId](MenuItemInfo* item) { return item->FindMenuID(menuId); });
}

void MvApplication::EnableMenuItem(const char* verb, int state) {
  // A popup whose children are all unusable is set to 0 whatever was asked. The change is made in
  // the description; no Windows call follows here.
  if (MenuItemInfo* item = GetMenuItem(verb)) item->SetState(item->isPopupWithNoEnabledChildren() ? 0 : state);
}

void MvApplication::EnableMenuItem(unsigned menuId, int state) {
  if (MenuItemInfo* item = GetMenuItem(menuId)) item->SetState(item->isPopupWithNoEnabledChildren() ? 0 : state);
}

int MvApplication::GetMenuItemEnableState(const char* verb) {
  MenuItemInfo* item = GetMenuItem(verb);
  // An unknown verb reads as 0, the same as a disabled item.
  return item && !item->isPopupWithNoEnabledChildren() ? item->GetState() : 0;
}

int MvApplication::GetMenuItemEnableState(unsigned menuId) {
  MenuItemInfo* item = GetMenuItem(menuId);
  return item && !item->isPopupWithNoEnabledChildren() ? item->GetState() : 0;
}

AccelBuf* MvApplication::BuildAcceleratorTable() {
  auto* table = new AccelBuf(0, 0, 1);
  // Application first, the other way round from Search: FindKeyMatch takes the first match, so on
  // equal keys the application's command wins. Entries copy the menu ids, so dynamic ones must be
  // given out beforehand.
  for (MenuItemInfoBuf* list : {appMenu_, varMenu_})
    for (UINT i = 0; i < MenuItemCount(list); ++i)
      if (MenuItemInfo* item = MenuItemAt(list, i)) item->AddAccelerators(table);
  return table;
}

bool MvApplication::IsSubWindowZoomed() {
  TMDIClient* client = frame_ ? frame_->GetClientWindow() : nullptr;
  TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
  return child && child->GetHandle() && IsZoomed(child->GetHandle());
}

void MvApplication::ShiftMainMenuPos(int delta) {
  if (!delta) return;
  // Only top-level items shift: a maximised child's system menu moves nothing inside the submenus.
  for (MenuItemInfoBuf* list : {appMenu_, varMenu_})
    for (UINT i = 0; i < MenuItemCount(list); ++i)
      // An item that was never placed keeps its -1.
      if (MenuItemInfo* item = MenuItemAt(list, i))
        if (item->GetMenuPos() != -1) item->SetMenuPos(item->GetMenuPos() + delta);
}

HINSTANCE MvApplication::GetInstance() { return app_ ? app_->GetInstance() : 0; }

RECT MvApplication::GetScreenRect() {
  RECT r{0, 0, 0, 0};
  if (HWND main = MainWindow()) GetWindowRect(main, &r);
  return r;
}

void MvApplication::ReportMenu(const char* title, MenuItemInfoBuf* items) {
  // Writes only while ReportAppMenu holds the file open.
  if (reportFile_) ReportTo(toFile, reportFile_, title, items, app_);
}

void MvApplication::ReportSubMenu(MenuItemInfo* item) {
  if (reportFile_ && item) item->ReportTo(toFile, reportFile_, app_);
}

bool MvApplication::ReportAppMenu(const char*, const char* path) {
  reportFile_ = path ? platform::OpenFile(path, "wt+") : nullptr;
  if (!reportFile_) return false;
  ReportMenu("App Menu", appMenu_);
  ReportMenu("Var Menu", varMenu_);
  std::fclose(reportFile_);
  // Cleared so that the destructor does not close the file again.
  reportFile_ = nullptr;
  return true;
}
