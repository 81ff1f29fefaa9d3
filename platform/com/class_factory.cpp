/*
 * Hands out class objects and makes components through them. ServeClassObject matches the
 * requested class and asks its factory for an interface; CreateInstance then calls the maker and
 * queries the new object. Output pointers are cleared before anything can fail.
 */
#include "platform/com/class_factory.h"

namespace platform {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    // No AddRef is needed, because the factory's count is fixed.
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* made = make_();
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = made->QueryInterface(iid, object);
  // Drops the maker's reference: the caller's interface keeps the object alive, or a failed query
  // lets it go.
  made->Release();
  return hr;
}

HRESULT ServeClassObject(REFCLSID asked, REFCLSID served, ClassFactory& factory, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (asked != served) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

HRESULT ServeClassObject(REFCLSID asked, ServedClass* table, size_t count, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (size_t i = 0; i < count; ++i)
    if (table[i].clsid && *table[i].clsid == asked) return table[i].factory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace platform
