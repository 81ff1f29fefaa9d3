/*
 * Keeps a current module state per thread, falling back to one state shared by the process.
 */
#include "platform/mfc/module_state.h"

namespace {

AFX_MODULE_STATE processState;
thread_local AFX_MODULE_STATE* currentState = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return currentState ? currentState : &processState; }

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  // May be null; handing that back later restores the fallback to processState.
  AFX_MODULE_STATE* previous = currentState;
  currentState = state;
  return previous;
}

void AfxOleLockApp() { ++AfxGetModuleState()->m_nLockCount; }

void AfxOleUnlockApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_nLockCount > 0) --state->m_nLockCount;
}
