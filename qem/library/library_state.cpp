/*
 * Holds the process-wide LibraryState and the small functions that fill and read it. The host
 * registers its application object and identity here, and calls meant for the host go through
 * qemApp and do nothing while none is registered. The identity has to be set before qemSvInterface
 * first connects, since that is when it is handed to the data store.
 */
#include "qem/library/library_state.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/module.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/view_resources.h"
#include "shared/n_string.h"
#include "velmar/data/ref_class.h"

namespace {

constexpr char kProductName[] = "Solvarine";
constexpr char kVersionNumber[] = "5.0";
constexpr ULONG kViewCount = 8;
constexpr ULONG kViewResourceRows = 28;

}  // namespace

LibraryState& qemLibraryState() {
  static LibraryState* state = new LibraryState;  // never destroyed: it outlives every static
  return *state;
}

bool qemSetAppFString(AppType type) {
  if (type != APP_SOLVARINE) return false;
  LibraryState& s = qemLibraryState();
  // Gives "Solvarine{5.0}", 14 characters, well within the 64 of the field.
  std::snprintf(s.appFString, sizeof s.appFString, "%s{%s}", kProductName, kVersionNumber);
  return true;
}

// Only the pointer is replaced; an earlier object is not deleted. qemDestroy deletes the one
// registered at that time.
MvApplication* qemSetApplication(MvApplication* app) { return qemLibraryState().application = app; }

MvApplication* qemApp() { return qemLibraryState().application; }

HINSTANCE qemAppHInstance() {
  MvApplication* app = qemApp();
  return app ? app->GetInstance() : 0;
}

const char* qemAppName() { return kProductName; }

void qemAppUpdateData() {
  constexpr ULONG kRefreshObjectTree = 2;
  if (MvApplication* app = qemApp()) {
    // Topic and record live on this stack frame, so they are valid only while Update runs.
    char topic[] = "COMMAND";
    AppUpdateInfo info{kRefreshObjectTree, nullptr};
    app->Update(topic, &info);
  }
}

void qemAppUpdatePlots() {}

void qemUpdateMenuStates() {
  if (MvApplication* app = qemApp()) app->UpdateMenuStates();
}

void qemActivateObjMan() {
  if (MvApplication* app = qemApp()) {
    char topic[] = "ActivateObjMan";
    app->Update(topic, nullptr);
  }
}

AppAccess* qemSetAppAccess(AppAccess* access) { return qemLibraryState().appAccess = access; }

// The file is loaded once only to learn its handle; the extra load goes back at once, and the
// handle stays valid because the process holds the library anyway.
HINSTANCE qemHInstance() {
  LibraryState& s = qemLibraryState();
  // Only success is remembered: after a failure the next call tries again, and the registrations
  // below run once.
  if (s.module) return s.module;
  Dl_info self{};
  // Looks up the file that contains this function's own address.
  if (!dladdr(reinterpret_cast<void*>(&qemHInstance), &self) || !self.dli_fname) return 0;
  s.module = LoadLibrary(self.dli_fname);
  if (s.module) {
    FreeLibrary(s.module);
    qemRegisterObjectBitmaps(s.module);
    qemRegisterViewResources(s.module);
  }
  return s.module;
}

const char* qemSlvHomeDirPathSet(const char* folder) {
  LibraryState& s = qemLibraryState();
  // Longer text is cut to 259 characters plus the terminator, and null becomes an empty string.
  std::snprintf(s.homeDir, sizeof s.homeDir, "%s", folder ? folder : "");
  return s.homeDir;
}

const char* qemGetViewResourceName(ULONG view, ULONG row) {
  NStringChar* table = qemLibraryState().viewResources;
  // Views count from 1 and rows from 0, so view 8 with row 27 is the last valid pair and reads the
  // table at 7, 27.
  if (!table || view < 1 || view > kViewCount || row >= kViewResourceRows) return nullptr;
  if (table->DimensionSize(0) < view || table->DimensionSize(1) <= row) return nullptr;
  return table->Ref(view - 1, row);
}

void qemGarbageBin(RefClass* object) {
  if (!object) return;
  LibraryState& s = qemLibraryState();
  // Taken before the slot is released: if the slot holds this same object, releasing first could
  // destroy it.
  object->AddRef();
  RefClass*& slot = s.garbage[s.garbageNext];
  if (slot) slot->Release();
  slot = object;
  // The slots form a ring: the ninth object lands in slot 0 and releases the first.
  s.garbageNext = (s.garbageNext + 1) % kGarbageBinSlots;
}
