// The component's entry points: one library serving the PLS run class.
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/pls_run_server.h"
#include "interfaces/algservers/pls.h"
#include "platform/com/class_factory.h"

namespace {

platform::ServedClass served[] = {{&CLSID_PLSRun, platform::ClassFactory(pls::NewPlsRunServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
