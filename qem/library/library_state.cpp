#include "qem/library/library_state.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/module.h"
#include "qem/library/app_host.h"
#include "qem/library/library_functions.h"
#include "shared/n_string.h"
#include "velmar/data/ref_class.h"

namespace {

constexpr char kProductName[] = "Solvarine";
constexpr char kVersionNumber[] = "5.0";
constexpr ULONG kViewCount = 8;
constexpr ULONG kViewResourceRows = 28;

AppHost* appHost = nullptr;

}  // namespace

LibraryState& qemLibraryState() {
  static LibraryState* state = new LibraryState;  // never destroyed: it outlives every static
  return *state;
}

AppHost* qemSetAppHost(AppHost* host) {
  AppHost* previous = appHost;
  appHost = host;
  return previous;
}

bool qemSetAppFString(AppType type) {
  if (type != APP_SOLVARINE) return false;
  LibraryState& s = qemLibraryState();
  std::snprintf(s.appFString, sizeof s.appFString, "%s{%s}", kProductName, kVersionNumber);
  return true;
}

MvApplication* qemSetApplication(MvApplication* app) { return qemLibraryState().application = app; }

MvApplication* qemApp() { return qemLibraryState().application; }

HINSTANCE qemAppHInstance() {
  MvApplication* app = qemApp();
  return app && appHost ? appHost->GetInstance(app) : 0;
}

const char* qemAppName() { return kProductName; }

void qemAppUpdateData() {
  constexpr int kRefreshObjectTree = 2;
  if (MvApplication* app = qemApp())
    if (appHost) appHost->Update(app, "COMMAND", kRefreshObjectTree);
}

void qemAppUpdatePlots() {}

void qemActivateObjMan() {
  if (MvApplication* app = qemApp())
    if (appHost) appHost->Update(app, "ActivateObjMan", -1);
}

AppAccess* qemSetAppAccess(AppAccess* access) { return qemLibraryState().appAccess = access; }

// The file is loaded once only to learn its handle; the extra load goes back at once, and the
// handle stays valid because the process holds the library anyway.
HINSTANCE qemHInstance() {
  LibraryState& s = qemLibraryState();
  if (s.module) return s.module;
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&qemHInstance), &self) || !self.dli_fname) return 0;
  s.module = LoadLibrary(self.dli_fname);
  if (s.module) FreeLibrary(s.module);
  return s.module;
}

const char* qemSlvHomeDirPathSet(const char* folder) {
  LibraryState& s = qemLibraryState();
  std::snprintf(s.homeDir, sizeof s.homeDir, "%s", folder ? folder : "");
  return s.homeDir;
}

const char* qemGetViewResourceName(ULONG view, ULONG row) {
  NStringChar* table = qemLibraryState().viewResources;
  if (!table || view < 1 || view > kViewCount || row >= kViewResourceRows) return nullptr;
  if (table->DimensionSize(0) < view || table->DimensionSize(1) <= row) return nullptr;
  return table->Ref(view - 1, row);
}

void qemGarbageBin(RefClass* object) {
  if (!object) return;
  LibraryState& s = qemLibraryState();
  object->AddRef();
  RefClass*& slot = s.garbage[s.garbageNext];
  if (slot) slot->Release();
  slot = object;
  s.garbageNext = (s.garbageNext + 1) % kGarbageBinSlots;
}
