#pragma once
// One-dimensional arrays of component calls. Each array records its element type; the data
// block holds cElements elements of cbElements bytes from index lLbound on. An array of texts,
// interfaces or VARIANTs owns its elements: destroying it frees them.
#include "platform/com/variant.h"

#pragma GCC visibility push(default)

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

// Only one dimension is served (null otherwise); element types are the numeric ones, VT_BOOL,
// VT_BSTR, VT_UNKNOWN and VT_VARIANT. Elements start zeroed.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Refused with DISP_E_ARRAYISLOCKED while locked; a null array is S_OK.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

HRESULT SafeArrayLock(SAFEARRAY* array);
// E_UNEXPECTED when it is not locked.
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and gives its data block.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// dimension counts from 1; DISP_E_BADINDEX for any other.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);

// Copies element *index out to value: a text comes out as a new BSTR, an interface with a new
// reference, a VARIANT as a copy into an uninitialised VARIANT. DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);
// Stores a copy; for VT_BSTR and VT_UNKNOWN value is the text or interface itself, otherwise the
// address of the value. The element's old contents are freed.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);

namespace platform {
// True when array is a one-dimensional array of vt: the check a reader makes before it trusts
// the data block. count receives the number of elements.
bool SafeArrayIsVectorOf(SAFEARRAY* array, VARTYPE vt, ULONG* count);
}  // namespace platform

#pragma GCC visibility pop
