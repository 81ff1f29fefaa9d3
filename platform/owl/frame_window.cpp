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

TFrameWindow::~TFrameWindow() {
  if (app_) app_->SetMainWindow(nullptr);
}

LRESULT TFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && app_) {
    app_->SetMainWindow(nullptr);
    PostQuitMessage(0);
  }
  LRESULT result = 0;
  if (Responses.Dispatch(message, wParam, lParam, &result)) return result;
  return TWindow::WindowProc(message, wParam, lParam);
}
