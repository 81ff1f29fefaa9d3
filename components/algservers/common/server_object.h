#pragma once
// What every algorithm server object shares: its reference count, QueryInterface over the
// interfaces it lists, error information for all of them, and the failure helper that leaves
// this thread's error text for the caller's ProcessCOMErrorBSTR.
#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/com/error_info.h"
#include "platform/com/unknown.h"

// A negative status with its text left as this thread's error object.
HRESULT ServerFail(HRESULT status, const char* text);
// Objects of this library still alive: DllCanUnloadNow answers S_OK at 0.
ULONG ServerObjectsAlive();

namespace algserver_detail {
void CountObject(int change);
}

// Interfaces are the abstract classes the object serves, their ids given in the same order.
template <class... Interfaces>
class ServerObject : public ISupportErrorInfo, public Interfaces... {
 public:
  static constexpr size_t kServed = sizeof...(Interfaces);

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else
      *object = Find(iid, std::index_sequence_for<Interfaces...>());
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    for (const IID* served : iids_)
      if (*served == iid) return S_OK;
    return S_FALSE;
  }

 protected:
  // The new object holds one reference, its maker's.
  explicit ServerObject(const IID* const (&iids)[kServed]) : refs_(1) {
    for (size_t k = 0; k < kServed; ++k) iids_[k] = iids[k];
    algserver_detail::CountObject(1);
  }
  virtual ~ServerObject() { algserver_detail::CountObject(-1); }
  ServerObject(const ServerObject&) = delete;
  ServerObject& operator=(const ServerObject&) = delete;

 private:
  template <size_t... K>
  void* Find(REFIID iid, std::index_sequence<K...>) {
    void* found = nullptr;
    ((found = found ? found : (*iids_[K] == iid ? static_cast<void*>(static_cast<Interfaces*>(this)) : nullptr)),
     ...);
    return found;
  }

  std::atomic<ULONG> refs_;
  const IID* iids_[kServed];
};
