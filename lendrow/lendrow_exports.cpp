// The library's three exports; each runs in the library's own module state.
#include "interfaces/lendrow.h"
#include "interfaces/server_info.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/ole_object_factory.h"

#define LENDROW_EXPORT extern "C" __attribute__((visibility("default")))

LENDROW_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(clsid, iid, object);
}

LENDROW_EXPORT HRESULT DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}

// Touches nothing but the record, so it also answers in a library that did no initialisation.
LENDROW_EXPORT BOOL GetSrvrInfo(RegInfo* info) {
  if (!info) return FALSE;
  info->clsid = &CLSID_MCurveServer;
  info->title = "Multicurve View Server (Mvhl)";
  info->file = "LENDROW.DLL";
  info->category = "View Server";
  info->name = "Multicurve View Server";
  info->type = 0;
  info->active = 1;
  return TRUE;
}
