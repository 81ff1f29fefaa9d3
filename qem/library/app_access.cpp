/*
 * Makes the application-access interface on the first successful call and answers the cached one
 * afterwards.
 */
#include "interfaces/tolvex.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "velmar/com/com_access.h"
#include "velmar/errors/error_manager.h"

IMvAppAccess* qemAppAccessInterface() {
  LibraryState& s = qemLibraryState();
  if (s.appAccessInterface) return s.appAccessInterface;
  auto* access = static_cast<IMvAppAccess*>(GetCOMInterface(CLSID_AppAccess, IID_IMvAppAccess, false));
  if (!access) {
    err_PostMessage("GetCOMInterface failed to get IMvAppAccess interface");
    return nullptr;
  }
  // Hands over whatever object the state holds now; the early return above means a later
  // qemSetAppAccess is not passed on here.
  access->SetAppAccess(s.appAccess);
  return s.appAccessInterface = access;
}
