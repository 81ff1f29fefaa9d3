/*
 * Makes, copies, locks and reads one-dimensional typed arrays, each built from a hidden block
 * around the descriptor and a separate zeroed data block. Creation turns the element type into a
 * size and feature flags; the flags then decide how an element is read, written and freed, while
 * the bounds turn an index into an offset. The exact type is read back from the hidden block.
 * Locks are a count in the descriptor, and destruction is refused until it is back at zero.
 */
#include "platform/com/safearray.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The element type sits in front of the descriptor, where no caller's layout reaches.
struct Block {
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the descriptor to the Block around it, so it holds only for a pointer that
// SafeArrayCreate returned.
Block* blockOf(SAFEARRAY* array) {
  return reinterpret_cast<Block*>(reinterpret_cast<char*>(array) - offsetof(Block, array));
}

// Bytes per element; 0 marks a type that cannot be stored, which SafeArrayCreate answers with
// null.
ULONG elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: case VT_DISPATCH: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT featuresOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) f |= FADF_UNKNOWN;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

void* elementAt(SAFEARRAY* array, ULONG offset) {
  return static_cast<char*>(array->pvData) + static_cast<size_t>(offset) * array->cbElements;
}

// The element's place from the start of the data block, or false when index is outside.
bool offsetOf(SAFEARRAY* array, const LONG* index, ULONG* offset) {
  // Taken in 64 bits because the difference may exceed a LONG: index 2147483647 with lower bound
  // -2147483648 gives 4294967295. With lower bound -1, index 1 gives offset 2.
  int64_t off = static_cast<int64_t>(*index) - array->rgsabound[0].lLbound;
  if (off < 0 || off >= static_cast<int64_t>(array->rgsabound[0].cElements)) return false;
  *offset = static_cast<ULONG>(off);
  return true;
}

// Leaves the stale pointers in place, so the data block must be freed right after. Plain numbers
// match no branch.
void freeElements(SAFEARRAY* array) {
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
    void* e = elementAt(array, i);
    if (array->fFeatures & FADF_BSTR) {
      SysFreeString(*static_cast<BSTR*>(e));
    } else if (array->fFeatures & FADF_UNKNOWN) {
      if (IUnknown* u = *static_cast<IUnknown**>(e)) u->Release();
    } else if (array->fFeatures & FADF_VARIANT) {
      VariantClear(static_cast<VARIANT*>(e));
    }
  }
}

bool usable(SAFEARRAY* array) { return array && array->cDims == 1; }

}  // namespace

// Checks its input before allocating. The returned pointer lies inside a Block, so the memory must
// go back through SafeArrayDestroy.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  ULONG size = elementSize(vt);
  if (dims != 1 || !bounds || size == 0) return nullptr;
  ULONG count = bounds[0].cElements;
  // The upper bound lLbound + count - 1 must be a LONG too.
  if (count > 0 && static_cast<int64_t>(bounds[0].lLbound) + count - 1 > std::numeric_limits<LONG>::max())
    return nullptr;
  // Multiplied in 64 bits so that it cannot wrap: 0x20000000 elements of 8 bytes make 4294967296,
  // one more than the limit, and are refused.
  if (static_cast<uint64_t>(count) * size > std::numeric_limits<uint32_t>::max()) return nullptr;
  Block* block = new (std::nothrow) Block{};
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY& a = block->array;
  a.cDims = 1;
  a.fFeatures = featuresOf(vt);
  a.cbElements = size;
  a.rgsabound[0] = bounds[0];
  if (count > 0) {
    // Zeroed memory is a valid start for owning types: null texts, null interfaces and VT_EMPTY
    // variants can be freed or overwritten at once.
    a.pvData = std::calloc(count, size);
    if (!a.pvData) {
      delete block;
      return nullptr;
    }
  }
  return &a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

// The lock check comes before anything is freed, so a refused call leaves the array whole.
// Elements go before the data block that holds their pointers, and the descriptor goes last.
HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (!usable(array)) return E_INVALIDARG;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if (array->pvData) freeElements(array);
  std::free(array->pvData);
  delete blockOf(array);
  return S_OK;
}

