// The component's entry points: one library serving the KNN run and prediction classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/knn/knn_servers.h"
#include "interfaces/algservers/knn.h"
#include "platform/com/class_factory.h"

namespace {

// Pairs each class id with the function that makes its server; DllGetClassObject looks classes up
// here, so a new class needs an entry.
platform::ServedClass served[] = {{&CLSID_KNNRun, platform::ClassFactory(knn::NewKnnRunServer)},
                                  {&CLSID_KNNPredict, platform::ClassFactory(knn::NewKnnPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_OK allows the library to be unloaded, so a live server object, whose code lies in it, must
// hold that back.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
