/*
 * Copies vectors, matrices and bitmaps into new one-dimensional SAFEARRAYs and builds them again
 * from such arrays. The exported functions turn away null input and pick a helper by kind. The
 * writing helpers fill an array from newArray; the reading helpers begin with accessChecked, which
 * leaves the array locked on success, so every later exit has to release it. A failure comes back
 * as null, and no half-filled object is handed out.
 */
#include "velmar/numerics/conversions.h"

#include <cstdint>

#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/names_conversions.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace {

const char kFromSASource[] = "GenDatatypeFromSA (SAFEARRAY *, VarType, unsigned long, unsigned long)";
const char kMatrixFromSASource[] = "GenMatrixFromSA (SAFEARRAY *, unsigned long, unsigned long)";

SAFEARRAY* newArray(VARTYPE vt, ULONG count) {
  SAFEARRAYBOUND bound = {count, 0};
  SAFEARRAY* sa = SafeArrayCreate(vt, 1, &bound);
  // The assignment replaces the whole flag word, leaving the element type flag as the only one
  // set.
  if (sa) sa->fFeatures = FADF_HAVEVARTYPE;
  return sa;
}

// Locks an array of at least `needed` elements of vt and gives its data block (unlock with
// SafeArrayUnaccessData); false with the refusal declared. count receives the element count.
bool accessChecked(SAFEARRAY* sa, VARTYPE vt, uint64_t needed, ULONG& count, const void*& data, const char* source) {
  void* block = nullptr;
  // The order matters: the first test fills count before the second reads it, and the lock is
  // taken last, so a refused array is never left locked.
  if (!platform::SafeArrayIsVectorOf(sa, vt, &count) || count < needed || FAILED(SafeArrayAccessData(sa, &block))) {
    // The message parameter is 32 bits wide, so a larger need is capped: 70000 x 70000 =
    // 4900000000 is shown as 4294967295.
    ULONG shown = needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(needed);
    err_Declare(source, ERR_ERROR, kConversionErrArray, 2, ERR_PARAM_UNSIGNED, unsigned(shown), ERR_PARAM_UNSIGNED,
                unsigned(vt));
    return false;
  }
  data = block;
  return true;
}

SAFEARRAY* floatsToArray(Matrix* m) {
  ULONG cols = m->GetCols(), rows = m->GetRows();
  // The product is formed in 64 bits because an array bound holds only 32: 65536 x 65536 would
  // otherwise wrap to 0 and the loop below would write past the block.
  uint64_t n = uint64_t(cols) * rows;
  if (n > 0xFFFFFFFFu) return nullptr;
  SAFEARRAY* sa = newArray(VT_R4, ULONG(n));
  if (!sa) return nullptr;
  SafeArrayLock(sa);
  float* out = static_cast<float*>(sa->pvData);
  // Rows run innermost, so with 3 rows cell (2, 1) lands at index 3.
  for (ULONG c = 1; c <= cols; ++c)
    for (ULONG r = 1; r <= rows; ++r) *out++ = m->Get(c, r);
  SafeArrayUnlock(sa);
  return sa;
}

SAFEARRAY* vectorToArray(Vector* v) {
  SAFEARRAY* sa = newArray(VT_R4, v->Size());
  if (!sa) return nullptr;
  SafeArrayLock(sa);
  float* out = static_cast<float*>(sa->pvData);
  for (ULONG i = 1; i <= v->Size(); ++i) out[i - 1] = v->Get(i);
  SafeArrayUnlock(sa);
  return sa;
}

SAFEARRAY* bitmapToArray(DataBitmap* b) {
  ULONG n = b->NumBits();
  SAFEARRAY* sa = newArray(VT_UI1, n);
  if (!sa) return nullptr;
  SafeArrayLock(sa);
  BYTE* out = static_cast<BYTE*>(sa->pvData);
  // Bits are addressed from the base index but bytes from 0: with base 5, bit 5 goes to byte 0.
  // The base itself is not stored, so reading the array back gives base 0.
  for (ULONG i = 0; i < n; ++i) out[i] = b->TestBit(b->GetBaseIndex() + i) ? 1 : 0;
  SafeArrayUnlock(sa);
  return sa;
}

