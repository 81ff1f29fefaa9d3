// The recording multi-curve library's object and entry points.
#include <new>

#include "platform/com/class_factory.h"
#include "platform/com/guid.h"
#include "qem/views/tests/recording_mv_server.h"

namespace {

// Adds interface lookup and a real reference count to the recorder, whose own AddRef and Release
// answer a constant 1. The count starts at 1, which is the creator's reference.
class RecordingComponent final : public viewtest::RecordingMvViewServer {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The cast to the exact interface comes before the store into a void pointer, because the
    // caller will read it back as that type.
    if (iid == IID_IUnknown || iid == IID_IMvViewServer) *object = static_cast<IMvViewServer*>(this);
    else if (iid == IID_IRecordingMvServer) *object = static_cast<viewtest::RecordingMvViewServer*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The new count is kept in a local, since count_ is gone once the object has deleted itself.
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG count_ = 1;
};

IUnknown* makeRecorder() {
  // A failed allocation comes back as null instead of an exception, which must not cross the COM
  // boundary.
  auto* made = new (std::nothrow) RecordingComponent;
  return made ? static_cast<IMvViewServer*>(made) : nullptr;
}

platform::ClassFactory factory(makeRecorder);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, CLSID_MCurveServer, factory, iid, object);
}

// S_FALSE asks the host to keep the library loaded, so the static factory and live objects keep
// their code.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
