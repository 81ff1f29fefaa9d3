// The component's entry points: one library serving the PCA run and prediction classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/pca/pca_predict_server.h"
#include "components/algservers/pca/pca_run_server.h"
#include "interfaces/algservers/pca.h"
#include "platform/com/class_factory.h"

namespace {

// Pairs each class id with the function that creates its object. ServeClassObject is handed only
// this table, so a class without a row here is not served.
platform::ServedClass served[] = {{&CLSID_PcaRun, platform::ClassFactory(pca::NewPcaRunServer)},
                                  {&CLSID_PcaPredict, platform::ClassFactory(pca::NewPcaPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// Answers S_OK only at a count of zero; while one server object lives, its code must stay loaded.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
