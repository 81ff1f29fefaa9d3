// The component's entry points: one library serving the PLS run and prediction classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/pls_predict_server.h"
#include "components/algservers/pls/pls_reload_server.h"
#include "components/algservers/pls/plsda_predict_server.h"
#include "components/algservers/pls/plsda_run_server.h"
#include "interfaces/algservers/pls.h"
#include "platform/com/class_factory.h"

namespace {

// Pairs each class id with the function that creates its server; a further class becomes available
// by gaining a row here.
platform::ServedClass served[] = {{&CLSID_PLSRun, platform::ClassFactory(pls::NewPlsRunReloadServer)},
                                  {&CLSID_PLSPredict, platform::ClassFactory(pls::NewPlsPredictServer)},
                                  {&CLSID_PLSDARun, platform::ClassFactory(plsda::NewPlsDaRunServer)},
                                  {&CLSID_PLSDAPredict, platform::ClassFactory(plsda::NewPlsDaPredictServer)}};

}  // namespace

// Exported with C linkage and default visibility so that it can be looked up by its plain name.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_FALSE keeps the library loaded while a server object lives; unloading it then would leave that
// object's methods pointing at unmapped code.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
