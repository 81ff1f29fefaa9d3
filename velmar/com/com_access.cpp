/*
 * Wraps component creation, text conversion, error reports and registry entries behind plain
 * pointers and codes. GetCOMInterface creates an object and posts a message when it cannot, while
 * ProcessCOMErrorBSTR declares an object's own error text as an error. GetSvInterface and
 * ReleaseSvInterface share one data store through a table word that is read and written under the
 * process heap's lock. Most of the text functions return new[] buffers that pass to the caller.
 */
#include "velmar/com/com_access.h"
#include "interfaces/storvane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "platform/com/error_info.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Results of RegistryMakeCLSIDEntry: they name the step that failed and are not system error
// codes.
constexpr LONG kRegistryCannotCreate = 4;
constexpr LONG kRegistryCannotSetDefault = 5;
constexpr LONG kRegistryCannotSetThreading = 6;
constexpr LONG kRegistryCannotClose = 7;
constexpr DWORD kSystemTextChars = 256;
constexpr DWORD kSubKeyNameChars = 1024;

struct Reason {
  uint32_t code;
  const char* text;
};

constexpr Reason kReasons[] = {
    {0x80010001u, "RPC_E_CALL_REJECTED"},
    {0x80010002u, "RPC_E_CALL_CANCELED"},
    {0x80010003u, "RPC_E_CANTPOST_INSENDCALL"},
    {0x80010004u, "RPC_E_CANTCALLOUT_INASYNCCALL"},
    {0x80010005u, "RPC_E_CANTCALLOUT_INEXTERNALCALL"},
    {0x80010006u, "RPC_E_CONNECTION_TERMINATED"},
    {0x80010007u, "RPC_E_SERVER_DIED"},
    {0x80010008u, "RPC_E_CLIENT_DIED"},
    {0x80010009u, "RPC_E_INVALID_DATAPACKET"},
    {0x8001000Au, "RPC_E_CANTTRANSMIT_CALL"},
    {0x8001000Bu, "RPC_E_CLIENT_CANTMARSHAL_DATA"},
    {0x8001000Cu, "RPC_E_CLIENT_CANTUNMARSHAL_DATA"},
    {0x8001000Du, "RPC_E_SERVER_CANTMARSHAL_DATA"},
    {0x8001000Eu, "RPC_E_SERVER_CANTUNMARSHAL_DATA"},
    {0x8001000Fu, "RPC_E_INVALID_DATA"},
    {0x80010010u, "RPC_E_INVALID_PARAMETER"},
    {0x80010011u, "RPC_E_CANTCALLOUT_AGAIN"},
    {0x8001FFFFu, "RPC_E_UNEXPECTED"},
    {0x80040111u, "CLASS_E_CLASSNOTAVAILABLE"},
    {0x80040150u, "REGDB_E_READREGDB"},
    {0x80040151u, "REGDB_E_WRITEREGDB"},
    {0x80040152u, "REGDB_E_KEYMISSING"},
    {0x80040153u, "REGDB_E_INVALIDVALUE"},
    {0x80040154u, "REGDB_E_CLASSNOTREG"},
    {0x80040155u, "REGDB_E_IIDNOTREG"},
    {0x800401F0u, "CO_E_NOTINITIALIZED"},
    {0x800401F1u, "CO_E_ALREADYINITIALIZED"},
    {0x800401F2u, "CO_E_CANTDETERMINECLASS"},
    {0x800401F3u, "CO_E_CLASSSTRING"},
    {0x800401F4u, "CO_E_IIDSTRING"},
    {0x800401F5u, "CO_E_APPNOTFOUND"},
    {0x800401F6u, "CO_E_APPSINGLEUSE"},
    {0x800401F7u, "CO_E_ERRORINAPP"},
    {0x800401F8u, "CO_E_DLLNOTFOUND"},
    {0x800401F9u, "CO_E_ERRORINDLL"},
    {0x800401FAu, "CO_E_WRONGOSFORAPP"},
    {0x800401FBu, "CO_E_OBJNOTREG"},
    {0x800401FCu, "CO_E_OBJISREG"},
    {0x800401FDu, "CO_E_OBJNOTCONNECTED"},
    {0x800401FEu, "CO_E_APPDIDNTREG"},
    {0x00000000u, "OK"},
    {0x00000001u, "FALSE"},
    {0x80004001u, "NOT IMPLEMENTED"},
    {0x80004002u, "NO INTERFACE"},
    {0x80004003u, "BAD POINTER"},
    {0x80004004u, "ABORT"},
    {0x80004005u, "FAIL"},
    {0x8000FFFFu, "UNEXPECTED"},
    {0x80040110u, "NO AGGREGATION"},
    {0x80070005u, "ACCESS DENIED"},
    {0x80070006u, "BAD HANDLE"},
    {0x8007000Eu, "OUT OF MEMORY"},
    {0x80070057u, "INVALID ARGUMENT"},
};

