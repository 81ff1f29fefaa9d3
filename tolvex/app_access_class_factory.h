#pragma once
// The class object of the access object. Every DllGetClassObject call makes a fresh one, which
// lives until its last Release.
#include "platform/com/unknown.h"

namespace tolvex {

class CAppAccessClassFactory final : public IClassFactory {
 public:
  CAppAccessClassFactory() = default;
  CAppAccessClassFactory(const CAppAccessClassFactory&) = delete;
  CAppAccessClassFactory& operator=(const CAppAccessClassFactory&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // An outer object is accepted only with IUnknown, and then ignored: the object is never
  // aggregated.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CAppAccessClassFactory() = default;

  ULONG refs_ = 0;
};

}  // namespace tolvex
