/*
 * Moves activation and the maximised state between MDI children and keeps an extra popup at the
 * front of the frame's menu bar while the active child is maximised. systemMenu_ records whether
 * that popup is in place, so showing or hiding it twice changes nothing. Children pass mouse
 * activation and the caption's maximise and restore commands through the client, which keeps
 * active_ and the bar in step with the windows.
 */
#include "platform/owl/mdi.h"

#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"

TMDIClient::~TMDIClient() {
  HideSystemMenu();
  active_ = nullptr;
  // A child that outlives its client no longer reaches it.
  for (TMDIChild* child : children_) {
    // With this null, the child's destructor does not try to erase itself from the client's set.
    child->client_ = nullptr;
    if (child->Parent == this) child->Parent = nullptr;
  }
  children_.clear();
}

HMENU TMDIClient::FrameBar() const { return Parent && Parent->GetHandle() ? GetMenu(Parent->GetHandle()) : 0; }

void TMDIClient::ShowSystemMenu() {
  HMENU bar = FrameBar();
  if (systemMenu_ || !bar) return;
  systemMenu_ = CreatePopupMenu();
  // Position 0 moves the bar's other items on by one. A popup that could not be inserted belongs
  // to no menu, so it is destroyed here, and the zero lets a later call try again.
  if (!InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, systemMenu_, "")) {
    DestroyMenu(systemMenu_);
    systemMenu_ = 0;
  }
}

void TMDIClient::HideSystemMenu() {
  if (!systemMenu_) return;
  HMENU bar = FrameBar();
  for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
    if (GetSubMenu(bar, i) == systemMenu_) {
      // RemoveMenu only detaches the popup; DestroyMenu below then frees it.
      RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
      break;
    }
  DestroyMenu(systemMenu_);
  systemMenu_ = 0;
}

void TMDIClient::Activate(TMDIChild* child) {
  if (!child || child == active_) return;
  // Read before active_ changes, since the maximised state passes from the old child to the new
  // one.
  bool maximised = active_ && active_->GetHandle() && IsZoomed(active_->GetHandle());
  if (maximised) ShowWindow(active_->GetHandle(), SW_RESTORE);
  TMDIChild* old = active_;
  active_ = child;
  if (maximised) Maximize(child);
  HWND from = old ? old->GetHandle() : 0, to = child->GetHandle();
  // The captions change colour first, as the system's MDI children do.
  if (from) SendMessage(from, WM_NCACTIVATE, FALSE, 0);
  // A handler run by an earlier message may have activated yet another child, so the new child is
  // told only while it is still the active one.
  if (to && active_ == child) SendMessage(to, WM_NCACTIVATE, TRUE, 0);
  if (from) SendMessage(from, WM_MDIACTIVATE, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
  if (to && active_ == child) SendMessage(to, WM_MDIACTIVATE, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
}

void TMDIClient::Maximize(TMDIChild* child) {
  if (!child) return;
  active_ = child;
  if (child->GetHandle()) ShowWindow(child->GetHandle(), SW_SHOWMAXIMIZED);
  ShowSystemMenu();
}

void TMDIClient::Restore(TMDIChild* child) {
  if (!child) return;
  if (child->GetHandle()) ShowWindow(child->GetHandle(), SW_RESTORE);
  // Restoring a child that is not active leaves the bar as it is.
  if (child == active_) HideSystemMenu();
}

void TMDIClient::ChildGone(TMDIChild* child) {
  if (child != active_) return;
  HideSystemMenu();
  active_ = nullptr;
}

LRESULT TMDIChild::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEACTIVATE && client_) client_->Activate(this);
  // The caption's buttons maximise and restore through the client, which keeps the system menu.
  if (message == WM_SYSCOMMAND && client_ && (wParam & 0xFFF0) == SC_MAXIMIZE) {
    client_->Maximize(this);
    return 0;
  }
  // The system uses the low four bits of wParam itself, so they are masked off: 0xF122 becomes
  // 0xF120, SC_RESTORE. A minimised child is not zoomed, so its restore goes on to the default
  // processing.
  if (message == WM_SYSCOMMAND && client_ && (wParam & 0xFFF0) == SC_RESTORE && IsZoomed(GetHandle())) {
    client_->Restore(this);
    return 0;
  }
  return TWindow::WindowProc(message, wParam, lParam);
}
