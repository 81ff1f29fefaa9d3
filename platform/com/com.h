#pragma once
// Class creation by identifier. An in-process class is found through
// HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32, whose default value names the shared library; the
// library is loaded once and asked for the class object by its exported DllGetClassObject.
#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// The entry point every component library exports under this name.
extern "C" typedef HRESULT (*DllGetClassObjectFunction)(REFCLSID clsid, REFIID iid, void** object);

// Counted per thread. Creation does not require it: every thread of this system may create
// classes, as the original's threads all ran initialised.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Makes a class object known to this process ahead of the registry (fakes in tests use it).
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

#pragma GCC visibility pop
