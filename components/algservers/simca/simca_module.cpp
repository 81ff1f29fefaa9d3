// The component's entry points: one library serving the SIMCA run and prediction classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/simca/simca_predict_server.h"
#include "components/algservers/simca/simca_run_server.h"
#include "interfaces/algservers/simca.h"
#include "platform/com/class_factory.h"

namespace {

// Pairs each class id with the factory that makes its server; a further class needs its own row
// here.
platform::ServedClass served[] = {{&CLSID_SimcaRun, platform::ClassFactory(simca::NewSimcaRunServer)},
                                  {&CLSID_SimcaPredict, platform::ClassFactory(simca::NewSimcaPredictServer)}};

}  // namespace

// C linkage keeps the exported name unmangled, so that a loader can find it by name.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_OK is given only at a count of 0, because unloading would remove the code that live objects
// still run.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
