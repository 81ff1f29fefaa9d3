#pragma once
// The library's one link to the program that hosts it. The host derives from it, registers one
// instance, and the library reaches the host through the virtual operations and the menu
// services: the application menu becomes the frame's menu bar, and the active view's menu is
// merged into it by order and taken out again when the next view takes over.
#include <cstdio>

#include "platform/owl/decorated_frame.h"
#include "platform/user/accelerator.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/qem_api.h"

class DataType;

// The payload of Update: a kind and a counted object (a name, an accelerator) or null.
struct QEM_API AppUpdateInfo {
  ULONG kind;
  RefClass* object;
};

// Dynamic menu ids: 25300 + n for n from 0 to 99; the host dispatches no others.
constexpr int kMenuDynamicBase = 25300;
constexpr int kMenuDynamicLast = 25399;

class QEM_API MvApplication {
 public:
  MvApplication(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client);
  // Virtual: the library deletes the host's object through this class.
  virtual ~MvApplication();
  MvApplication(const MvApplication&) = delete;
  MvApplication& operator=(const MvApplication&) = delete;

  virtual void UpdateRibbon(RibbonGadgetInfoBuf* info);
  virtual void UpdateMenu(MenuItemInfoBuf* items);
  virtual char* GetStr(unsigned number);
  virtual void Update(char* topic, AppUpdateInfo* info);
  virtual void UpdateMenuStates();
  // A data object answering the message, or null.
  virtual DataType* AppMessage(char* message, DataType* data);

  void SetAppMenuInfo(MenuItemInfoBuf* items);
  HMENU BuildAppMenu();
  void DestroyAppMenuInfo();
  void RemoveMenuInfo();

  void AddMenuItem(HMENU menu, unsigned position, MenuItemInfo* baseItem, MenuItemInfo* item);
  void AddMenuItems(HMENU menu, MenuItemInfoBuf* base, MenuItemInfoBuf* items, int offset);
  void RemoveMenuItem(HMENU menu, unsigned position, MenuItemInfo* baseItem, MenuItemInfo* item);
  void RemoveMenuItems(HMENU menu, MenuItemInfoBuf* base, MenuItemInfoBuf* items);
  // The lowest base index whose order is at least the item's (-1 when none); match is the base
  // item of exactly that order, or null.
  int FindMenuItem(MenuItemInfo* item, MenuItemInfoBuf* base, MenuItemInfo*& match);
  // From this index on the items go after everything of the base list.
  UINT FindAppendIndex(MenuItemInfoBuf* base, MenuItemInfoBuf* items);

  void UpdatePopupMenu(const char* popupText, MenuItemInfoBuf* menu, MenuItemInfoBuf* newItems);

  void EnableMenuItem(const char* verb, int state);
  void EnableMenuItem(unsigned menuId, int state);
  int GetMenuItemEnableState(const char* verb);
  int GetMenuItemEnableState(unsigned menuId);
  MenuItemInfo* GetMenuItem(const char* verb);
  MenuItemInfo* GetMenuItem(unsigned menuId);
  // A new list the caller owns: the application menu's accelerators, then the variable menu's.
  AccelBuf* BuildAcceleratorTable();

  bool IsSubWindowZoomed();
  void ShiftMainMenuPos(int delta);

  HINSTANCE GetInstance();
  HANDLE GetMutex() { return 0; }
  RECT GetScreenRect();

  void ReportMenu(const char* title, MenuItemInfoBuf* items);
  void ReportSubMenu(MenuItemInfo* item);
  // Writes the application and variable menus to the file (text mode); false when it cannot
  // be opened.
  bool ReportAppMenu(const char* unused, const char* path);

  TApplication* GetApp() const { return app_; }
  TDecoratedFrame* GetFrame() const { return frame_; }
  // A frame that goes before the bridge lets it know, so nothing reaches the frame after.
  void SetFrame(TDecoratedFrame* frame) { frame_ = frame; }
  MvRibbon* GetRibbon() const { return ribbon_; }
  HWND GetClientWindowHandle() const { return client_; }
  void SetClientWindowHandle(HWND client) { client_ = client; }
  MenuItemInfoBuf* GetAppMenuInfo() const { return appMenu_; }
  MenuItemInfoBuf* GetVarMenuInfo() const { return varMenu_; }
  int GetAppIdCount() const { return appIdCount_; }
  HACCEL GetAccelTable() const { return accelTable_; }
  // The bridge destroys the table it holds when it goes.
  void SetAccelTable(HACCEL table) { accelTable_ = table; }

 private:
  HWND MainWindow() const;
  HMENU MainMenu() const;
  bool TakeDynamicId(MenuItemInfo* item, int& id);
  template <class Find>
  MenuItemInfo* Search(Find find);

  TApplication* app_;
  TDecoratedFrame* frame_;
  MvRibbon* ribbon_;
  HWND client_;
  MenuItemInfoBuf* appMenu_ = nullptr;
  MenuItemInfoBuf* varMenu_ = nullptr;
  int nextDynamicId_ = 0;
  int appIdCount_ = 0;
  HACCEL accelTable_ = 0;
  std::FILE* reportFile_ = nullptr;
};
