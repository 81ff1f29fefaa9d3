// The library's two exports.
#include <new>

#include "interfaces/server_info.h"
#include "interfaces/tolvex.h"
#include "tolvex/app_access_class_factory.h"

#define TOLVEX_EXPORT extern "C" __attribute__((visibility("default")))

TOLVEX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid != CLSID_AppAccess) return E_FAIL;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  if (!object) return E_POINTER;
  auto* factory = new (std::nothrow) tolvex::CAppAccessClassFactory;
  if (!factory) {
    *object = nullptr;
    return E_FAIL;
  }
  factory->AddRef();
  *object = static_cast<IClassFactory*>(factory);
  return S_OK;
}

// Touches nothing but the record, so it also answers in a library that did no initialisation.
// The type stays as the caller set it.
TOLVEX_EXPORT BOOL GetSrvrInfo(RegInfo* info) {
  if (!info) return FALSE;
  info->clsid = &CLSID_AppAccess;
  info->title = "Application Access Server (Mvhl)";
  info->file = "TOLVEX.DLL";
  info->category = "ACC";
  info->name = "App Access";
  info->active = 1;
  return TRUE;
}