Matrix* matrixFromArray(SAFEARRAY* sa, ULONG cols, ULONG rows, const char* source) {
  ULONG count = 0;
  const void* data = nullptr;
  // Only a shortage is refused; elements beyond cols x rows are ignored.
  if (!accessChecked(sa, VT_R4, uint64_t(cols) * rows, count, data, source)) return nullptr;
  const auto* in = static_cast<const float*>(data);
  auto* m = new Matrix(cols, rows, true);
  if (NoMemoryFor(m, source)) {
    SafeArrayUnaccessData(sa);
    return nullptr;
  }
  // A matrix that did not get the requested size is dropped. The null m then skips the fill loop,
  // and control still reaches the unlock at the end.
  if (m->GetCols() != cols || m->GetRows() != rows) {
    delete m;
    m = nullptr;
  }
  for (ULONG c = 1; m && c <= cols; ++c)
    for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, *in++);
  SafeArrayUnaccessData(sa);
  return m;
}

Vector* vectorFromArray(SAFEARRAY* sa) {
  ULONG n = 0;
  const void* data = nullptr;
  // Needing 0 elements accepts an array of any length, an empty one included; n then takes the
  // array's own count.
  if (!accessChecked(sa, VT_R4, 0, n, data, kFromSASource)) return nullptr;
  const auto* in = static_cast<const float*>(data);
  auto* v = new Vector(n, 0);
  if (NoMemoryFor(v, kFromSASource)) {
    SafeArrayUnaccessData(sa);
    return nullptr;
  }
  if (v->Size() != n) {
    delete v;
    v = nullptr;
  } else if (n) {
    v->Copy(in, 1, n);
  }
  SafeArrayUnaccessData(sa);
  return v;
}

DataBitmap* bitmapFromArray(SAFEARRAY* sa) {
  ULONG n = 0;
  const void* data = nullptr;
  if (!accessChecked(sa, VT_UI1, 0, n, data, kFromSASource)) return nullptr;
  const auto* in = static_cast<const BYTE*>(data);
  auto* b = new DataBitmap(n, false, 0);
  if (NoMemoryFor(b, kFromSASource)) {
    SafeArrayUnaccessData(sa);
    return nullptr;
  }
  if (b->NumBits() != n) {
    delete b;
    b = nullptr;
  }
  for (ULONG i = 0; b && i < n; ++i)
    if (in[i]) b->SetBit(i, true);
  SafeArrayUnaccessData(sa);
  return b;
}

}  // namespace

SAFEARRAY* GenSAFromMatrix(Matrix* M) { return M ? floatsToArray(M) : nullptr; }

Matrix* GenMatrixFromSA(SAFEARRAY* sa, ULONG cols, ULONG rows) {
  return sa ? matrixFromArray(sa, cols, rows, kMatrixFromSASource) : nullptr;
}

SAFEARRAY* GenSAFromDatatype(DataType* d, VarType kind) {
  // The type tag must match here and the cast must succeed below, so an object whose tag and class
  // disagree gives null.
  if (!d || d->GetType() != kind) return nullptr;
  switch (kind) {
    case DT_Vector:
      if (auto* v = dynamic_cast<Vector*>(d)) return vectorToArray(v);
      return nullptr;
    case DT_Matrix:
      if (auto* m = dynamic_cast<Matrix*>(d)) return floatsToArray(m);
      return nullptr;
    case DT_BitMap:
      if (auto* b = dynamic_cast<DataBitmap*>(d)) return bitmapToArray(b);
      return nullptr;
    default:
      return nullptr;
  }
}

DataType* GenDatatypeFromSA(SAFEARRAY* sa, VarType kind, ULONG cols, ULONG rows) {
  if (!sa) return nullptr;
  switch (kind) {
    case DT_Vector:
      return vectorFromArray(sa);
    case DT_Matrix:
      // Only this kind uses cols and rows; the others take their size from the array.
      return matrixFromArray(sa, cols, rows, kFromSASource);
    case DT_Names:
      return GenNamesFromSA(sa, kFromSASource);
    case DT_BitMap:
      return bitmapFromArray(sa);
    default:
      return nullptr;
  }
}
