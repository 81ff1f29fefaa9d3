#pragma once
// The object-manager window: the workspace as a tree, its verbs, menu model, ribbon buttons and
// enable rules. Until the window itself is built this is its least form: it is made and asked,
// and it answers as a manager with nothing to offer.
#include "platform/kernel/types.h"
#include "qem/frame/menu_item_info.h"

class Font;
class TModule;
class TWindow;
struct AppUpdateInfo;

class ObjectManager {
 public:
  // The parent is not used: the window becomes an MDI child of the frame.
  ObjectManager(TWindow* parent, TModule* module, int x, int y, int width, int height);
  virtual ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // Performs one verb; unknown verbs are ignored.
  virtual void DoAction(const char* verb, AppUpdateInfo* info);
  // A new, empty menu model the caller owns.
  virtual MenuItemInfoBuf* EnumMenuItems();
  virtual int GetMenuEnabled(unsigned commandId);
  virtual void EnableRibbonItem(unsigned index);

  void SetResModule(TModule* module) { resModule_ = module; }
  TModule* GetModule() const { return module_; }
  TModule* GetResModule() const { return resModule_; }
  // Takes the font over.
  void SetInfoFont(Font* font);
  Font* GetInfoFont() const { return nullptr; }

 private:
  TModule* module_;
  TModule* resModule_ = nullptr;
};
