// The component's entry points: one library serving the PCR run and prediction classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/pcr/pcr_predict_server.h"
#include "components/algservers/pcr/pcr_run_server.h"
#include "interfaces/algservers/pcr.h"
#include "platform/com/class_factory.h"

namespace {

// Both creators return an IUnknown, or null when memory is short.
platform::ServedClass served[] = {{&CLSID_PCRRun, platform::ClassFactory(pcr::NewPcrRunServer)},
                                  {&CLSID_PCRPredict, platform::ClassFactory(pcr::NewPcrPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_OK lets COM unload the library, so it is given only while no server object is alive: an unload
// with one alive would leave that object's method table pointing at code no longer mapped.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
