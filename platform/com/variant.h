#pragma once
// Tagged values of component calls. A VARIANT is 16 bytes here too: the type word, three
// reserved words and an 8-byte value area, which holds a pointer of this 64-bit build.
// A VARIANT owns what it holds: a text is freed, an interface released and an array destroyed
// when it is cleared.
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

typedef WORD VARTYPE;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int16_t VARIANT_BOOL;
typedef float FLOAT;
typedef double DOUBLE;
typedef LONG SCODE;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);

struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    int8_t cVal;
    USHORT uiVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    void* byref;
  };
};
static_assert(sizeof(VARIANT) == 16, "a VARIANT is stored as 16 bytes");

typedef VARIANT VARIANTARG;

void VariantInit(VARIANT* v);
// Frees what v holds (not what a VT_BYREF value points at) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// dest (cleared first) becomes an independent copy: texts and arrays copied, interfaces AddRef'd.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

// Flags accepted and ignored: conversions follow one fixed set of rules.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;

// Converts between the numeric and boolean types (to a boolean: non-zero is VARIANT_TRUE; to an
// integer: rounded half to even), copies like to like; dest may be source. A value outside the
// target's range is DISP_E_OVERFLOW; any other pair is DISP_E_TYPEMISMATCH. dest is unchanged on
// failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);

#pragma GCC visibility pop
