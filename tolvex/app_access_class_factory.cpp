/*
 * Makes access objects for holders of the class object. CreateInstance builds a server with no
 * references, lets the server's own QueryInterface take the first one, and counts the object only
 * once that succeeds. The factory starts at zero too, so its maker must call AddRef first.
 */
#include "tolvex/app_access_class_factory.h"

#include <new>

#include "tolvex/app_server.h"
#include "tolvex/server_counts.h"

namespace tolvex {

HRESULT CAppAccessClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CAppAccessClassFactory::AddRef() { return ++refs_; }

ULONG CAppAccessClassFactory::Release() {
  if (refs_ == 0) return 0;
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CAppAccessClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown) return E_NOINTERFACE;
  AppServer* server = new (std::nothrow) AppServer;
  if (!server) return E_FAIL;
  HRESULT result = server->IsConstructed() ? server->QueryInterface(iid, object) : E_FAIL;
  // With no reference taken, Release would return at its zero test; Destroy deletes directly.
  if (FAILED(result)) {
    server->Destroy();
    return result;
  }
  ++objectCount;
  return result;
}

HRESULT CAppAccessClassFactory::LockServer(BOOL lock) {
  if (lock)
    ++lockCount;
  else
    --lockCount;
  return S_OK;
}

}  // namespace tolvex
