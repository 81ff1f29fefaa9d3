#pragma once
// Access to in-process components: creation with one form of failure report, the text forms
// component calls need, readable names of status codes, a component's pending error text, the
// registry entries of an in-process server, and the one data-store object a process shares.
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/registry/registry.h"
#include "velmar/velmar_api.h"

// The message a component's own error text is declared under.
constexpr ULONG kComponentErrorMessage = 10810;

// The interface iid of a new object of the class (one reference, the caller's), or null after
// posting "GetCOMInterface failure: <system text>". No message box layer exists, so showBox only
// names the caller's wish; every caller passes false.
VELMAR_API void* GetCOMInterface(GUID clsid, GUID iid, bool showBox);

// New arrays the caller releases with delete[]. Each is at least the size callers were promised
// (256, 4096, length + 1) and larger when the converted text needs it, so nothing is cut.
VELMAR_API char* GenStringFromCLSID(const GUID& clsid);
VELMAR_API char* GenCharPtrFromBSTR(BSTR text);
VELMAR_API char16_t* GenWCharPtr(const char* text);
VELMAR_API char* GenANSICharPtrFromWCharPtr(const char16_t* text);
// A new BSTR (the caller frees it with SysFreeString); null for null.
VELMAR_API BSTR GenBSTRFromCharPtr(const char* text);

// The status code's symbolic name or a short phrase, in a buffer the next call on this thread
// overwrites.
VELMAR_API const char* GetCoReason(LONG hr);

// After a failed call on an interface of object: when the object reports errors of iid through
// error objects, takes this thread's error object and declares its description (message 10810,
// severity 2). S_OK when a description was read, S_FALSE when there was none to read, and the
// status of the ISupportErrorInfo query when the object does not answer it.
VELMAR_API HRESULT ProcessCOMErrorBSTR(IUnknown* object, GUID iid);

// 0, a Win32 error, or 1010 (ERROR_BADKEY) for a null or empty name.
VELMAR_API LONG RegistryDeleteKeyRecursive(HKEY parent, const char* name);
// Registers an in-process server under HKEY_CLASSES_ROOT: 0, or 4 when a key cannot be created,
// 5 when a default value cannot be set, 6 when the threading model cannot be set, 7 when a key
// cannot be closed.
VELMAR_API LONG RegistryMakeCLSIDEntry(GUID clsid, const char* description, const char* folder, const char* file);

// The data store's interface iid (one reference, the caller's) or null. The first caller in the
// process makes the data store; every module then finds it in the heap table.
VELMAR_API void* GetSvInterface(GUID iid);
// Gives up the process's reference to the data store and empties its table word: the result of
// that Release, or 0 when there was none.
VELMAR_API ULONG ReleaseSvInterface();
