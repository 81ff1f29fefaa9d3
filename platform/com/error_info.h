#pragma once
// Error information of component calls: a component that fails a call leaves an error object on
// the calling thread (SetErrorInfo); the caller, having asked ISupportErrorInfo whether the
// interface uses it, takes the object (GetErrorInfo, which clears it from the thread).
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

// {DF0B3D60-548F-101B-8E65-08002B2BD119}
constexpr IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {1CF2B120-547D-101B-8E65-08002B2BD119}
constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {22F03340-547D-101B-8E65-08002B2BD119}
constexpr IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct ISupportErrorInfo : IUnknown {
  // S_OK when errors of calls on iid are reported through error objects, S_FALSE otherwise.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

// Texts handed out are new BSTRs the caller frees.
struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* iid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID iid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

// A new error object (one reference), also answering IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** object);
// Leaves info (null clears) as this thread's error object, holding a reference to it.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Hands over this thread's error object and clears it: S_OK, or S_FALSE and null when none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);

namespace platform {
// What a failing component does in one step: a new error object with the description (UTF-8)
// and the interface, left on this thread.
HRESULT SetErrorDescription(REFIID iid, const char* description);
}  // namespace platform

#pragma GCC visibility pop
