/*
 * Creates the library module's own application object, tied to the module's static state.
 */
#include "ondrel/app/ondrel_app.h"

namespace ondrel {

COndrelApp::COndrelApp() : CWinApp(nullptr, AfxGetStaticModuleState()) {}

BOOL COndrelApp::InitInstance() { return CWinApp::InitInstance(); }

namespace {

AFX_LIBRARY_APP COndrelApp theApp;

}  // namespace

}  // namespace ondrel

AFX_LIBRARY_LOAD_HOOK()
