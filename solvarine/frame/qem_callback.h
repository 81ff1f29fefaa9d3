#pragma once
// The main program's two objects qem reaches it through: the callback object, which holds the
// object-manager window while one exists, and the access object that qem's servers reach the
// status bar by.
#include <string>

#include "interfaces/tolvex.h"
#include "qem/frame/mv_application.h"

class ObjectManager;
class Solvarine;
class TTextGadget;

// The class-variable gadget's text: the label then the name, or the label then the "none" text
// for no name; at most 39 bytes, the name cut (at a character boundary) to fit.
std::string ClassVariableText(const char* label, const char* none, const char* name);

class SolvarineQEMCallBack : public MvApplication {
 public:
  SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client = 0);
  ~SolvarineQEMCallBack() override;

  // The frame's menu rebuilt, then its accelerator table and its recent-file popup.
  void UpdateMenu(MenuItemInfoBuf* items) override;
  char* GetStr(unsigned number) override;
  // "SelChange" and "StatusMessage" write to the status bar, "CheckForAccelerator" goes to the
  // frame's accelerator table; the other topics go to the application object.
  void Update(char* topic, AppUpdateInfo* info) override;
  void UpdateMenuStates() override;
  // Passed to the frame.
  DataType* AppMessage(char* message, DataType* data) override;

  // The status bar's message and class-variable gadgets (not owned); null for none.
  void SetStatusGadgets(TTextGadget* message, TTextGadget* classVariable) {
    messageGadget_ = message;
    classGadget_ = classVariable;
  }

  ObjectManager* GetObjectManager() const { return objectManager_; }
  // The window is not owned: it closes itself with the frame.
  void SetObjectManager(ObjectManager* manager) { objectManager_ = manager; }

 private:
  ObjectManager* objectManager_ = nullptr;
  TTextGadget* messageGadget_ = nullptr;
  TTextGadget* classGadget_ = nullptr;
};

// The access object: it keeps the application object and shows texts in its status bar. It
// lives as long as the process; the application lets go of it when it goes.
class SlvAppAccess : public AppAccess {
 public:
  virtual ~SlvAppAccess() = default;
  void SetApplication(TApplication* application) override;
  void ShowStatusText(const char* text) override;
  TApplication* GetApplication() const { return app_; }

 private:
  TApplication* app_ = nullptr;
};
SlvAppAccess& TheSlvAppAccess();
