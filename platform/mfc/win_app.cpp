#include "platform/mfc/win_app.h"

#include <cstring>

#include "platform/gdi/printer.h"
#include "platform/kernel/global_memory.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char* appName, AFX_MODULE_STATE* module) : CCmdTarget(module), m_pszAppName(appName) {
  m_pModuleState->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
  for (CDocTemplate* t : m_templates) delete t;
  if (m_hDevMode) GlobalFree(m_hDevMode);
  if (m_hDevNames) GlobalFree(m_hDevNames);
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  if (docTemplate) m_templates.push_back(docTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const { return afx::FirstPosition(m_templates); }

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& position) const { return afx::NextAt(m_templates, position); }

namespace {

constexpr const char* kPrinterDriver = "page";

HGLOBAL pagePrinterMode() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODE));
  auto* mode = block ? static_cast<DEVMODE*>(GlobalLock(block)) : nullptr;
  if (!mode) return block;
  std::strncpy(mode->dmDeviceName, kPagePrinterName, sizeof mode->dmDeviceName - 1);
  mode->dmOrientation = 1;
  GlobalUnlock(block);
  return block;
}

// The record, then the driver, device and output texts with their zeros.
HGLOBAL pagePrinterNames() {
  const size_t driver = std::strlen(kPrinterDriver) + 1, device = std::strlen(kPagePrinterName) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + driver + device + 1);
  auto* names = block ? static_cast<DEVNAMES*>(GlobalLock(block)) : nullptr;
  if (!names) return block;
  char* texts = reinterpret_cast<char*>(names);
  names->wDriverOffset = sizeof(DEVNAMES);
  names->wDeviceOffset = static_cast<WORD>(sizeof(DEVNAMES) + driver);
  names->wOutputOffset = static_cast<WORD>(sizeof(DEVNAMES) + driver + device);
  names->wDefault = DN_DEFAULTPRN;
  std::memcpy(texts + names->wDriverOffset, kPrinterDriver, driver);
  std::memcpy(texts + names->wDeviceOffset, kPagePrinterName, device);
  GlobalUnlock(block);
  return block;
}

}  // namespace

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* dialog) {
  if (!m_hDevMode) m_hDevMode = pagePrinterMode();
  if (!m_hDevNames) m_hDevNames = pagePrinterNames();
  if (!m_hDevMode || !m_hDevNames) return FALSE;
  if (dialog) {
    dialog->hDevMode = m_hDevMode;
    dialog->hDevNames = m_hDevNames;
  }
  return TRUE;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

BOOL AfxInitModule(AFX_MODULE_STATE* module) {
  AFX_MANAGE_STATE(module);
  CWinApp* app = module->m_pCurrentWinApp;
  return app && app->InitInstance();
}
