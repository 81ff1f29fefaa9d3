// The component's entry points: one library serving the CLS classes.
#include "components/algservers/common/server_object.h"
#include "components/algservers/cls/cls_servers.h"
#include "interfaces/algservers/cls.h"
#include "platform/com/class_factory.h"

namespace {

// Static storage keeps both factory objects alive for as long as the library is loaded; a further
// class needs its own entry here.
platform::ServedClass served[] = {{&CLSID_CLSRun, platform::ClassFactory(cls::NewClsRunServer)},
                                  {&CLSID_CLSPredict, platform::ClassFactory(cls::NewClsPredictServer)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_FALSE while ServerObjectsAlive still counts an object keeps COM from unloading the library,
// whose code that object's methods need.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
