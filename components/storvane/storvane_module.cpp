// The component's entry points: the class object that makes data stores.
#include "components/storvane/share_data.h"
#include "platform/com/class_factory.h"

namespace {

IUnknown* makeStore() { return NewShareData(); }

// Has static storage, so it outlives the calls that hand it on.
platform::ClassFactory factory(makeStore);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, CLSID_Storvane, factory, iid, object);
}

// Agrees to unloading only when no data store is alive, since a live store still needs this
// library's code.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return LiveShareData() == 0 ? S_OK : S_FALSE;
}
