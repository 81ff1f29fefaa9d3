#include "components/lang/language_server.h"

#include <atomic>

#include "components/lang/text_table.h"

// The "number<TAB>text" table, built into the library at build time.
extern const char kLanguageTexts[];

namespace {

const TextTable& texts() {
  static const TextTable* table = new TextTable(kLanguageTexts);
  return *table;
}

std::atomic<LONG> liveObjects{0};

class LanguageServer final : public ILanguageServer {
 public:
  LanguageServer() { ++liveObjects; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILanguageServer) {
      *object = static_cast<ILanguageServer*>(this);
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
  const char* GetStr(ULONG number) override { return texts().Find(number); }

 private:
  ~LanguageServer() { --liveObjects; }
  std::atomic<ULONG> refs_{1};
};

// One factory for the life of the library; its count only guards against misuse.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* server = new LanguageServer;
    HRESULT hr = server->QueryInterface(iid, object);
    server->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_LanguageServer) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return liveObjects.load() == 0 ? S_OK : S_FALSE;
}
