#include "solvarine/frame/qem_callback.h"

#include <cstring>

#include "platform/owl/text_gadget.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr std::size_t kClassTextBytes = 39;
constexpr ULONG kRefreshKind = 2;

const char* NameText(AppUpdateInfo* info) {
  auto* name = info ? dynamic_cast<MvName*>(info->object) : nullptr;
  return name ? name->Text() : nullptr;
}

}  // namespace

std::string ClassVariableText(const char* label, const char* none, const char* name) {
  std::string text = label ? label : "";
  text += name && *name ? name : (none ? none : "");
  if (text.size() <= kClassTextBytes) return text;
  std::size_t cut = kClassTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

SolvarineQEMCallBack::SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client)
    : MvApplication(app, frame, ribbon, client) {}

SolvarineQEMCallBack::~SolvarineQEMCallBack() = default;

char* SolvarineQEMCallBack::GetStr(unsigned number) { return const_cast<char*>(SlvGetStr(number)); }

void SolvarineQEMCallBack::Update(char* topic, AppUpdateInfo* info) {
  const char* name = topic ? topic : "";
  if (openTableDialog(name)) return;
  if (std::strcmp(name, "SelChange") == 0) {
    if (classGadget_) classGadget_->SetText(ClassVariableText(SlvGetStr(1013), SlvGetStr(1014), NameText(info)).c_str());
  } else if (std::strcmp(name, "StatusMessage") == 0) {
    if (messageGadget_) messageGadget_->SetText(NameText(info));
  } else if (objectManager_ && std::strcmp(name, "DataChange") == 0) {
    AppUpdateInfo refresh{kRefreshKind, nullptr};
    objectManager_->DoAction("COMMAND", &refresh);
  } else if (objectManager_ && std::strcmp(name, "CheckForAccelerator") != 0) {
    objectManager_->DoAction(name, info);
  }
}

void SolvarineQEMCallBack::UpdateMenuStates() { SlvUpdateMenuStates(); }

int SolvarineQEMCallBack::AppMessage(char*, DataType*) { return 0; }
