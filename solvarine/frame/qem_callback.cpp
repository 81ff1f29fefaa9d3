/*
 * Routes what qem asks of its host program to the frame, the status bar and the application
 * object. Topics arrive in Update, which picks the receiver by the topic's name, while menu
 * rebuilds and application messages go to the frame. The callback looks the frame up again at each
 * such call, so with no frame that part is skipped or answered with null. The status gadgets are
 * borrowed pointers set from outside, and each is tested before it is written to.
 */
#include "solvarine/frame/qem_callback.h"

#include <cstring>

#include "platform/owl/text_gadget.h"
#include "qem/frame/mv_accelerator.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/solvarine_app.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr std::size_t kClassTextBytes = 39;

const char* NameText(AppUpdateInfo* info) {
  auto* name = info ? dynamic_cast<MvName*>(info->object) : nullptr;
  return name ? name->Text() : nullptr;
}

// The frame while it exists: the application's main window.
TLocaleFrame* FrameOf(MvApplication* bridge) {
  auto* app = dynamic_cast<Solvarine*>(bridge->GetApp());
  return app ? app->GetFrame() : nullptr;
}

}  // namespace

std::string ClassVariableText(const char* label, const char* none, const char* name) {
  std::string text = label ? label : "";
  text += name && *name ? name : (none ? none : "");
  if (text.size() <= kClassTextBytes) return text;
  // The byte at the cut is the first one dropped. While it is a UTF-8 continuation byte the cut
  // moves back, so a character goes as a whole: with a two-byte character at bytes 38 and 39 the
  // cut moves from 39 to 38, and 38 bytes remain.
  std::size_t cut = kClassTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

SolvarineQEMCallBack::SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client)
    : MvApplication(app, frame, ribbon, client) {}

SolvarineQEMCallBack::~SolvarineQEMCallBack() = default;

char* SolvarineQEMCallBack::GetStr(unsigned number) { return const_cast<char*>(SlvGetStr(number)); }

void SolvarineQEMCallBack::UpdateMenu(MenuItemInfoBuf* items) {
  // The base class has its turn even when there is no frame; only the accelerator table and the
  // recent-file popup depend on one.
  MvApplication::UpdateMenu(items);
  TLocaleFrame* frame = FrameOf(this);
  if (!frame) return;
  AccelBuf* table = BuildAcceleratorTable();
  frame->SetAcceleratorTable(table);
  frame->SubstituteMRU(GetAppMenuInfo());
}

void SolvarineQEMCallBack::Update(char* topic, AppUpdateInfo* info) {
  const char* name = topic ? topic : "";
  if (std::strcmp(name, "SelChange") == 0) {
    if (classGadget_) classGadget_->SetText(ClassVariableText(SlvGetStr(1013), SlvGetStr(1014), NameText(info)).c_str());
  } else if (std::strcmp(name, "StatusMessage") == 0) {
    if (messageGadget_) messageGadget_->SetText(NameText(info));
  } else if (std::strcmp(name, "CheckForAccelerator") == 0) {
    TLocaleFrame* frame = FrameOf(this);
    auto* key = info ? dynamic_cast<MvAccelerator*>(info->object) : nullptr;
    if (frame && key) frame->TranslateAccelerator(key);
  } else if (auto* app = dynamic_cast<Solvarine*>(GetApp())) {
    // A null topic arrives here too, as an empty name.
    app->AppAction(name, info);
  }
}

void SolvarineQEMCallBack::UpdateMenuStates() { SlvUpdateMenuStates(); }

DataType* SolvarineQEMCallBack::AppMessage(char* message, DataType* data) {
  TLocaleFrame* frame = FrameOf(this);
  return frame ? frame->AppMessage(message ? message : "", data) : nullptr;
}

void SlvAppAccess::SetApplication(TApplication* application) { app_ = application; }

void SlvAppAccess::ShowStatusText(const char* text) {
  // The cast of a null application gives null, so a text sent before SetApplication is dropped.
  if (auto* app = dynamic_cast<Solvarine*>(app_)) app->ShowStatusText(text);
}

SlvAppAccess& TheSlvAppAccess() {
  static SlvAppAccess access;
  return access;
}
