// The component's entry points: one library serving the LWR prediction class.
#include "components/algservers/common/server_object.h"
#include "components/algservers/lwr/lwr_servers.h"
#include "interfaces/algservers/lwr.h"
#include "platform/com/class_factory.h"

namespace {

// DllGetClassObject passes this table on, so a further class needs its own entry here.
platform::ServedClass served[] = {{&CLSID_LWRPredict, platform::ClassFactory(lwr::NewLwrPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_FALSE keeps the library loaded while a server object lives, since unloading would remove code
// that object still runs.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
