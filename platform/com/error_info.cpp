/*
 * Keeps one error object per thread for failing component calls. An ErrorObject is filled through
 * ICreateErrorInfo and read through IErrorInfo, both sharing one reference count. SetErrorInfo
 * stores a counted reference in the thread's slot, and GetErrorInfo moves that reference out to
 * the caller.
 */
#include "platform/com/error_info.h"

#include <atomic>
#include <new>

namespace {

struct ErrorObject final : ICreateErrorInfo, IErrorInfo {
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is reached through two bases, so one is fixed here; the same pointer must come back
    // each time for identity comparisons.
    if (iid == IID_IUnknown || iid == IID_ICreateErrorInfo)
      *object = static_cast<ICreateErrorInfo*>(this);
    else if (iid == IID_IErrorInfo)
      *object = static_cast<IErrorInfo*>(this);
    else
      *object = nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is copied to a local because the member is gone after the delete.
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetGUID(REFGUID id) override {
    iid = id;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR text) override { return keep(&source, text); }
  HRESULT SetDescription(LPCOLESTR text) override { return keep(&description, text); }
  HRESULT SetHelpFile(LPCOLESTR text) override { return keep(&helpFile, text); }
  HRESULT SetHelpContext(DWORD context) override {
    helpContext = context;
    return S_OK;
  }

  HRESULT GetGUID(GUID* id) override {
    if (!id) return E_INVALIDARG;
    *id = iid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* text) override { return give(source, text); }
  HRESULT GetDescription(BSTR* text) override { return give(description, text); }
  HRESULT GetHelpFile(BSTR* text) override { return give(helpFile, text); }
  HRESULT GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = helpContext;
    return S_OK;
  }

  ~ErrorObject() {
    SysFreeString(source);
    SysFreeString(description);
    SysFreeString(helpFile);
  }

  // A null text clears the field; when memory is short the field keeps its old text.
  static HRESULT keep(BSTR* field, LPCOLESTR text) { return SysReAllocString(field, text) ? S_OK : E_OUTOFMEMORY; }
  static HRESULT give(BSTR field, BSTR* out) {
    // An unset field gives a null text and S_OK; only a failed copy reports E_OUTOFMEMORY.
    if (!out) return E_INVALIDARG;
    *out = field ? SysAllocStringLen(field, SysStringLen(field)) : nullptr;
    return (field && !*out) ? E_OUTOFMEMORY : S_OK;
  }

  // Starts at one, the reference CreateErrorInfo hands to its caller.
  std::atomic<ULONG> refs{1};
  GUID iid = GUID_NULL;
  BSTR source = nullptr;
  BSTR description = nullptr;
  BSTR helpFile = nullptr;
  DWORD helpContext = 0;
};

// Releases what a thread left behind when the thread ends.
struct ThreadSlot {
  ~ThreadSlot() {
    if (info) info->Release();
  }
  IErrorInfo* info = nullptr;
};

thread_local ThreadSlot slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** object) {
  if (!object) return E_INVALIDARG;
  ErrorObject* made = new (std::nothrow) ErrorObject;
  *object = made;
  return made ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  // Taken before the old object is released, so setting the object already in the slot does not
  // destroy it.
  if (info) info->AddRef();
  IErrorInfo* old = slot.info;
  slot.info = info;
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = slot.info;
  // The slot's reference passes to the caller, hence no AddRef; a second call returns S_FALSE.
  slot.info = nullptr;
  return *info ? S_OK : S_FALSE;
}

namespace platform {

// References on success: creation 1, the query 2, the slot 3, then the two releases leave 1, held
// by the slot. On failure the thread's previous error object stays in place.
HRESULT SetErrorDescription(REFIID iid, const char* description) {
  ICreateErrorInfo* made = nullptr;
  HRESULT hr = CreateErrorInfo(&made);
  if (FAILED(hr)) return hr;
  made->SetGUID(iid);
  std::u16string text = Utf8ToUtf16(description ? description : "");
  hr = made->SetDescription(text.c_str());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(hr)) hr = made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  if (SUCCEEDED(hr)) {
    SetErrorInfo(0, info);
    info->Release();
  }
  made->Release();
  return hr;
}

}  // namespace platform
