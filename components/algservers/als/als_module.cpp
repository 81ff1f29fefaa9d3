// The component's entry points: one library serving the ALS run and prediction classes.
#include "components/algservers/als/als_servers.h"
#include "components/algservers/common/server_object.h"
#include "interfaces/algservers/als.h"
#include "platform/com/class_factory.h"

namespace {

// Hands out class factories for the two ALS servers. DllGetClassObject looks the requested class
// up in this table, and DllCanUnloadNow tells the host whether the library may be dropped.
platform::ServedClass served[] = {{&CLSID_ALSRun, platform::ClassFactory(als::NewAlsRunServer)},
                                  {&CLSID_ALSPredict, platform::ClassFactory(als::NewAlsPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // A live server object still needs this library's code, so S_FALSE keeps the library loaded.
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
