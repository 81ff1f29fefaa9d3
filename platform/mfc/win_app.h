#pragma once
// The application object: one per module. A library's is one of its static objects; its
// InitInstance runs from the library's load hook once all of them are made.
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/mfc_api.h"
#include "platform/mfc/module_state.h"

class MFC_API CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Becomes the application of module (null: the current module).
  explicit CWinApp(const char* appName = nullptr, AFX_MODULE_STATE* module = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  const char* m_pszAppName;
};

// The current module's application object, or null.
MFC_API CWinApp* AfxGetApp();

// Runs the application's InitInstance in the module's state; false when it has none or it fails.
MFC_API BOOL AfxInitModule(AFX_MODULE_STATE* module);

// A library's application object, made before its load hook (see AFX_LIBRARY_LOAD_HOOK).
#define AFX_LIBRARY_APP [[gnu::init_priority(1000)]]

// In one source of a library: at load, after its static objects, its application initialises.
#define AFX_LIBRARY_LOAD_HOOK() \
  [[gnu::constructor]] static void AfxLibraryLoaded() { AfxInitModule(AfxGetStaticModuleState()); }
