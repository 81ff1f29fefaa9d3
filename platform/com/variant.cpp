/*
 * Empties, clears and copies VARIANTs and converts them between numeric types. Texts, interfaces
 * and arrays belong to the VARIANT that holds them, while by-reference values point at foreign
 * storage and are neither freed nor duplicated. Conversion goes through a double: the source is
 * read as one, then range-checked and stored, with rounding for integer targets. Copying and
 * converting finish a separate result before they clear the destination, so a failure leaves it as
 * it was.
 */
#include "platform/com/variant.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/com/safearray.h"

namespace {

// VT_EMPTY counts as a number and converts as 0.
bool isNumeric(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UINT: case VT_R4: case VT_R8: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// A double holds integers of up to 32 bits exactly, so nothing is lost on the way.
double numberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_INT: return v.intVal;
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal;
    default: return 0;  // VT_EMPTY
  }
}

bool fits(double r, double low, double high) { return !std::isnan(r) && r >= low && r <= high; }

// Rounds before checking: 255.4 becomes 255 and fits VT_UI1, 255.5 becomes 256 and overflows. vt
// is set last, so out stays VT_EMPTY on failure.
HRESULT numberTo(double d, VARTYPE vt, VARIANT* out) {
  double r = std::nearbyint(d);  // the default rounding mode rounds half to even
  VariantInit(out);
  switch (vt) {
    case VT_R8: out->dblVal = d; break;
    case VT_R4:
      // Infinity and NaN pass through, as a float can hold them; only finite values out of range
      // fail.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
      break;
    case VT_BOOL: out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I1: if (!fits(r, -128, 127)) return DISP_E_OVERFLOW; out->cVal = static_cast<int8_t>(r); break;
    case VT_I2: if (!fits(r, -32768, 32767)) return DISP_E_OVERFLOW; out->iVal = static_cast<SHORT>(r); break;
    case VT_I4:
    case VT_INT:
      if (!fits(r, -2147483648.0, 2147483647.0)) return DISP_E_OVERFLOW;
      out->lVal = static_cast<LONG>(r);
      break;
    case VT_UI1: if (!fits(r, 0, 255)) return DISP_E_OVERFLOW; out->bVal = static_cast<BYTE>(r); break;
    case VT_UI2: if (!fits(r, 0, 65535)) return DISP_E_OVERFLOW; out->uiVal = static_cast<USHORT>(r); break;
    case VT_UI4:
    case VT_UINT:
      if (!fits(r, 0, 4294967295.0)) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(r);
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  out->vt = vt;
  return S_OK;
}

}  // namespace

void VariantInit(VARIANT* v) {
  if (v) std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // VT_BYREF is tested first because it can be combined with other type bits, and then the storage
  // is not v's.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      // A locked array stops the clear with v unchanged, so the caller can try again after
      // unlocking.
      if (HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (dest == source) return S_OK;
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt & VT_ARRAY) {
      if (HRESULT hr = SafeArrayCopy(source->parray, &copy.parray); FAILED(hr)) return hr;
    } else if (source->vt == VT_BSTR && source->bstrVal) {
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  // Fails when dest holds a locked array; the finished copy must then be freed here, as nothing
  // else holds it.
  if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT, VARTYPE vt) {
  if (!dest || !source) return E_INVALIDARG;
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr;
  // The same type needs no conversion, so texts, interfaces and arrays pass here too.
  if (source->vt == vt) {
    hr = VariantCopy(&converted, source);
  } else if (isNumeric(source->vt)) {
    hr = numberTo(numberOf(*source), vt, &converted);
  } else {
    hr = DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  // converted hands its contents over to dest, so it is not cleared after the assignment.
  if (dest != source || source->vt != vt) {
    if (HRESULT cleared = VariantClear(dest); FAILED(cleared)) {
      VariantClear(&converted);
      return cleared;
    }
    *dest = converted;
  } else {
    VariantClear(&converted);  // in place and already of the type
  }
  return S_OK;
}