void postCreationFailure(HRESULT hr) {
  char system[kSystemTextChars];
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr), 0,
                system, kSystemTextChars, nullptr);
  // The prefix takes 25 characters, so with 255 of system text and the terminator 281 of the 288
  // are used and nothing is cut.
  char text[kSystemTextChars + 32];
  std::snprintf(text, sizeof text, "GetCOMInterface failure: %s", system);
  err_PostMessage(text);
}

// Copies text with its terminator into a buffer of at least atLeast bytes: with 256 asked, a
// 3-byte text gets 256 and a 300-byte text gets 301. The caller frees it with delete[].
char* newText(const std::string& text, size_t atLeast) {
  char* out = new char[std::max(atLeast, text.size() + 1)];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

LONG setDefault(HKEY key, const char* subKey, const std::string& value) {
  return RegSetValue(key, subKey, REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
}

// Creates or opens path under HKEY_CLASSES_ROOT, lets fill write into it and closes it; the
// key is closed on every road, so a failing step leaves no handle behind.
template <typename Fill>
LONG withClassesKey(const std::string& path, LONG failedFill, Fill fill) {
  HKEY key = 0;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    return kRegistryCannotCreate;
  bool filled = fill(key) == ERROR_SUCCESS;
  bool closed = RegCloseKey(key) == ERROR_SUCCESS;
  // A failed fill outranks a failed close, so the caller learns of the earlier step.
  if (!filled) return failedFill;
  return closed ? 0 : kRegistryCannotClose;
}

// The process heap, whose lock guards the data-store word.
HANDLE dataStoreLock() {
  static const HANDLE heap = i_create_heap(0, false);  // initialised once, whichever thread comes first
  return heap;
}

// Gives the stored object with a reference for the caller, or null when the word is empty or the
// lock is not had.
IUnknown* tableDataStore(HANDLE heap) {
  if (!i_lock_heap(heap)) return nullptr;
  auto* found = static_cast<IUnknown*>(i_SvInterface());
  if (found) found->AddRef();  // held across the query, in case another module releases it now
  i_unlock_heap(heap);
  return found;
}

// Makes a data store and puts it in the table, unless another module got there first: then
// that module's object serves and ours is released. Gives one reference, or null.
IUnknown* createDataStore(HANDLE heap) {
  IUnknown* made = nullptr;
  // Creation runs outside the lock, so two modules may each make a store; the second look below
  // settles which one serves.
  if (FAILED(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&made))) || !made)
    return nullptr;
  if (!i_lock_heap(heap)) {
    made->Release();
    return nullptr;
  }
  // Read again under the lock, because the word may have been filled since tableDataStore found it
  // empty.
  auto* found = static_cast<IUnknown*>(i_SvInterface());
  if (!found) {
    i_SvInterfaceSet(made);  // the table keeps the reference creation gave
    found = made;
    made = nullptr;
  }
  // This reference is the caller's, apart from the table's own, so the caller's release cannot
  // take the store out from under the table.
  found->AddRef();
  i_unlock_heap(heap);
  // Still set only when another module's object won; ours then goes after the unlock, so its
  // destruction does not run under the lock.
  if (made) made->Release();
  return found;
}

}  // namespace

// Creates the object as IUnknown and then asks it for iid. Either step failing posts a message and
// gives null; otherwise the caller owns the reference taken by the query.
void* GetCOMInterface(GUID clsid, GUID iid, bool) {
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr) || !unknown) {
    // A success code with a null pointer is reported as E_NOINTERFACE, since the text of a success
    // code would mislead.
    postCreationFailure(FAILED(hr) ? hr : E_NOINTERFACE);
    return nullptr;
  }
  void* wanted = nullptr;
  hr = unknown->QueryInterface(iid, &wanted);
  // Done before the result is tested, so both outcomes drop the creation reference; after a good
  // query the object lives on by the new one.
  unknown->Release();
  if (FAILED(hr) || !wanted) {
    postCreationFailure(FAILED(hr) ? hr : E_NOINTERFACE);
    return nullptr;
  }
  return wanted;
}

char* GenStringFromCLSID(const GUID& clsid) { return newText(platform::GuidToString(clsid), 256); }

char* GenCharPtrFromBSTR(BSTR text) { return newText(platform::BstrToUtf8(text), 4096); }

char16_t* GenWCharPtr(const char* text) {
  if (!text) return nullptr;
  size_t bytes = std::strlen(text);
  std::u16string wide = platform::Utf8ToUtf16(text, bytes);
  // Sized by the larger of the byte and unit counts, and zeroed, which also ends the text. A
  // single two-byte character becomes one unit: 3 elements are made and the last two stay zero.
  auto* out = new char16_t[std::max(bytes, wide.size()) + 1]();
  std::copy(wide.begin(), wide.end(), out);
  return out;
}

char* GenANSICharPtrFromWCharPtr(const char16_t* text) {
  return newText(platform::Utf16ToUtf8(text, platform::Utf16Length(text)), 256);
}

BSTR GenBSTRFromCharPtr(const char* text) { return platform::BstrFromUtf8(text); }

