/*
 * Gives an application object its registry values, name, document and view lookup, and printer
 * data. Each constructed object enters a lock-guarded set, which FromApp consults before it casts
 * a framework pointer. Registry getters and setters go through a short-lived RegNode below the
 * base key, so SelectAppBaseRegistryKey has to open one first. Printer handles are fetched on
 * first need and then shared by both printer getters.
 */
#include "ondrel/app/mv_base_app.h"

#include <mutex>
#include <set>

#include "ondrel/app/reg_node.h"
#include "platform/kernel/global_memory.h"
#include "velmar/data/mv_name.h"

namespace ondrel {

namespace {

// The live application bases, so an application object is taken as one only when it is one.
std::mutex liveLock;
// Made on first use and not destroyed, so application objects with static storage can still remove
// themselves during process exit.
std::set<const CWinApp*>& live() {
  static auto* all = new std::set<const CWinApp*>;
  return *all;
}

}  // namespace

CMvBaseApp::CMvBaseApp() : CWinApp(nullptr) {
  std::lock_guard<std::mutex> guard(liveLock);
  live().insert(this);
}

// Leaves the set first, so FromApp stops returning this object before its members are released;
// the inner block drops the lock before those calls run.
CMvBaseApp::~CMvBaseApp() {
  {
    std::lock_guard<std::mutex> guard(liveLock);
    live().erase(this);
  }
  if (language_) language_->Release();
  if (baseKey_) RegCloseKey(baseKey_);
  if (name_) name_->Release();
}

// Membership stands in for a type check: null or a plain CWinApp is not in the set and gives null,
// so the cast is made only for a registered object.
CMvBaseApp* CMvBaseApp::FromApp(CWinApp* app) {
  std::lock_guard<std::mutex> guard(liveLock);
  return live().count(app) ? static_cast<CMvBaseApp*>(app) : nullptr;
}

void CMvBaseApp::SetAppName(const char* name) {
  if (!name_) {
    name_ = new MvName;
    name_->AddRef();
  }
  name_->Set(name ? name : "");
}

const char* CMvBaseApp::GetAppName() const { return name_ && name_->Text() ? name_->Text() : ""; }

// With a path, the earlier key is closed before the new one is opened, so a failure leaves no base
// key. An empty path leaves an earlier key open.
bool CMvBaseApp::SelectAppBaseRegistryKey(HKEY root, const char* path) {
  baseRoot_ = root;
  if (!path || !*path) return true;
  if (baseKey_) RegCloseKey(baseKey_);
  baseKey_ = 0;
  if (RegOpenKeyEx(root, path, 0, KEY_ALL_ACCESS, &baseKey_) != ERROR_SUCCESS) {
    DWORD disposition = 0;
    if (RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &baseKey_,
                       &disposition) != ERROR_SUCCESS)
      baseKey_ = 0;
  }
  return baseKey_ != 0;
}

// The value passes through unsigned: a default of -1 is written as 4294967295 and converts back to
// -1. A node that cannot be opened gives 0, not the default.
int CMvBaseApp::GetRegistryInt(const char* path, const char* name, int defaultValue) {
  RegNode node(baseKey_, path);
  unsigned int value = 0;
  return node.GetValue(name, &value, static_cast<unsigned int>(defaultValue)) ? static_cast<int>(value) : 0;
}

bool CMvBaseApp::SetRegistryInt(const char* path, const char* name, int value) {
  return RegNode(baseKey_, path).SetValue(name, value);
}

MvName* CMvBaseApp::GetRegistryString(const char* path, const char* name, const char* defaultValue) {
  RegNode node(baseKey_, path);
  if (!node.IsOpen()) return nullptr;
  auto* text = new MvName;
  node.GetValue(name, text, defaultValue);
  return text;
}

bool CMvBaseApp::SetRegistryString(const char* path, const char* name, const char* text) {
  return RegNode(baseKey_, path).SetValue(name, text);
}

bool CMvBaseApp::GetRegistryBinary(const char* path, const char* name, unsigned char** data, unsigned* size) {
  unsigned long length = 0;
  const bool ok = RegNode(baseKey_, path).GetBuffer(name, data, &length);
  if (size) *size = static_cast<unsigned>(length);
  return ok;
}

bool CMvBaseApp::SetRegistryBinary(const char* path, const char* name, const unsigned char* data, unsigned size) {
  return RegNode(baseKey_, path).SetBuffer(name, data, size);
}

CDocument* CMvBaseApp::GetAppDocument() {
  POSITION at = GetFirstDocTemplatePosition();
  CDocTemplate* first = at ? GetNextDocTemplate(at) : nullptr;
  if (!first) return nullptr;
  at = first->GetFirstDocPosition();
  return at ? first->GetNextDoc(at) : nullptr;
}

// Gives the last view in the first document's list, whichever view has the focus.
CView* CMvBaseApp::GetAppCurrentView() {
  CDocument* document = GetAppDocument();
  if (!document) return nullptr;
  CView* last = nullptr;
  for (POSITION at = document->GetFirstViewPosition(); at;) last = document->GetNextView(at);
  return last;
}

// Both handles must be present to count as cached; with one missing, the next call asks the
// framework again.
bool CMvBaseApp::printerDefaults() {
  if (devMode_ && devNames_) return true;
  PRINTDLG dialog{};
  if (!GetPrinterDeviceDefaults(&dialog)) return false;
  devMode_ = dialog.hDevMode;
  devNames_ = dialog.hDevNames;
  return devMode_ && devNames_;
}

MvName* CMvBaseApp::GetPrinterName() {
  auto* name = new MvName;
  const auto* names = printerDefaults() ? static_cast<const DEVNAMES*>(GlobalLock(devNames_)) : nullptr;
  if (!names) return name;
  // The device name lies inside the locked block, wDeviceOffset from its start, so it is read
  // before the unlock.
  name->Set(reinterpret_cast<const char*>(names) + names->wDeviceOffset);
  GlobalUnlock(devNames_);
  return name;
}

DEVMODE* CMvBaseApp::GetPrinterDevMode() {
  return printerDefaults() ? static_cast<DEVMODE*>(GlobalLock(devMode_)) : nullptr;
}

const char* MvGetString(unsigned id) {
  CMvBaseApp* app = CMvBaseApp::FromApp(AfxGetApp());
  return app ? app->GetString(id) : nullptr;
}

}  // namespace ondrel
