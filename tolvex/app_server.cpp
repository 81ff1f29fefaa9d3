#include "tolvex/app_server.h"

namespace tolvex {

HRESULT AppServer::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IMvAppAccess) return E_NOINTERFACE;
  *object = static_cast<IMvAppAccess*>(this);
  AddRef();
  return S_OK;
}

ULONG AppServer::AddRef() { return ++refs_; }

ULONG AppServer::Release() {
  // A release past the last one would delete the object twice.
  if (refs_ == 0) return 0;
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT AppServer::SetAppAccess(AppAccess* host) {
  host_ = host;
  return S_OK;
}

// Without a host (the library always sets one first) there is no one to forward to.
HRESULT AppServer::ShowStatusText(const char* text) {
  if (host_) host_->ShowStatusText(text);
  return S_OK;
}

INT AppServer::CreateView(void* first, void* second) { return host_ ? host_->CreateView(first, second) : 0; }

// The selection block stays the sender's (it also keeps it as its pending block), so it is not
// handed to a host that might take it.
HRESULT AppServer::Broadcast(void*) { return S_OK; }

}  // namespace tolvex
