#pragma once
// Multiple-document windows: the client that holds the children, and the children.
#include "platform/owl/window.h"

class TMDIClient : public TWindow {
 public:
  explicit TMDIClient(TWindow* frame) : TWindow(frame, "") {
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  }
  const char* GetClassName() override { return "FrameworkMDIClient"; }
};

class TMDIChild : public TWindow {
 public:
  TMDIChild(TMDIClient& client, const char* title) : TWindow(&client, title) {
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
  }
  const char* GetClassName() override { return "FrameworkMDIChild"; }
};
