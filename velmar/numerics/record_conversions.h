#pragma once
// Data types as shared tagged records, the form in which values are kept in the data store and
// passed between libraries, and back:
// - Scalar: NVectorFloat of one dimension and one element; Vector: one dimension of Size
//   elements; Matrix: two dimensions (columns, rows), column by column.
// - MvNames: NStringChar of one dimension, one string per entry from the first; MvName: one
//   string.
// - DataBitmap: NMark of one-bit marks, one dimension of the bit count, set bits marked.
// Records made here are untagged: the caller tags or deletes them.
#include "shared/tag_ref.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

// A new record chosen by d's type id; null for a null d, a type without a record form, or a
// value the record refuses.
VELMAR_API TagRef* GenTagRefFromDatatype(DataType* d);
// kind DT_Vector needs a one-dimensional NVectorFloat, DT_Matrix a two-dimensional one, DT_Names a
// one-dimensional NStringChar (names of base 1), DT_BitMap a one-dimensional NMark of highest
// mark 1 (bits of base 0); the new data type holds a copy. Null for anything else.
VELMAR_API DataType* GenDatatypeFromTagRef(TagRef* t, VarType kind);
