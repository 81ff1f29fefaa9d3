#pragma once
// The object-manager window: the workspace as a tree, its verbs, menu model, ribbon buttons and
// enable rules. The tree panel covers the whole client area and does the drawing and the mouse;
// the manager owns the window's life, its placement and the keyboard.
#include "grafon/windows/mv_window.h"
#include "platform/kernel/types.h"
#include "qem/frame/menu_item_info.h"
#include "solvarine/objman/tree_panel.h"

class DtObject;
struct FindPack;
class DtObjectEnum;
class Font;
class OmObject;
class RibbonGadgetInfoBuf;
class TModule;
class TWindow;
struct AppUpdateInfo;

constexpr char kObjectManagerCaption[] = "Object Manager";
constexpr unsigned kObjectManagerStyle = 0x12CF0000;
constexpr char kObjectManagerMenuName[] = "OBJECT_MGR_MENU";

class ObjectManager : public MvWindow {
 public:
  // The parent is not used: the window becomes an MDI child of the frame.
  ObjectManager(TWindow* parent, TModule* module, int x, int y, int width, int height);
  virtual ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // The window.
  void Paint(MvDC& dc) override;
  void SetSize(MvSize& size) override;
  void MoveWindow(int x, int y) override;
  void MoveWindow(MvRect rect) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  void ScrollEvt(MvScrollEvent& event) override;
  void Timer(MvDC& dc) override;
  void Activated() override;
  void Deactivated() override;
  void WindowClosing() override;
  void SetupWindow() override;
  int CanClose() override { return 0; }
  int KeyDown(unsigned key);

  // Verbs, enable rules, menu and ribbon.
  virtual void DoAction(const char* verb, AppUpdateInfo* info);
  int GetEnableState(const char* verb, int& state);
  virtual int GetMenuEnabled(unsigned commandId);
  virtual void EnableRibbonItem(unsigned index);
  // New buffers the caller owns.
  RibbonGadgetInfoBuf* EnumRibbonGadgets();
  virtual MenuItemInfoBuf* EnumMenuItems();
  const char* GetAppMenuName() const { return kObjectManagerMenuName; }

  void DeleteSelectedObjects();
  int Rename();
  void CreateCharts();
  // Beeps when nothing was selected.
  void Select(const FindPack& pack);
  void Find(const FindPack& pack);
  // Opens the find dialog; FindAgain repeats the last search, or opens the dialog before one.
  void Find();
  void FindAgain();

  void SetResModule(TModule* module) { resModule_ = module; }
  TModule* GetModule() const { return module_; }
  TModule* GetResModule() const { return resModule_; }
  // Takes the font over.
  void SetInfoFont(Font* font);
  Font* GetInfoFont() const;

  // Forwarded to the panel.
  TreePanel* GetPanel() const { return panel_; }
  OmObject* GetCurrentObject() const;
  DtObjectEnum* EnumSelectedObjects();  // the caller deletes it
  void Update(ULONG handle, DtObject* object);
  void Remove(DtObject* object);
  void Remove(ULONG handle);
  void Remove(OmObject* node);
  void OpenToLevel(int level);
  int GetMaxDepth() const;

 private:
  bool isMinimised() const;
  void updatePanels(AppUpdateInfo* info);
  void clearAllSelections();
  void noClass();
  void storePlacement();
  void restorePlacement();
  void trimSystemMenu();

  TModule* module_;
  TModule* resModule_ = nullptr;
  TreePanel* panel_ = nullptr;
  Font* pendingFont_ = nullptr;  // until the panel exists
  RECT panelRect_{0, 0, 0, 0};
  HCURSOR arrow_ = 0;
  HCURSOR sizeWE_ = 0;
};