// Builds an array of the same type and bounds, then copies element by element: texts and VARIANTs
// are duplicated, interfaces gain a reference. The copy starts unlocked whatever the source's
// count. A null source gives S_OK and a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  VARTYPE vt;
  if (HRESULT hr = SafeArrayGetVartype(array, &vt); FAILED(hr)) return hr;
  SAFEARRAY* made = SafeArrayCreate(vt, 1, array->rgsabound);
  if (!made) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
    void* from = elementAt(array, i);
    void* to = elementAt(made, i);
    HRESULT hr = S_OK;
    if (vt == VT_BSTR) {
      BSTR text = *static_cast<BSTR*>(from);
      *static_cast<BSTR*>(to) = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
      if (text && !*static_cast<BSTR*>(to)) hr = E_OUTOFMEMORY;
    } else if (vt == VT_VARIANT) {
      hr = VariantCopy(static_cast<VARIANT*>(to), static_cast<VARIANT*>(from));
    } else {
      std::memcpy(to, from, array->cbElements);
      // The bytes copied are a pointer now held by two arrays, so the second needs its own
      // reference.
      if (made->fFeatures & FADF_UNKNOWN)
        if (IUnknown* u = *static_cast<IUnknown**>(to)) u->AddRef();
    }
    if (FAILED(hr)) {
      // Elements not yet reached are still zero, so destroying the half-filled copy frees just
      // what was copied.
      SafeArrayDestroy(made);
      return hr;
    }
  }
  *copy = made;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!usable(array)) return E_INVALIDARG;
  // One more would wrap the count to 0 and let a locked array be destroyed.
  if (array->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!usable(array)) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// The lock stays until SafeArrayUnaccessData. An empty array gives S_OK with null data.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!data) return E_INVALIDARG;
  *data = nullptr;
  if (HRESULT hr = SafeArrayLock(array); FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!usable(array) || !vt) return E_INVALIDARG;
  if (!(array->fFeatures & FADF_HAVEVARTYPE)) return E_INVALIDARG;
  *vt = blockOf(array)->vt;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!usable(array) || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// Lower bound plus count minus 1: -1 with 3 elements gives 1, and an empty array from 0 gives -1,
// below its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!usable(array) || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(static_cast<int64_t>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value) {
  if (!usable(array) || !index || !value) return E_INVALIDARG;
  ULONG offset;
  if (!offsetOf(array, index, &offset)) return DISP_E_BADINDEX;
  const void* e = elementAt(array, offset);
  if (array->fFeatures & FADF_BSTR) {
    BSTR text = *static_cast<const BSTR*>(e);
    BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(value) = copy;
  } else if (array->fFeatures & FADF_VARIANT) {
    // VariantCopy clears its destination first, so leftover bytes in value must not look like
    // something to free.
    VariantInit(static_cast<VARIANT*>(value));
    return VariantCopy(static_cast<VARIANT*>(value), static_cast<const VARIANT*>(e));
  } else {
    std::memcpy(value, e, array->cbElements);
    if (array->fFeatures & FADF_UNKNOWN)
      if (IUnknown* u = *static_cast<IUnknown**>(value)) u->AddRef();
  }
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value) {
  if (!usable(array) || !index) return E_INVALIDARG;
  ULONG offset;
  if (!offsetOf(array, index, &offset)) return DISP_E_BADINDEX;
  void* e = elementAt(array, offset);
  if (array->fFeatures & FADF_BSTR) {
    BSTR text = static_cast<BSTR>(value);
    // Copied before the old text is freed, so a failed allocation keeps the element, and value may
    // even be the element's own text.
    BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    SysFreeString(*static_cast<BSTR*>(e));
    *static_cast<BSTR*>(e) = copy;
  } else if (array->fFeatures & FADF_UNKNOWN) {
    auto* object = static_cast<IUnknown*>(value);
    // Taken before the old reference is dropped: when both are the same object, releasing first
    // could destroy it.
    if (object) object->AddRef();
    if (IUnknown* old = *static_cast<IUnknown**>(e)) old->Release();
    *static_cast<IUnknown**>(e) = object;
  } else if (array->fFeatures & FADF_VARIANT) {
    if (!value) return E_INVALIDARG;
    // VariantCopy frees the element's former contents itself, and leaves them in place when it
    // fails.
    return VariantCopy(static_cast<VARIANT*>(e), static_cast<const VARIANT*>(value));
  } else {
    if (!value) return E_INVALIDARG;
    std::memcpy(e, value, array->cbElements);
  }
  return S_OK;
}

namespace platform {

// An empty array passes with null data and count 0, so look at count before reading. On false,
// count is left untouched.
bool SafeArrayIsVectorOf(SAFEARRAY* array, VARTYPE vt, ULONG* count) {
  VARTYPE found;
  if (!usable(array) || FAILED(SafeArrayGetVartype(array, &found)) || found != vt) return false;
  if (array->rgsabound[0].cElements > 0 && !array->pvData) return false;
  if (count) *count = array->rgsabound[0].cElements;
  return true;
}

}  // namespace platform
