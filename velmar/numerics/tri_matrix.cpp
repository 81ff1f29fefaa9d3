/*
 * Keeps the triangle as an array of pointers, with row r in slot r - 1 as a separately allocated
 * vector of r - 1 elements. Resize builds the rows, ReleaseRows deletes them, and the element
 * accessors go through operator[], which checks the row. Slot 0 stays null because row 1 has no
 * values, so code that takes a row must expect null.
 */
#include "velmar/numerics/tri_matrix.h"

#include "shared/n_vector_float.h"

namespace {

const char kIndexSource[] = "STriMatrix::operator[] (unsigned)";

}  // namespace

STriMatrix::STriMatrix() : rows_(0) { baseIndex_ = 1; }

STriMatrix::STriMatrix(ULONG n) : STriMatrix() { Resize(n); }

STriMatrix::STriMatrix(const STriMatrix& other) : STriMatrix() { Copy(other); }

STriMatrix::~STriMatrix() { ReleaseRows(); }

// The rows are deleted while the slots can still be reached, before Invalidate. Every slot is
// visited, so one without a row has to be null.
void STriMatrix::ReleaseRows() {
  if (items_)
    for (ULONG k = 0; k < count_; ++k) {
      delete items_[k];
      items_[k] = nullptr;
    }
  Invalidate();
  count_ = 0;
  rows_ = 0;
}

bool STriMatrix::Resize(ULONG n) {
  ReleaseRows();
  baseIndex_ = 1;
  if (n == 0) return true;
  if (!Buffer<SVector*>::Resize(n) || !items_) {
    err_Declare("STriMatrix::Resize (unsigned)", ERR_ERROR, kBufferErrNoMemory, 0);
    return false;
  }
  // For n = 4 this makes rows of 1, 2 and 3 elements, 6 in all.
  for (ULONG r = 2; r <= n; ++r) {
    items_[r - 1] = new SVector(r - 1, 0);
    if (!items_[r - 1] || items_[r - 1]->Size() != r - 1) {
      ReleaseRows();
      err_Declare("STriMatrix::Resize (unsigned)", ERR_ERROR, kBufferErrNoMemory, 0);
      return false;
    }
  }
  // Set only once all rows exist, so after a failure the triangle reports size 0.
  rows_ = n;
  return true;
}

SVector* STriMatrix::operator[](ULONG r) {
  // Row 1 passes this check and yields its null slot without an error.
  if (r == 0 || r > count_ || !items_) {
    err_Declare(kIndexSource, ERR_ERROR, kBufferErrIndex, 0);
    return nullptr;
  }
  return items_[r - 1];
}

ULONG STriMatrix::GetRows(ULONG r) {
  SVector* row = (*this)[r];
  return row ? row->Size() : 0;
}

float STriMatrix::Get(ULONG r, ULONG c) {
  SVector* row = (*this)[r];
  // Size is the limited count, so an element beyond a row's limit reads as missing even though c <
  // r.
  return row && c >= 1 && c <= row->Size() ? (*row)[static_cast<INT>(c)] : kMissingFloat;
}

bool STriMatrix::Set(ULONG r, ULONG c, float v) {
  SVector* row = (*this)[r];
  if (!row || c < 1 || c > row->Size()) return false;
  (*row)[static_cast<INT>(c)] = v;
  return true;
}

void STriMatrix::Copy(const STriMatrix& other) {
  // Resize would delete the very rows about to be copied.
  if (&other == this) return;
  if (!other.isValid()) {
    ReleaseRows();
    return;
  }
  if (!Resize(other.rows_)) return;
  // Both triangles now have the same row count, and row 1 is skipped because it has no vector to
  // copy into.
  for (ULONG r = 2; r <= rows_; ++r)
    if (other.items_[r - 1]) items_[r - 1]->Copy(*other.items_[r - 1]);
}
