#pragma once
// Multiple-document windows: the client that holds the children, and the children. While the
// active child is maximised its system menu stands first in the frame's menu bar, so every
// other item of the bar sits one position further on.
#include <set>

#include "platform/owl/window.h"

#pragma GCC visibility push(default)

class TMDIChild;

class TMDIClient : public TWindow {
 public:
  explicit TMDIClient(TWindow* frame) : TWindow(frame, "") {
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  }
  ~TMDIClient() override;
  const char* GetClassName() override { return "FrameworkMDIClient"; }

  TMDIChild* GetActiveMDIChild() const { return active_; }
  // Activating another child while one is maximised maximises the new one, as the system does.
  // The child losing the activation and the one gaining it each receive WM_MDIACTIVATE (wParam
  // the child deactivated, lParam the child activated).
  void Activate(TMDIChild* child);
  void Maximize(TMDIChild* child);
  void Restore(TMDIChild* child);
  // A child that goes away is no longer active, and its system menu leaves the frame's bar.
  void ChildGone(TMDIChild* child);

 private:
  friend class TMDIChild;
  HMENU FrameBar() const;
  void ShowSystemMenu();
  void HideSystemMenu();

  TMDIChild* active_ = nullptr;
  HMENU systemMenu_ = 0;
  // The children alive, told when the client goes first.
  std::set<TMDIChild*> children_;
};

class TMDIChild : public TWindow {
 public:
  TMDIChild(TMDIClient& client, const char* title) : TWindow(&client, title), client_(&client) {
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    client_->children_.insert(this);
  }
  ~TMDIChild() override {
    if (!client_) return;
    client_->children_.erase(this);
    client_->ChildGone(this);
  }
  const char* GetClassName() override { return "FrameworkMDIChild"; }
  TMDIClient* GetClient() const { return client_; }
  // A mouse activation makes the child the client's active one.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class TMDIClient;
  TMDIClient* client_;
};

#pragma GCC visibility pop
