// The component's entry points: one library serving the HCA run class.
#include "components/algservers/common/server_object.h"
#include "components/algservers/hca/hca_server.h"
#include "interfaces/algservers/hca.h"
#include "platform/com/class_factory.h"

namespace {

// Ties the class id to the factory that creates its objects through NewHCARun; DllGetClassObject
// looks requests up here.
platform::ServedClass served[] = {{&CLSID_HCARun, platform::ClassFactory(hca::NewHCARun)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_OK tells the host the library may be unloaded, so it is returned only when the count of live
// server objects is 0.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
