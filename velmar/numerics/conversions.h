#pragma once
// The bridge by which values cross to and from the outside engines and the data store as
// one-dimensional arrays (lower bound 0; the caller owns every array made here):
// - Vector: VT_R4, element i at index i - 1.
// - Matrix: VT_R4, columns x rows in use, column by column: (c, r) at (c - 1) x rows + (r - 1).
// - DataBitmap: VT_UI1, byte i is 1 when bit i (counted from the base index) is set.
// - MvNames (read only): VT_BSTR, one text per entry.
// An array read here must be a one-dimensional array of the element type the kind needs, holding
// at least the elements read; any other is refused with kConversionErrArray.
#include "platform/com/safearray.h"
#include "velmar/data/data_type.h"
#include "velmar/numerics/matrix.h"
#include "velmar/velmar_api.h"

// An array is not a one-dimensional array of at least this many elements of this element type:
// elements needed, element type.
constexpr ULONG kConversionErrArray = 20806;

VELMAR_API SAFEARRAY* GenSAFromMatrix(Matrix* M);
// A new matrix of cols x rows (views on); column c from the rows values at (c - 1) x rows.
VELMAR_API Matrix* GenMatrixFromSA(SAFEARRAY* sa, ULONG cols, ULONG rows);
// kind DT_Vector and DT_Matrix give VT_R4 arrays, DT_BitMap a VT_UI1 array; null for a null d,
// any other kind, or a d that is not of that kind.
VELMAR_API SAFEARRAY* GenSAFromDatatype(DataType* d, VarType kind);
// kind DT_Vector: a Vector of every element; DT_Matrix: a Matrix of cols x rows; DT_Names: an
// MvNames of base 0 holding the texts as UTF-8; DT_BitMap: a DataBitmap of base 0 with a bit set
// for every non-zero byte. Null for a null array, any other kind, or a refused array.
VELMAR_API DataType* GenDatatypeFromSA(SAFEARRAY* sa, VarType kind, ULONG cols, ULONG rows);
