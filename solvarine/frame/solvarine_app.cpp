/*
 * Builds the main window, ties the program to qem and takes both down again. RunSolvarine creates
 * the object and enters its loop; InitMainWindow then makes the frame, ribbon and status bar and
 * connects qem last, because the callback needs all of them. InitInstance runs the start steps
 * once the frame has a window. Later, UpdateInterface brings title and menus up to date. The
 * destructor shuts qem down only while qem still holds this object's callback.
 */
#include "solvarine/frame/solvarine_app.h"

#include <string>

#include "platform/owl/button_gadget.h"
#include "platform/owl/status_bar.h"
#include "platform/owl/text_gadget.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/library/library_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/resources/frame_resources.h"
#include "solvarine/resources/solvarine_resources.h"

namespace {

// The margin is twice the offset, which centres the frame: on a screen 1024 wide it starts at 48,
// is 928 wide and ends at 976, leaving 48 on the right.
constexpr int kFirstPlacement = 48, kPlacementMargin = 96;
constexpr unsigned kMessageChars = 20, kClassChars = 60;
constexpr unsigned kClassLabel = 1013, kNoClass = 1014;
// The tool bar's hints show as the pointer enters a button, with the tooltip texts.
constexpr int kToolBarHintMode = 2;
// The program's own module handle, under which its resources are registered.
constexpr HINSTANCE kSolvarineInstance = 0x51A0;

// A reference to the one pointer, so the constructor and destructor can set what SlvApplication
// reads. It is null until an object is built.
Solvarine*& application() {
  static Solvarine* app = nullptr;
  return app;
}

std::string ResourceName(int id) { return NumberedResourceName(id); }

// A font of the system's stock system font's description.
TFont* SystemFont() {
  // Zeroed first, so a failed GetObjectA leaves defined values for the font.
  LOGFONTA description{};
  GetObjectA(GetStockObject(SYSTEM_FONT), sizeof description, &description);
  return new TFont(description);
}

void Step(const char* name) {
  // Without an observer the step goes unreported.
  if (Solvarine::InstanceStepObserver()) Solvarine::InstanceStepObserver()(name);
}

}  // namespace

Solvarine* SlvApplication() { return application(); }

// Returned by reference: assigning to the result installs an observer, and assigning an empty
// function removes it.
std::function<void(const char*)>& Solvarine::InstanceStepObserver() {
  static std::function<void(const char*)> observer;
  return observer;
}

Solvarine::Solvarine() : TApplication("Solvarine", kSolvarineInstance) {
  RegisterSolvarineResources(this);
  // Set here and not in InitMainWindow, so code called while the window is being built already
  // finds the application.
  application() = this;
}

Solvarine::~Solvarine() {
  // Matches the AddRef in SetupSpeedBar; null when the main window was never built.
  if (ribbon_) ribbon_->Release();
  ribbon_ = nullptr;
  EnableCtl3d(false);
  EnableCtl3dAutosubclass(false);
  // qem deletes the callback object it was given, while it still holds it.
  if (callback_ && qemApp() == callback_) {
    qemDestroy();
    qemSetAppAccess(nullptr);
  }
  callback_ = nullptr;
  // The shared pointers are cleared only if they still name this object, so a newer application
  // object keeps its own registration.
  if (TheSlvAppAccess().GetApplication() == this) TheSlvAppAccess().SetApplication(nullptr);
  if (application() == this) application() = nullptr;
}

bool Solvarine::ProcessAppMsg(MSG& msg) { return TApplication::ProcessAppMsg(msg); }

// Null both when there is no main window and when it is of another type.
TLocaleFrame* Solvarine::GetFrame() const { return dynamic_cast<TLocaleFrame*>(GetMainWindow()); }

void Solvarine::InitMainWindow() {
  auto* client = new SlvClient(this);
  auto* frame = new TLocaleFrame(nullptr, GetName(), client, this);
  frame->SetIconSm(this, ResourceName(kSmallIconId).c_str());
  frame->SetIcon(this, ResourceName(kLargeIconId).c_str());
  // Lets the frame receive files dropped on it.
  frame->Attr.ExStyle |= WS_EX_ACCEPTFILES;
  frame->Attr.X = kFirstPlacement;
  frame->Attr.Y = kFirstPlacement;
  frame->Attr.W = GetSystemMetrics(SM_CXSCREEN) - kPlacementMargin;
  frame->Attr.H = GetSystemMetrics(SM_CYSCREEN) - kPlacementMargin;
  SetupSpeedBar(frame);
  SetupStatusBar(frame);
  // Their buttons take their states from the frame's enablers whenever the loop goes idle.
  AddEnabledGadgetWindow(ribbon_->GetTControlBar());
  // The button has a gadget window only once it is inserted, so SetupStatusBar must have run.
  if (TGadgetWindow* status = classButton_->GetGadgetWindow()) AddEnabledGadgetWindow(status);
  // Must come before ConnectQEMtoSlv, which passes GetFrame() to the callback and would otherwise
  // hand it null.
  SetMainWindow(frame);
  ConnectQEMtoSlv();
}

