#pragma once
// The library state a test needs, built without a host: the language binding, the change hub and
// the application identity, over a fresh error store and log. Message boxes and the ends of the
// process are observed; a test may put a recording data store, or none, behind the library.
#include <gtest/gtest.h>

#include <vector>

#include "grafon/windows/message_box.h"
#include "interfaces/tolvex.h"
#include "platform/com/com.h"
#include "platform/kernel/process.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/library/mv_lang.h"
#include "qem/tests/recording_store.h"
#include "qem/workspace/broadcast.h"
#include "testing/error_store_test.h"
#include "velmar/data/ref_class.h"

namespace qemtest {

class QemFixture : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    exits().clear();
    previousExit_ = platform::SetExitHook([](UINT code) { exits().push_back(code); });
    platform::ClearMessageBoxAnswers();
    boxesBefore_ = platform::MessageBoxCount();
    LibraryState& s = qemLibraryState();
    s.lang = new MvLang;
    s.lang->AddRef();
    s.hub = new CentralBroadcastFacility;
    s.hub->AddRef();
    qemSetAppFString(APP_SOLVARINE);
  }

  void TearDown() override {
    LibraryState& s = qemLibraryState();
    if (s.hub) s.hub->Release();
    s.hub = nullptr;
    qemSvExit();
    if (cookie_) CoRevokeClassObject(cookie_);
    if (factory_.real) factory_.real->Release();
    if (s.appAccessInterface) s.appAccessInterface->Release();
    s.appAccessInterface = nullptr;
    s.appAccess = nullptr;
    s.application = nullptr;
    emptyGarbageBin();
    s.lang->Release();
    s.lang = nullptr;
    platform::SetExitHook(previousExit_);
    ErrorStoreTest::TearDown();
  }

  // The build's data store behind a recording front, found by the library as the process's store.
  void useRecordingStore() {
    ASSERT_EQ(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IShareData,
                               reinterpret_cast<void**>(&factory_.real)),
              S_OK);
    registerStore();
  }
  // The store the library reaches, once it has made one.
  RecordingStore* store() const { return factory_.made; }
  IShareData* realStore() const { return factory_.real; }
  // As though the data store were not installed.
  void noDataStore() { registerStore(); }

  ULONG boxesShown() const { return platform::MessageBoxCount() - boxesBefore_; }
  static platform::MessageBoxRequest lastBox() { return platform::LastMessageBoxRequest(); }
  // The box's own style, without the task-modal flag every box of the system carries.
  static UINT styleOf(const platform::MessageBoxRequest& box) { return box.style & ~MB_TASKMODAL; }
  static std::vector<UINT>& exits() {
    static std::vector<UINT> codes;
    return codes;
  }

 private:
  void registerStore() {
    ASSERT_EQ(CoRegisterClassObject(CLSID_Storvane, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  static void emptyGarbageBin() {
    LibraryState& s = qemLibraryState();
    for (RefClass*& slot : s.garbage) {
      if (slot) slot->Release();
      slot = nullptr;
    }
    s.garbageNext = 0;
  }

  platform::ExitHook previousExit_ = nullptr;
  ULONG boxesBefore_ = 0;
  RecordingStoreFactory factory_;
  DWORD cookie_ = 0;
};

}  // namespace qemtest
