// The component's entry points: one library serving the MCR classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/mcr/mcr_servers.h"
#include "interfaces/algservers/mcr.h"
#include "platform/com/class_factory.h"

namespace {

// Each entry pairs a class id with the factory that makes its server; a class missing from this
// table cannot be created through the library.
platform::ServedClass served[] = {{&CLSID_MCRRun, platform::ClassFactory(mcr::NewMcrRunServer)},
                                  {&CLSID_MCRPredict, platform::ClassFactory(mcr::NewMcrPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // S_FALSE keeps the library loaded while a server object is alive, since calls to that object
  // still run code in it.
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
