#include "platform/owl/application.h"
#include "platform/user/menu.h"

void TFrameWindow::SetMenu(HMENU menu) {
  menu_ = menu;
  if (GetHandle()) ::SetMenu(GetHandle(), menu);
}

HMENU TFrameWindow::GetMenu() const { return GetHandle() ? ::GetMenu(GetHandle()) : menu_; }

void TFrameWindow::SetupWindow() {
  TWindow::SetupWindow();
  if (menu_) ::SetMenu(GetHandle(), menu_);
}
