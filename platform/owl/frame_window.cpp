/*
 * Keeps a frame's menu and icons so that they can be set before or after the window exists: the
 * setters store the value and apply it at once if there is a handle, and SetupWindow applies what
 * was stored earlier. Messages try the response table before the window's defaults.
 */
#include "platform/owl/application.h"
#include "platform/user/menu.h"

void TFrameWindow::SetMenu(HMENU menu) {
  menu_ = menu;
  if (GetHandle()) ::SetMenu(GetHandle(), menu);
}

// Once the window exists the system's answer counts, not the stored menu.
HMENU TFrameWindow::GetMenu() const { return GetHandle() ? ::GetMenu(GetHandle()) : menu_; }

namespace {
constexpr WPARAM kSmallIcon = 0, kLargeIcon = 1;
}  // namespace

void TFrameWindow::SetIcon(TModule* module, const char* name) {
  icon_ = LoadIcon(module ? module->GetInstance() : 0, name);
  if (GetHandle()) SendMessage(WM_SETICON, kLargeIcon, static_cast<LPARAM>(icon_));
}

void TFrameWindow::SetIconSm(TModule* module, const char* name) {
  iconSm_ = LoadIcon(module ? module->GetInstance() : 0, name);
  if (GetHandle()) SendMessage(WM_SETICON, kSmallIcon, static_cast<LPARAM>(iconSm_));
}

void TFrameWindow::SetupWindow() {
  TWindow::SetupWindow();
  if (menu_) ::SetMenu(GetHandle(), menu_);
  if (icon_) SendMessage(WM_SETICON, kLargeIcon, static_cast<LPARAM>(icon_));
  if (iconSm_) SendMessage(WM_SETICON, kSmallIcon, static_cast<LPARAM>(iconSm_));
}

TFrameWindow::~TFrameWindow() {
  if (app_) app_->SetMainWindow(nullptr);
}

LRESULT TFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // There is no return here, so the response table and the defaults still see WM_DESTROY.
  if (message == WM_DESTROY && app_) {
    app_->SetMainWindow(nullptr);
    PostQuitMessage(0);
  }
  LRESULT result = 0;
  if (Responses.Dispatch(message, wParam, lParam, &result)) return result;
  return TWindow::WindowProc(message, wParam, lParam);
}
