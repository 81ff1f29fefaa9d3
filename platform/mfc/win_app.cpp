/*
 * Ties an application object to its module state, and runs its initialisation with that state
 * current.
 */
#include "platform/mfc/win_app.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char* appName, AFX_MODULE_STATE* module) : CCmdTarget(module), m_pszAppName(appName) {
  m_pModuleState->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
  // Clears the entry only if it is still this object, as a later application may have taken its
  // place.
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

BOOL AfxInitModule(AFX_MODULE_STATE* module) {
  AFX_MANAGE_STATE(module);
  CWinApp* app = module->m_pCurrentWinApp;
  return app && app->InitInstance();
}
