#pragma once
// The frame window of an application, the application that holds it, and what the shell offers.
#include "platform/owl/mdi.h"

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow* parent, const char* title, TMDIClient* client = nullptr)
      : TWindow(parent, title), client_(client) {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  }
  TMDIClient* GetClientWindow() const { return client_; }
  void SetClientWindow(TMDIClient* client) { client_ = client; }
  const char* GetClassName() override { return "FrameworkFrame"; }

 private:
  TMDIClient* client_;
};

class TApplication {
 public:
  TFrameWindow* GetMainWindow() const { return main_; }
  void SetMainWindow(TFrameWindow* main) { main_ = main; }

 private:
  TFrameWindow* main_ = nullptr;
};

struct TSystem {
  static bool Has3dUI() { return true; }
};
