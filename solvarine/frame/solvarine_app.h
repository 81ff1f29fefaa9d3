#pragma once
// The application object: it builds the main window (MDI client, frame, icons, ribbon, status
// bar), binds the program to qem (callback object, menu model, access object), runs the steps
// that follow once the window is shown, and shuts qem down when it goes.
#include <functional>

#include "platform/owl/application.h"
#include "qem/frame/mv_application.h"

class MvRibbon;
class SlvAppAccess;
class SolvarineQEMCallBack;
class TButtonGadget;
class TDecoratedFrame;
class TGadgetWindow;
class TLocaleFrame;
class TTextGadget;

// The ids of the status bar's gadgets and the tool bar's buttons.
constexpr int kMessageGadgetId = 2, kClassGadgetId = 1, kClassListButtonId = 25145;
constexpr int kSmallIconId = 1002, kLargeIconId = 1001;
// The drop class of the ribbon's zones and of the frame.
constexpr unsigned kSlvDropClass = 100;

class Solvarine : public TApplication {
 public:
  Solvarine();
  // Deletes the ribbon and shuts qem down (which deletes the callback object).
  ~Solvarine() override;

  bool ProcessAppMsg(MSG& msg) override;
  void InitInstance() override;
  void InitMainWindow() override;

  // The three-dimensional control library is never switched on.
  void EnableCtl3d(bool = true) {}
  void EnableCtl3dAutosubclass(bool) {}

  void SetupSpeedBar(TDecoratedFrame* frame);
  void CreateGadgets(TGadgetWindow* bar);
  void SetupStatusBar(TDecoratedFrame* frame);
  void ConnectQEMtoSlv();
  void ShowStatusText(const char* text);
  void AppAction(const char* topic, AppUpdateInfo* info);
  void UpdateInterface();

  // The main window while it exists.
  TLocaleFrame* GetFrame() const;
  MvRibbon* GetRibbon() const { return ribbon_; }
  SolvarineQEMCallBack* GetCallBack() const { return callback_; }
  TTextGadget* GetMessageGadget() const { return messageGadget_; }
  TTextGadget* GetClassGadget() const { return classGadget_; }
  TButtonGadget* GetClassListButton() const { return classButton_; }

  // Told the name of each instance step as it begins ("EstablishDefaultChartPreferences",
  // "UpdateMenu", "Objects", "RunScript", "LoadCmdLineFile"), for whoever watches the start.
  static std::function<void(const char*)>& InstanceStepObserver();
  // On a display nobody watches the program closes its frame once the instance steps ran.
  static void SetEndAfterStart(bool end) { EndAfterStartFlag() = end; }
  static bool EndsAfterStart() { return EndAfterStartFlag(); }

 private:
  static bool& EndAfterStartFlag() {
    static bool end = false;
    return end;
  }
  MvRibbon* ribbon_ = nullptr;
  SolvarineQEMCallBack* callback_ = nullptr;  // qem's once registered
  TTextGadget* messageGadget_ = nullptr;
  TTextGadget* classGadget_ = nullptr;
  TButtonGadget* classButton_ = nullptr;
};

// The one application object, set as soon as it is built; null before and after.
Solvarine* SlvApplication();

// Builds, runs and deletes the application object: the loop's status (0 for a normal run).
int RunSolvarine();
