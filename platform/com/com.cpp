/*
 * Finds class objects and creates components from them. CoCreateInstance gets a factory from
 * CoGetClassObject, which tries the objects registered in this process first, then the registry
 * path and the library's entry point. One mutex guards the library table, the registrations and
 * the cookie counter, while the initialisation count belongs to each thread.
 */
#include "platform/com/com.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/library_name.h"
#include "platform/registry/registry.h"

namespace {

struct Registered {
  DWORD cookie;
  CLSID clsid;
  IUnknown* object;
};

std::mutex lock;
std::map<std::string, void*> libraries;  // loaded once, kept to the end of the process
std::vector<Registered> registered;
DWORD nextCookie = 1;
thread_local int initCount = 0;

IUnknown* registeredObject(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(lock);
  for (Registered& r : registered)
    if (r.clsid == clsid) {
      // The reference is taken under the lock, so a revoke on another thread cannot release the
      // object before the caller holds it.
      r.object->AddRef();
      return r.object;
    }
  return nullptr;
}

bool serverPath(REFCLSID clsid, std::string* path) {
  std::string key = "CLSID\\" + platform::GuidToString(clsid) + "\\InprocServer32";
  char value[2048];
  LONG size = sizeof value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || !value[0]) return false;
  // A Windows library name (LENDROW.DLL) names the library beside it (liblendrow.so).
  *path = platform::LibraryFileFor(platform::NativePath(value));
  return true;
}

HRESULT entryPoint(const std::string& path, DllGetClassObjectFunction* entry) {
  std::lock_guard<std::mutex> guard(lock);
  // operator[] inserts a null entry for a new path; a failed load erases it again, and a later
  // call retries.
  void*& module = libraries[path];
  // Every server exports the same entry name, so RTLD_LOCAL keeps their symbols apart and dlsym
  // asks this one module.
  if (!module) module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    libraries.erase(path);
    return CO_E_DLLNOTFOUND;
  }
  *entry = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
  return *entry ? S_OK : CO_E_ERRORINDLL;
}

}  // namespace

DWORD CoBuildVersion() { return (23u << 16) | 31u; }

HRESULT CoInitialize(LPVOID) { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IUnknown* known = registeredObject(clsid)) {
    HRESULT hr = known->QueryInterface(iid, object);
    known->Release();
    return hr;
  }
  // The context matters only from here on; a registered object is served whatever the context
  // says.
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (!serverPath(clsid, &path)) return REGDB_E_CLASSNOTREG;
  DllGetClassObjectFunction entry = nullptr;
  if (HRESULT hr = entryPoint(path, &entry); FAILED(hr)) return hr;
  // Called without the lock, so the server may itself create or register classes.
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  hr = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  // The registration owns this reference until CoRevokeClassObject gives it back.
  classObject->AddRef();
  std::lock_guard<std::mutex> guard(lock);
  *cookie = nextCookie++;
  registered.push_back(Registered{*cookie, clsid, classObject});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = registered.begin(); it != registered.end(); ++it)
      if (it->cookie == cookie) {
        object = it->object;
        registered.erase(it);
        break;
      }
  }
  if (!object) return E_INVALIDARG;
  // Released outside the lock, because a final Release may run code that calls back into these
  // functions, and the mutex is not recursive.
  object->Release();
  return S_OK;
}
