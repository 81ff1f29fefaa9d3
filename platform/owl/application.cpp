/*
 * Takes a program from making its main window to the quit code, and refreshes gadgets when the
 * message queue runs empty. Run needs InitMainWindow to set a main window, which InitInstance then
 * creates and shows before the loop starts. The gadget window list holds bare pointers, so a
 * window must be removed before it is deleted.
 */
#include "platform/owl/application.h"

#include <algorithm>

#include "platform/owl/gadget_window.h"

TApplication::~TApplication() { delete main_; }

void TApplication::SetMainWindow(TFrameWindow* main) {
  // The previous window only loses its back link; it is not deleted here.
  if (main_) main_->app_ = nullptr;
  main_ = main;
  if (main_) main_->app_ = this;
}

void TApplication::InitInstance() {
  if (main_ && main_->Create()) main_->ShowWindow(nCmdShow);
}

int TApplication::Run() {
  InitMainWindow();
  if (!main_) return 1;
  InitInstance();
  if (!main_->GetHandle()) return 1;
  return MessageLoop();
}

bool TApplication::ProcessAppMsg(MSG&) { return false; }

bool TApplication::IdleAction(long idleCount) {
  if (idleCount == 0) EnableGadgets();
  return false;
}

void TApplication::RemoveEnabledGadgetWindow(TGadgetWindow* window) {
  gadgetWindows_.erase(std::remove(gadgetWindows_.begin(), gadgetWindows_.end(), window), gadgetWindows_.end());
}

// Idle work runs once per entry into idle, then the loop sleeps in GetMessage.
int TApplication::MessageLoop() {
  MSG msg{};
  for (;;) {
    long idleCount = 0;
    while (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) && IdleAction(idleCount)) ++idleCount;
    if (!GetMessage(&msg, 0, 0, 0)) return static_cast<int>(msg.wParam);
    if (ProcessAppMsg(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void TApplication::EnableGadgets() {
  if (!main_ || !main_->GetHandle()) return;
  for (TGadgetWindow* window : gadgetWindows_) {
    for (int i = 0; i < window->GadgetCount(); ++i) {
      TGadget* gadget = window->GadgetAt(i);
      if (!gadget->GetId()) continue;
      // The enabler can live on the stack because SendMessage returns only after the handlers have
      // run.
      TCommandEnabler enabler(static_cast<UINT>(gadget->GetId()), main_->GetHandle());
      main_->SendMessage(WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
      if (enabler.GetHandled()) gadget->SetEnabled(enabler.GetEnabled());
    }
  }
}
