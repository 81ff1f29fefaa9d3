/*
 * Serves the access object through the platform's class factory: the exported function passes each
 * request on with a factory that wraps makeServer. The object made there forwards status text and
 * view creation to the host set last, and answers without one.
 */
#include "interfaces/tolvex.h"

#include <atomic>

#include "platform/com/class_factory.h"

namespace {

class AppServer final : public IMvAppAccess {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMvAppAccess) {
      *object = static_cast<IMvAppAccess*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetAppAccess(AppAccess* host) override {
    host_ = host;
    return S_OK;
  }
  // Without a host (the library always sets one first) there is no one to forward to.
  HRESULT ShowStatusText(const char* text) override {
    if (host_) host_->ShowStatusText(text);
    return S_OK;
  }
  INT CreateView(void* first, void* second) override { return host_ ? host_->CreateView(first, second) : 0; }
  // Answered here and not forwarded, so the host never sees the block.
  HRESULT Broadcast(void*) override { return S_OK; }

 private:
  ~AppServer() = default;
  // Starts at one, so a new object already belongs to its maker, whose Release deletes it if no
  // one else holds it.
  std::atomic<ULONG> refs_{1};
  AppAccess* host_ = nullptr;
};

IUnknown* makeServer() { return new AppServer; }

platform::ClassFactory factory(makeServer);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, CLSID_AppAccess, factory, iid, object);
}
