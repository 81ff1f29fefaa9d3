#pragma once
// The class object of an in-process component: it lives as long as the library, makes one kind of
// object through a function, and is handed out by the library's DllGetClassObject.
#include <cstddef>

#include "platform/com/com.h"
#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

namespace platform {

// make returns a new object with one reference, or null when it cannot be had.
using ComponentMaker = IUnknown* (*)();

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(ComponentMaker make) : make_(make) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  // Its count only guards against misuse: the object is never deleted.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ComponentMaker make_;
};

// The body of DllGetClassObject for a library serving one class.
HRESULT ServeClassObject(REFCLSID asked, REFCLSID served, ClassFactory& factory, REFIID iid, void** object);

// One row of a library that serves several classes (a run and a prediction server, say).
struct ServedClass {
  const CLSID* clsid;
  ClassFactory factory;
};

// The body of DllGetClassObject for a library serving the classes of a table.
HRESULT ServeClassObject(REFCLSID asked, ServedClass* table, size_t count, REFIID iid, void** object);

template <size_t N>
HRESULT ServeClassObject(REFCLSID asked, ServedClass (&table)[N], REFIID iid, void** object) {
  return ServeClassObject(asked, table, N, iid, object);
}

}  // namespace platform

#pragma GCC visibility pop
