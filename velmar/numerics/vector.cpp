/*
 * Builds a one-based float column on top of a Matrix, which the vector either holds a reference on
 * or merely points into as a view. Construction ends in Init, which sets the matrix, the ownership
 * flag and the zero-based column together. Element access then goes through Cells, a pointer with
 * a stride, so the same loops serve contiguous and strided storage. Copies resize first and take
 * Cells afterwards. Archive and Restore exchange a 16-byte header followed by the floats.
 */
#include "velmar/numerics/vector.h"

#include <algorithm>
#include <cstring>

#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

const char kRestoreSource[] = "Vector::Restore (BoundedReader &)";
constexpr ULONG kErrBlockShort = 20871;
constexpr ULONG kArchiveHeaderBytes = 16;

// Writes the low byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
void putWord(unsigned char* at, ULONG w) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(w >> (8 * b));
}

}  // namespace

Vector::Vector() : DataType(DT_Vector), matrix_(nullptr), owns_(false), column_(0) { Init(new Matrix(false), 0, true); }

Vector::Vector(ULONG n, ULONG) : DataType(DT_Vector), matrix_(nullptr), owns_(false), column_(0) {
  Init(new Matrix(1, n, false), 0, true);
}

Vector::Vector(Vector* v) : Vector(v ? v->Size() : 0, 0) {
  if (v) Copy(v);
}

// The column c counts from 1 and is stored from 0, so c = 3 gives column_ 2. A column past the
// matrix is not refused here; Get and Set test for it.
Vector::Vector(Matrix* m, ULONG c) : DataType(DT_Vector), matrix_(nullptr), owns_(false), column_(0) {
  if (m && c >= 1)
    Init(m, c - 1, false);
  else
    Init(new Matrix(false), 0, true);
}

Vector::Vector(NVectorFloat* s, bool share) : DataType(DT_Vector), matrix_(nullptr), owns_(false), column_(0) {
  if (share && s && s->m_uType == kTypeNVectorFloat && s->NumDimensions() == 2 && s->DimensionSize(0) == 1) {
    Init(new Matrix(s, true, false), 0, true);
    return;
  }
  // Any other store gives an empty vector rather than one without a matrix.
  Init(new Matrix(false), 0, true);
  if (!share && s && s->NumDimensions() == 1) Copy(s);
}

Vector::Vector(BoundedReader& block) : Vector() { Restore(block); }

Vector::~Vector() {
  if (owns_ && matrix_) matrix_->Release();
}

// The new reference is taken before the old one is released, so passing the matrix already held
// cannot drop its last reference in between. A null matrix is stored as well, which is why Size,
// Cells and the destructor test for it.
void Vector::Init(Matrix* m, ULONG column0, bool owns) {
  SetType(DT_Vector);
  if (owns && !NoMemoryFor(m, "Vector::Init")) m->AddRef();
  if (owns_ && matrix_) matrix_->Release();
  matrix_ = m;
  owns_ = owns;
  column_ = column0;
}

void Vector::Detach() { Init(new Matrix(false), 0, true); }

// The column count is passed on unchanged, so resizing a view changes the row count of the whole
// matrix, not of one column.
bool Vector::Resize(ULONG n) { return matrix_ && matrix_->Resize(matrix_->AllocCols(), n); }

void Vector::FixEndIndex(ULONG& last) const {
  if (last == 0 || last > Size()) last = Size();
}

// With five cells, 2..0 becomes 2..5, 3..9 becomes 3..5, and 6..0 fails. An empty vector fails for
// every first, so after success last - first + 1 is at least 1.
bool Vector::FixRange(ULONG first, ULONG& last) const {
  FixEndIndex(last);
  return first >= 1 && first <= last;
}

float Vector::Get(ULONG i) const {
  // A null matrix gives Size 0, so the index tests end the condition before matrix_ is
  // dereferenced.
  if (i == 0 || i > Size() || column_ >= matrix_->AllocCols()) return kMissingFloat;
  return Cells()[i - 1];
}

bool Vector::Set(ULONG i, float v) {
  if (i == 0 || i > Size() || column_ >= matrix_->AllocCols()) return false;
  Cells()[i - 1] = v;
  return true;
}

bool Vector::Set(float v, ULONG first, ULONG last) {
  if (!FixRange(first, last)) return false;
  MatrixColumn c = Cells();
  for (ULONG k = first - 1; k < last; ++k) c[k] = v;
  return true;
}

float* Vector::ShareRef(ULONG i) {
  if (i == 0 || i > Size() || matrix_->ShareData()->IsTransposed()) return nullptr;
  return &Cells()[i - 1];
}