const char* GetCoReason(LONG hr) {
  // One buffer per thread: the text returned holds until the same thread calls again, so a caller
  // that keeps it must copy it. The longest table text has 32 characters and fits.
  thread_local char reason[40];
  const char* text = "DON'T KNOW, DON'T CARE";
  // The cast lets a negative LONG match the unsigned table: -2147467259 is 0x80004005 and gives
  // FAIL.
  for (const Reason& r : kReasons)
    if (r.code == static_cast<uint32_t>(hr)) text = r.text;
  std::snprintf(reason, sizeof reason, "%s", text);
  return reason;
}

// S_OK means the object's text was declared as an error, S_FALSE that there was none to declare. A
// failure code means a null object or one without ISupportErrorInfo.
HRESULT ProcessCOMErrorBSTR(IUnknown* object, GUID iid) {
  if (!object) return E_POINTER;
  ISupportErrorInfo* support = nullptr;
  HRESULT hr = object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support));
  if (FAILED(hr) || !support) return FAILED(hr) ? hr : E_NOINTERFACE;
  HRESULT result = S_FALSE;
  IErrorInfo* info = nullptr;
  // The thread's error record is fetched only if the object supports error information for iid;
  // otherwise it could stem from some other call.
  if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description)) && SysStringLen(description) > 0) {
      std::string text = platform::BstrToUtf8(description);
      err_Declare("ProcessCOMErrorBSTR", ERR_ERROR, kComponentErrorMessage, 1, ERR_PARAM_STRING, text.c_str());
      result = S_OK;
    }
    // Also reached with a null description, which SysFreeString accepts.
    SysFreeString(description);
    info->Release();
  }
  support->Release();
  return result;
}

// Empties the key from the bottom up before deleting it, since RegDeleteKey refuses a key that
// still has sub-keys. The first failure ends the work, with the sub-keys deleted so far gone.
LONG RegistryDeleteKeyRecursive(HKEY parent, const char* name) {
  // An empty name would open the parent itself, and the loop would then delete the parent's
  // sub-keys.
  if (!name || !*name) return ERROR_BADKEY;
  HKEY key = 0;
  LONG result = RegOpenKeyEx(parent, name, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
  if (result != ERROR_SUCCESS) return result;
  char sub[kSubKeyNameChars + 1];
  for (;;) {
    // Set again on each round, because RegEnumKeyEx overwrites it with the length of the name it
    // found.
    DWORD size = sizeof sub;
    // The index stays 0: each deletion brings the next sub-key to the front, and counting up would
    // skip some.
    result = RegEnumKeyEx(key, 0, sub, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
      result = RegDeleteKey(parent, name);
      break;
    }
    // A sub-key that cannot go would come back as sub-key 0 for ever: stop there.
    if (result != ERROR_SUCCESS || (result = RegistryDeleteKeyRecursive(key, sub)) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return result;
}

// Writes the description, then the server path as folder\file, then the threading model, and stops
// at the first failure; entries already written stay.
LONG RegistryMakeCLSIDEntry(GUID clsid, const char* description, const char* folder, const char* file) {
  const std::string id = platform::GuidToString(clsid);
  const std::string server = std::string(folder ? folder : "") + "\\" + (file ? file : "");
  if (LONG r = withClassesKey("CLSID", kRegistryCannotSetDefault,
                              [&](HKEY key) { return setDefault(key, id.c_str(), description ? description : ""); }))
    return r;
  if (LONG r = withClassesKey("CLSID\\" + id, kRegistryCannotSetDefault,
                              [&](HKEY key) { return setDefault(key, "InprocServer32", server); }))
    return r;
  static const char kApartment[] = "Apartment";
  return withClassesKey("CLSID\\" + id + "\\InprocServer32", kRegistryCannotSetThreading, [&](HKEY key) {
    // The size of a registry string includes its terminator: nine letters and the zero make 10
    // bytes.
    return RegSetValueEx(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(kApartment), sizeof kApartment);
  });
}

// Gives iid on the shared data store, which is created if the table has none. The reference held
// here is dropped after the query, so the caller owns just the one the query took.
void* GetSvInterface(GUID iid) {
  HANDLE heap = dataStoreLock();
  if (!heap) return nullptr;
  IUnknown* store = tableDataStore(heap);
  if (!store) store = createDataStore(heap);
  if (!store) return nullptr;
  void* wanted = nullptr;
  if (FAILED(store->QueryInterface(iid, &wanted))) wanted = nullptr;
  store->Release();
  return wanted;
}

ULONG ReleaseSvInterface() {
  HANDLE heap = dataStoreLock();
  if (!heap || !i_lock_heap(heap)) return 0;
  auto* store = static_cast<IUnknown*>(i_SvInterface());
  // Cleared under the lock before the release, so no other module can pick up the pointer while
  // the table's reference goes. Interfaces handed out earlier keep the store alive, and the result
  // is the count left.
  i_SvInterfaceSet(nullptr);
  i_unlock_heap(heap);
  return store ? store->Release() : 0;
}
