/*
 * Creates the library's one static application object, whose InitInstance registers the OLE object
 * factories and reports success.
 */
#include "lendrow/lendrow_app.h"

#include "platform/mfc/ole_object_factory.h"

namespace lendrow {

LendrowApp::LendrowApp() : CWinApp("Lendrow", AfxGetStaticModuleState()) {}

BOOL LendrowApp::InitInstance() {
  COleObjectFactory::RegisterAll();
  return TRUE;
}

namespace {

AFX_LIBRARY_APP LendrowApp theApp;

}  // namespace

}  // namespace lendrow

AFX_LIBRARY_LOAD_HOOK()