void Solvarine::SetupSpeedBar(TDecoratedFrame* frame) {
  ribbon_ = new MvRibbon(frame, MvRibbonHorizontal, this);
  // Our own reference keeps the ribbon alive until the destructor releases it.
  ribbon_->AddRef();
  ribbon_->SetDropClass(kSlvDropClass);
  // The ribbon has put its bar into the frame along the top.
  CreateGadgets(ribbon_->GetTControlBar());
}

void Solvarine::CreateGadgets(TGadgetWindow* bar) {
  // Enabled until their enablers answer; open has none and stays enabled.
  for (int id : {cm::kFileOpen, cm::kFileSave, cm::kFilePrint, cm::kOpsRun})
    bar->Insert(*new TButtonGadget(ResourceName(id).c_str(), id, TButtonGadget::Command, true));
  bar->SetHintMode(kToolBarHintMode);
}

void Solvarine::SetupStatusBar(TDecoratedFrame* frame) {
  auto* bar = new TStatusBar(frame, TTextGadget::Recessed, 0, SystemFont(), this);
  frame->Insert(*bar, TDecoratedFrame::Bottom);
  messageGadget_ = new TTextGadget(kMessageGadgetId, TTextGadget::Recessed, TTextGadget::Left, kMessageChars, "");
  bar->Insert(*messageGadget_);
  classButton_ = new TButtonGadget(ResourceName(kClassListButtonId).c_str(), kClassListButtonId,
                                   TButtonGadget::Command, true);
  bar->Insert(*classButton_);
  // Either string may be null, and a std::string cannot be built from or extended by null, so an
  // empty text stands in.
  std::string text = std::string(SlvGetStr(kClassLabel) ? SlvGetStr(kClassLabel) : "") +
                     (SlvGetStr(kNoClass) ? SlvGetStr(kNoClass) : "");
  classGadget_ = new TTextGadget(kClassGadgetId, TTextGadget::Recessed, TTextGadget::Left, kClassChars, text.c_str());
  bar->Insert(*classGadget_);
}

void Solvarine::ConnectQEMtoSlv() {
  callback_ = new SolvarineQEMCallBack(this, GetFrame(), ribbon_);
  callback_->SetStatusGadgets(messageGadget_, classGadget_);
  // From here the callback belongs to qem, which is why the destructor calls qemDestroy and does
  // not delete it.
  qemSetApplication(callback_);
  callback_->SetAppMenuInfo(SlvBuildMenuInfo());
  // The access object learns its application before qem is given it, so qem cannot reach one that
  // has none.
  TheSlvAppAccess().SetApplication(this);
  qemSetAppAccess(&TheSlvAppAccess());
}

void Solvarine::InitInstance() {
  TApplication::InitInstance();
  TLocaleFrame* frame = GetFrame();
  // Without a created frame window no step runs and no observer is told.
  if (!frame || !frame->GetHandle()) return;
  Step("EstablishDefaultChartPreferences");
  frame->EstablishDefaultChartPreferences();
  Step("UpdateMenu");
  frame->UpdateMenu();
  Step("Objects");
  frame->Objects();
  Step("RunScript");
  frame->RunScript();
  Step("LoadCmdLineFile");
  frame->LoadCmdLineFile();
  // Comes after the last step, so a start that ends at once has still done all its work.
  if (EndsAfterStart()) frame->Exit();
}

void Solvarine::ShowStatusText(const char* text) {
  // Text that arrives before the status bar is built is dropped.
  if (!messageGadget_) return;
  messageGadget_->SetText(text);
  if (TGadgetWindow* bar = messageGadget_->GetGadgetWindow()) bar->Invalidate();
}

// The interface topic is handled here and not passed on. Other topics, a null one included, go to
// the frame, and are dropped when there is none.
void Solvarine::AppAction(const char* topic, AppUpdateInfo* info) {
  if (topic && std::string(topic) == "UpdateInterface") {
    UpdateInterface();
  } else if (TLocaleFrame* frame = GetFrame()) {
    frame->AppAction(topic, info);
  }
}

void Solvarine::UpdateInterface() {
  // The callback's menu is rebuilt from the object manager only while no chart is active.
  if (!qemGetActiveChart() && callback_) {
    if (ObjectManager* manager = callback_->GetObjectManager()) {
      MenuItemInfoBuf* items = manager->EnumMenuItems();
      // Our own reference holds the list while the callback works with it.
      if (items) items->AddRef();
      callback_->UpdateMenu(items);
      ReleaseMenuList(items);
    }
  }
  if (TLocaleFrame* frame = GetFrame()) {
    frame->UpdateTitle();
    frame->UpdateMenu();
  }
  // Done last, so the states apply to the menus just rebuilt.
  SlvUpdateMenuStates();
}

int RunSolvarine() {
  auto* app = new Solvarine;
  int status = 0;
  try {
    status = app->Run();
  } catch (...) {
    // The window and qem's state go in order before the last-chance report.
    delete app;
    // Rethrows the same exception with its type intact, so RunApplication can pick the matching
    // report.
    throw;
  }
  // A loop that ended with a status keeps its application object, as a failed run does.
  if (status != 0) return status;
  delete app;
  return 0;
}
