#pragma once
// The frame window of an application, the application that holds it, and what the shell offers.
#include "platform/owl/mdi.h"
#include "platform/owl/module.h"

#pragma GCC visibility push(default)

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow* parent, const char* title, TMDIClient* client = nullptr)
      : TWindow(parent, title), client_(client) {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  }
  TMDIClient* GetClientWindow() const { return client_; }
  void SetClientWindow(TMDIClient* client) { client_ = client; }
  const char* GetClassName() override { return "FrameworkFrame"; }

  // The menu bar; one set before the window exists is attached when it is made.
  void SetMenu(HMENU menu);
  HMENU GetMenu() const;
  void SetupWindow() override;

 private:
  TMDIClient* client_;
  HMENU menu_ = 0;
};

class TApplication : public TModule {
 public:
  explicit TApplication(const char* name = nullptr, HINSTANCE instance = 0) : TModule(name, instance) {}
  TFrameWindow* GetMainWindow() const { return main_; }
  void SetMainWindow(TFrameWindow* main) { main_ = main; }

 private:
  TFrameWindow* main_ = nullptr;
};

struct TSystem {
  static bool Has3dUI() { return true; }
};

#pragma GCC visibility pop
