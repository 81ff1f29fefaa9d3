#pragma once
// The frame window of an application, the application that holds it, and what the shell offers.
#include <vector>

#include "platform/owl/mdi.h"
#include "platform/owl/module.h"
#include "platform/owl/response_table.h"
#include "platform/user/message.h"

#pragma GCC visibility push(default)

class TApplication;
class TGadgetWindow;

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow* parent, const char* title, TMDIClient* client = nullptr)
      : TWindow(parent, title), client_(client) {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  }
  ~TFrameWindow() override;
  TMDIClient* GetClientWindow() const { return client_; }
  void SetClientWindow(TMDIClient* client) { client_ = client; }
  const char* GetClassName() override { return "FrameworkFrame"; }

  // The menu bar; one set before the window exists is attached when it is made.
  void SetMenu(HMENU menu);
  HMENU GetMenu() const;
  // The icons of the module's icon resources of those names, set now or when the window is made.
  void SetIcon(TModule* module, const char* name);
  void SetIconSm(TModule* module, const char* name);
  HICON GetIcon() const { return icon_; }
  HICON GetIconSm() const { return iconSm_; }
  void SetupWindow() override;
  // The frame's own table answers first; what it leaves goes to the window's defaults.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  TResponseTable Responses;

 private:
  friend class TApplication;
  TMDIClient* client_;
  HMENU menu_ = 0;
  HICON icon_ = 0, iconSm_ = 0;
  TApplication* app_ = nullptr;  // set while this is an application's main window
};

// The application: it makes its main window, shows it, runs its instance steps and then the
// message loop until WM_QUIT, whose code is the status Run answers.
class TApplication : public TModule {
 public:
  explicit TApplication(const char* name = nullptr, HINSTANCE instance = 0) : TModule(name, instance) {}
  // Deletes the main window object it still holds; a main window that is destroyed ends the
  // loop and is let go.
  ~TApplication() override;
  TFrameWindow* GetMainWindow() const { return main_; }
  void SetMainWindow(TFrameWindow* main);

  // Non-zero when the main window could not be made, else the quit code.
  virtual int Run();
  // True when the message was used up here and is not to be dispatched.
  virtual bool ProcessAppMsg(MSG& msg);
  // Called once each time the queue runs empty; answers whether more idle work is wanted.
  virtual bool IdleAction(long idleCount);

  // Gadget windows whose gadgets ask the main window's enablers when the loop goes idle.
  void AddEnabledGadgetWindow(TGadgetWindow* window) { gadgetWindows_.push_back(window); }
  void RemoveEnabledGadgetWindow(TGadgetWindow* window);

  int nCmdShow = SW_SHOWNORMAL;

 protected:
  virtual void InitMainWindow() {}
  virtual void InitInstance();
  int MessageLoop();

 private:
  void EnableGadgets();
  TFrameWindow* main_ = nullptr;
  std::vector<TGadgetWindow*> gadgetWindows_;
};

struct TSystem {
  static bool Has3dUI() { return true; }
};

#pragma GCC visibility pop
