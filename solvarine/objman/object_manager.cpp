#include "solvarine/objman/object_manager.h"

#include "grafon/drawing/font.h"
#include "qem/frame/mv_application.h"

ObjectManager::ObjectManager(TWindow*, TModule* module, int, int, int, int) : module_(module) {}

ObjectManager::~ObjectManager() = default;

void ObjectManager::DoAction(const char*, AppUpdateInfo*) {}

MenuItemInfoBuf* ObjectManager::EnumMenuItems() { return new MenuItemInfoBuf(0, 0, 1); }

int ObjectManager::GetMenuEnabled(unsigned) { return 0; }

void ObjectManager::EnableRibbonItem(unsigned) {}

// No panel shows the font yet, so nothing keeps it.
void ObjectManager::SetInfoFont(Font* font) { delete font; }