bool Vector::Copy(const float* src, ULONG first, ULONG last) {
  if (!src || !FixRange(first, last)) return false;
  MatrixColumn c = Cells();
  // The source is read from its own start, not from first: for cells 3..5 it supplies src[0] to
  // src[2].
  for (ULONG k = first - 1; k < last; ++k) c[k] = *src++;
  return true;
}

bool Vector::Copy(NVectorFloat* s) {
  if (!s) return false;
  ULONG n = s->DimensionSize(0);
  if (!Resize(n)) return false;
  MatrixColumn c = Cells();
  if (s->m_uType == kTypeNVectorFloat && s->NumDimensions() == 1 && s->m_pData && c.stride == 1) {
    if (n) std::memcpy(c.p, s->m_pData, static_cast<size_t>(n) * 4);
    return true;
  }
  // Only the first index moves and the others stay 0, so a store with more dimensions yields the
  // slice at index 0 of the rest.
  ULONG idx[kMaxDimensions + 1] = {};
  for (ULONG k = 0; k < n; ++k) {
    idx[0] = k;
    c[k] = s->GetIdx(idx, s->NumDimensions());
  }
  return true;
}

bool Vector::Copy(Vector* v) {
  if (!v) return false;
  if (v == this) return true;
  ULONG n = v->Size();
  if (!Resize(n)) return false;
  // Both column pointers are taken after Resize, since the two vectors may be views of one matrix.
  MatrixColumn to = Cells(), from = v->Cells();
  for (ULONG k = 0; k < n; ++k) to[k] = from[k];
  return true;
}

bool Vector::CopyContents(float* dst, ULONG first, ULONG last) {
  if (!dst || !FixRange(first, last)) return false;
  MatrixColumn c = Cells();
  for (ULONG k = first - 1; k < last; ++k) *dst++ = c[k];
  return true;
}

NVectorFloat* Vector::GenCopy() {
  ULONG n = Size();
  if (n == 0) return nullptr;
  NVectorFloat* s = new NVectorFloat(1, n);
  if (!s || !s->m_pData) {
    delete s;
    return nullptr;
  }
  CopyContents(reinterpret_cast<float*>(s->m_pData));
  return s;
}

ULONG Vector::GetArchiveSize() {
  // Computed in 64 bits so that a size past 32 bits shows up instead of wrapping: 0x3FFFFFFC cells
  // would need exactly 2^32 bytes and give 0, which Archive treats as failure.
  uint64_t size = kArchiveHeaderBytes + 4ull * TrueSize();
  return size > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(size);
}

unsigned char* Vector::Archive(ULONG& size) {
  size = GetArchiveSize();
  auto* block = size ? static_cast<unsigned char*>(i_malloc(size, 0)) : nullptr;
  if (!block) {
    size = 0;
    return nullptr;
  }
  // The allocated rows are written, not just the used ones. With 3 of 5 rows in use, the words are
  // 3, 5, 1, 0, five floats follow, and the block takes 36 bytes.
  ULONG n = TrueSize();
  putWord(block, Size());
  putWord(block + 4, n);
  putWord(block + 8, 1);
  putWord(block + 12, 0);
  float* out = reinterpret_cast<float*>(block + kArchiveHeaderBytes);
  MatrixColumn c = Cells();
  for (ULONG k = 0; k < n; ++k) out[k] = c[k];
  return block;
}

bool Vector::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG used = 0, n = 0, one = 0, zero = 0;
  bool header = in.ReadU32(used) && in.ReadU32(n) && in.ReadU32(one) && in.ReadU32(zero);
  // The count is held against the bytes left before Resize, so a short block cannot cause a large
  // allocation. Each failure puts the reader back at start.
  if (!header || 4ull * n > in.Left()) {
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kErrBlockShort, 2, ERR_PARAM_UNSIGNED, static_cast<unsigned>(n),
                ERR_PARAM_UNSIGNED, static_cast<unsigned>(in.Left()));
    return false;
  }
  if (used > n) {
    in.pos = start;
    DeclareNumericError(kRestoreSource, kMsgBadRecordBlock);
    return false;
  }
  if (!Resize(n)) {
    in.pos = start;
    DeclareNumericError(kRestoreSource, kMsgTagRefMalloc);
    return false;
  }
  MatrixColumn c = Cells();
  for (ULONG k = 0; k < n; ++k) in.Read(&c[k], 4);
  // The limit comes last, so the cells beyond it have been restored too.
  return LimitSize(used);
}
