#pragma once
// Every module built on the framework (each library and the main program) has one module state:
// its application object, its class objects and its counts. A call into a library makes the
// library's state the thread's current one for its duration, so AfxGetApp answers the library's
// application inside it and the host's outside.
#include "platform/kernel/types.h"
#include "platform/mfc/mfc_api.h"

class CWinApp;
class COleObjectFactory;

struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  COleObjectFactory* m_pFactoryFirst = nullptr;  // the module's class objects, newest first
  LONG m_nLockCount = 0;    // the application lock: live servers and LockServer calls
  LONG m_nObjectCount = 0;  // live objects its class objects made
};

// The thread's current state; the process's own (the host's) while no library's is made current.
MFC_API AFX_MODULE_STATE* AfxGetModuleState();
// Makes state current (null: the process's own) and answers the one it replaces.
MFC_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The calling module's own state. Hidden and inline, so each library has a copy of its own.
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}

// Makes a module's state current for a scope and puts the earlier one back.
class AFX_MAINTAIN_STATE {
 public:
  explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE() { AfxSetModuleState(previous_); }
  AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
  AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE_JOIN2(a, b) a##b
#define AFX_MANAGE_STATE_JOIN(a, b) AFX_MANAGE_STATE_JOIN2(a, b)
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE AFX_MANAGE_STATE_JOIN(afxManagedState, __LINE__)(state)

// The current module's application lock. An unlock without a lock changes nothing.
MFC_API void AfxOleLockApp();
MFC_API void AfxOleUnlockApp();
