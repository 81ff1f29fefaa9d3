/*
 * Creates the MDI child window around the tree panel, keeps its placement in the user preferences
 * and forwards tree calls to the panel. The constructor only makes the window; the panel comes
 * into being in SetupWindow. Until then panel_ is null, so forwarded calls do nothing or answer
 * null or 0, and a font set early waits in pendingFont_. Later size changes are passed to the
 * panel, and both moves and size changes store the placement again.
 */
#include "solvarine/objman/object_manager.h"
#include "solvarine/objman/objman_resources.h"

#include "grafon/drawing/font.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/owl/module.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/dt_object_enum.h"
#include "velmar/data/mv_name.h"

namespace {
constexpr char kPlacementSection[] = "Solvarine";
}

ObjectManager::ObjectManager(TWindow*, TModule* module, int x, int y, int width, int height)
    : MvWindow(nullptr), module_(module) {
  // Without a host application no window is created, which is why later methods test the handle
  // and the panel before using them.
  MvApplication* host = qemApp();
  if (!host || !host->GetApp()) return;
  WindowDescriptor d;
  d.Init(x, y, width, height, host->GetApp(), kMvWndMDIChild);
  d.style = kObjectManagerStyle;
  d.styleMode = kStyleReplace;
  MvName* caption = new MvName(kObjectManagerCaption, 0);
  caption->AddRef();
  CreateClassWindow(&d, caption);
  caption->Release();
}

// GetInfoFont asks the panel while there is one, so the font must go first; the other order would
// read a deleted panel.
ObjectManager::~ObjectManager() {
  delete GetInfoFont();
  delete panel_;
}

void ObjectManager::Paint(MvDC&) {}

void ObjectManager::SetSize(MvSize& size) {
  // Only the extent counts: left 10 and right 310 give a panel rectangle from 0 to 300.
  panelRect_ = RECT{0, 0, size.right - size.left, size.bottom - size.top};
  if (panel_) {
    if (panel_->GetHandle()) ::MoveWindow(panel_->GetHandle(), 0, 0, panelRect_.right, panelRect_.bottom, TRUE);
    RECT r = panelRect_;
    panel_->SetDimensions(r);
  }
  storePlacement();
}

void ObjectManager::MoveWindow(int, int) { storePlacement(); }

void ObjectManager::MoveWindow(MvRect) {}

int ObjectManager::PointerEvt(MvPointerEvent& event) {
  if (event.kind == kPointerMove && event.window == GetTWindow() && sizeWE_) SetCursor(sizeWE_);
  return 0;
}

void ObjectManager::ScrollEvt(MvScrollEvent&) {}

void ObjectManager::Timer(MvDC&) {}

void ObjectManager::Deactivated() {}

// Freed here, not by the framework window: the window is on its way out.
void ObjectManager::WindowClosing() { delete this; }

void ObjectManager::SetupWindow() {
  arrow_ = LoadCursor(0, IDC_ARROW);
  sizeWE_ = LoadCursor(0, IDC_SIZEWE);
  // Restored before the client area is read, so the panel is created at the restored size. A
  // SetSize arriving in between finds no panel and only records and stores.
  restorePlacement();
  MvRect client = GetClientRect();
  panelRect_ = RECT{client.Left(), client.Top(), client.Right(), client.Bottom()};
  panel_ = new TreePanel(GetTWindow(), module_, panelRect_);
  // From here GetInfoFont finds the font through the panel, so the pending pointer is cleared.
  panel_->SetInfoFont(pendingFont_);
  pendingFont_ = nullptr;
  panel_->Create();
  panel_->InitializePanel();
  trimSystemMenu();
  HINSTANCE instance = module_ ? module_->GetInstance() : 0;
  SetIcon(instance, kObjmanIcon);
  SetIconSm(instance, kObjmanSmallIcon);
  PostMessage(GetWindowHandle(), WM_MOUSEACTIVATE, 0, 0);
}

// The framework's close requests never close the manager, so its menu offers none.
void ObjectManager::trimSystemMenu() {
  HMENU menu = GetSystemMenu(GetWindowHandle(), FALSE);
  if (!menu) return;
  // The first removal moves the next entry up to position 5, so the same call twice takes out
  // entries 5 and 6, the separator and Close in the standard menu.
  RemoveMenu(menu, 5, MF_BYPOSITION);
  RemoveMenu(menu, 5, MF_BYPOSITION);
}

bool ObjectManager::isMinimised() const { return GetWindowHandle() && IsIconic(GetWindowHandle()); }

void ObjectManager::storePlacement() {
  if (!GetWindowHandle()) return;
  WINDOWPLACEMENT p{};
  // Windows requires the length to be filled in before the call.
  p.length = sizeof(p);
  if (GetWindowPlacement(GetWindowHandle(), &p)) qemUserPrefWindPlaceSet(kPlacementSection, kObjectManagerCaption, p);
}

void ObjectManager::restorePlacement() {
  if (!GetWindowHandle()) return;
  WINDOWPLACEMENT p{};
  p.length = sizeof(p);
  if (!GetWindowPlacement(GetWindowHandle(), &p)) return;
  // The window is moved only when the preferences report a stored placement; otherwise it stays
  // where it was created.
  if (qemUserPrefWindPlaceGet(kPlacementSection, kObjectManagerCaption, &p)) SetWindowPlacement(GetWindowHandle(), &p);
}

void ObjectManager::SetInfoFont(Font* font) {
  Font* old = GetInfoFont();
  if (panel_) panel_->SetInfoFont(font);
  else pendingFont_ = font;
  // The old font is deleted only after the new one has replaced it, and not when the same font is
  // set again, which would leave a dangling pointer.
  if (old != font) delete old;
}

Font* ObjectManager::GetInfoFont() const { return panel_ ? panel_->GetInfoFont() : pendingFont_; }

OmObject* ObjectManager::GetCurrentObject() const { return panel_ ? panel_->GetCurrentObject() : nullptr; }

DtObjectEnum* ObjectManager::EnumSelectedObjects() {
  return panel_ ? panel_->EnumSelectedObjects(panel_->GetRoot(), 0, false, false) : nullptr;
}

void ObjectManager::Update(ULONG handle, DtObject* object) {
  if (panel_) panel_->AddObject(handle, object);
}
void ObjectManager::Remove(DtObject* object) {
  if (panel_) panel_->Remove(object);
}
void ObjectManager::Remove(ULONG handle) {
  if (panel_) panel_->Remove(handle);
}
void ObjectManager::Remove(OmObject* node) {
  if (panel_) panel_->Remove(node);
}
void ObjectManager::OpenToLevel(int level) {
  if (panel_) panel_->OpenToLevel(level);
}
int ObjectManager::GetMaxDepth() const { return panel_ ? panel_->GetMaxDepth() : 0; }
