/*
 * Converts between numeric data types and tagged records in both directions. Going out, GetType
 * picks the case and a dynamic_cast confirms the class before a helper builds the record; names
 * are passed on to the names conversions. Coming back, the caller states the wanted kind, and the
 * record's type and dimension count are checked before it is cast and read. A mismatch on either
 * path gives null.
 */
#include "velmar/numerics/record_conversions.h"

#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/names_conversions.h"
#include "velmar/data/scalar.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/vector.h"

namespace {

// Deleting null does nothing, so a failed allocation may be passed here as well as a half-built
// record.
template <class R>
R* refuse(R* record) {
  delete record;
  return nullptr;
}

TagRef* scalarRecord(Scalar* s) {
  auto* record = new NVectorFloat(1, 1);
  return record && record->Set(*s->ValuePtr(), 0) ? record : refuse(record);
}

// When GenCopy gives null, the answer is still a record, of one dimension and no elements.
TagRef* vectorRecord(Vector* v) {
  if (NVectorFloat* record = v->GenCopy()) return record;
  return new NVectorFloat(1, 0);
}

TagRef* matrixRecord(Matrix* m) {
  if (NVectorFloat* record = m->GenCopy()) return record;
  return new NVectorFloat(2, m->GetCols(), m->GetRows());
}

TagRef* bitmapRecord(DataBitmap* b) {
  ULONG n = b->NumBits();
  auto* record = new NMark(ULONG(1), BYTE(1), n);
  // A record that did not get all n marks is given up before the loop writes to it.
  if (!record || record->DimensionSize(0) != n) return refuse(record);
  for (ULONG k = 0; k < n; ++k)
    if (b->TestBit(b->GetBaseIndex() + k)) record->Set(1, k);
  return record;
}

// The type is compared first, so the cast to NDimension is reached only for a record of the
// expected type.
bool isRecord(TagRef* t, ULONG type, ULONG dims) {
  return t->m_uType == type && static_cast<NDimension*>(t)->NumDimensions() == dims;
}

}  // namespace

TagRef* GenTagRefFromDatatype(DataType* d) {
  if (!d) return nullptr;
  switch (d->GetType()) {
    case DT_Scalar:
      if (auto* s = dynamic_cast<Scalar*>(d)) return scalarRecord(s);
      return nullptr;
    case DT_Vector:
      if (auto* v = dynamic_cast<Vector*>(d)) return vectorRecord(v);
      return nullptr;
    case DT_Matrix:
      if (auto* m = dynamic_cast<Matrix*>(d)) return matrixRecord(m);
      return nullptr;
    case DT_Names:
    case DT_MvName:
      return GenTagRefFromNames(d);
    case DT_BitMap:
      if (auto* b = dynamic_cast<DataBitmap*>(d)) return bitmapRecord(b);
      return nullptr;
    case DT_XFormOpts:
      if (auto* o = dynamic_cast<TransformOptions*>(d))
        return o->GetTransformOptionsTR() ? new TransformOptionsTR(o->GetTransformOptionsTR()) : nullptr;
      return nullptr;
    default:
      return nullptr;
  }
}

DataType* GenDatatypeFromTagRef(TagRef* t, VarType kind) {
  if (!t) return nullptr;
  switch (kind) {
    case DT_Vector:
      return isRecord(t, kTypeNVectorFloat, 1) ? new Vector(static_cast<NVectorFloat*>(t), false) : nullptr;
    case DT_Matrix:
      return isRecord(t, kTypeNVectorFloat, 2) ? new Matrix(static_cast<NVectorFloat*>(t), false, true) : nullptr;
    case DT_Names:
      return GenNamesFromTagRef(t);
    case DT_BitMap:
      if (!isRecord(t, kTypeNMark, 1) || static_cast<NMark*>(t)->HighMark() != 1) return nullptr;
      return new DataBitmap(static_cast<NMark*>(t), 0, false);
    default:
      return nullptr;
  }
}
