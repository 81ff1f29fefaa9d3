#pragma once
// The access object: a component interface in front of the host's plain AppAccess object.
#include "interfaces/tolvex.h"

namespace tolvex {

class AppServer final : public IMvAppAccess {
 public:
  AppServer() = default;
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT SetAppAccess(AppAccess* host) override;
  HRESULT ShowStatusText(const char* text) override;
  INT CreateView(void* first, void* second) override;
  HRESULT Broadcast(void* block) override;

  // Set by the constructor; the factory hands the object out only while it is set.
  bool IsConstructed() const { return constructed_; }
  // For an object that was never handed out.
  void Destroy() { delete this; }

 private:
  ~AppServer() = default;

  ULONG refs_ = 0;
  AppAccess* host_ = nullptr;  // the host's object: no reference taken, never freed here
  bool constructed_ = true;
};

}  // namespace tolvex
