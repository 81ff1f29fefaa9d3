/*
 * Serves message texts by number through a reference-counted COM object. All server objects read
 * one shared table, parsed from the built-in text on the first lookup. A count of live objects
 * decides whether the library may be unloaded.
 */
#include "interfaces/lang.h"

#include <atomic>

#include "components/lang/text_table.h"
#include "platform/com/class_factory.h"

// The "number<TAB>text" table, built into the library at build time.
extern const char kLanguageTexts[];

namespace {

const TextTable& texts() {
  // Never deleted, so lookups still work while other static objects are being destroyed at exit.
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
    // Kept in a local, since refs_ no longer exists after the delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  const char* GetStr(ULONG number) override { return texts().Find(number); }

 private:
  // Private, so an object can end only through Release, and never on the stack or by a caller's
  // delete.
  ~LanguageServer() { --liveObjects; }
  std::atomic<ULONG> refs_{1};
};

IUnknown* makeServer() { return new LanguageServer; }

platform::ClassFactory factory(makeServer);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, CLSID_LanguageServer, factory, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return liveObjects.load() == 0 ? S_OK : S_FALSE;
}
