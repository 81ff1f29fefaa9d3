// The component's entry points.
#include "components/filedialog/file_dialog_server.h"
#include "platform/com/class_factory.h"

namespace {

// One factory with static lifetime serves every request for the class.
platform::ClassFactory factory(filedialog::NewFileDialogs);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, CLSID_FileDialogs, factory, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // The count is raised in each server's constructor and lowered in its destructor, so zero means
  // that no object still needs this library's code.
  return filedialog::LiveServers() == 0 ? S_OK : S_FALSE;
}
