/*
 * Holds a table of floats in a tagged two-dimensional store, columns as dimension 0 and rows as
 * dimension 1, and gives access to cells by 1-based column and row. The counts in use may be lower
 * than those allocated, and GetCols and GetRows report the former. Column hides whether the store
 * is transposed by giving a start and a stride, which the copying, filling and archiving loops
 * rely on. Init and Resize keep the list of column views in step with the allocated columns.
 */
#include "velmar/numerics/matrix.h"

#include <algorithm>
#include <cstring>

#include "shared/record_messages.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace {

const char kRestoreSource[] = "Matrix::Restore (BoundedReader &)";
constexpr ULONG kErrBlockShort = 20871;
constexpr ULONG kMaxRestoredColumns = 1u << 20;
// A block of no rows holds its column count alone, so nothing in it bounds the views those
// columns cost; a packed tree may hold a hundred such blocks in 4 KB.
constexpr ULONG kMaxRestoredColumnsWithoutRows = 1024;

void putWord(unsigned char* at, ULONG w) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(w >> (8 * b));
}

bool isFloatStore(const NVectorFloat* s) { return s && s->m_uType == kTypeNVectorFloat; }

}  // namespace

void DeclareNumericError(const char* source, ULONG number) { err_Declare(source, ERR_ERROR, number, 0); }

Matrix::Matrix(bool views) : DataType(DT_Matrix), store_(nullptr), tag_(0), viewsOn_(false), cols_(0), rows_(0) {
  // Without views a 1 x 1 store lets a vector that owns the matrix grow its one column.
  NVectorFloat* s = views ? new NVectorFloat(2, 0, 0) : new NVectorFloat(2, 1, 1);
  Init(s, views);
  // Init has set the counts to the allocated size; with them back at 0 the 1 x 1 store still reads
  // as empty.
  cols_ = rows_ = 0;
}

Matrix::Matrix(ULONG cols, ULONG rows, bool views)
    : DataType(DT_Matrix), store_(nullptr), tag_(0), viewsOn_(false), cols_(0), rows_(0) {
  Init(new NVectorFloat(2, cols, rows), views);
}

Matrix::Matrix(NVectorFloat* s, bool share, bool views)
    : DataType(DT_Matrix), store_(nullptr), tag_(0), viewsOn_(false), cols_(0), rows_(0) {
  // A subrange keeps no cells of its own, so it is copied rather than shared.
  if (share && s && isFloatStore(s) && s->NumDimensions() == 2 && !s->SubRangeParent()) {
    Init(s, views);
    return;
  }
  Init(new NVectorFloat(2, 0, 0), views);
  if (s && s->NumDimensions() == 2 && s->DimensionSize(0) && s->DimensionSize(1)) Copy(s);
}

Matrix::Matrix(Matrix* m) : Matrix(true) {
  if (m) Copy(m);
}

Matrix::Matrix(BoundedReader& block) : Matrix(true) { Restore(block); }

Matrix::~Matrix() {
  ReleaseViews(0, static_cast<ULONG>(views_.size()));
  if (store_) store_->UnTag(tag_);
}

void Matrix::Init(NVectorFloat* s, bool views) {
  SetType(DT_Matrix);
  if (!s) s = new NVectorFloat(2, 0, 0);
  // The new store is tagged before the old one is let go, so passing the store already held does
  // not drop its last tag.
  ULONG tag = s ? s->Tag() : 0;
  if (store_) store_->UnTag(tag_);
  store_ = s;
  tag_ = tag;
  viewsOn_ = views;
  ReleaseViews(0, static_cast<ULONG>(views_.size()));
  views_.assign(AllocCols(), nullptr);
  if (views) MakeViews(0, AllocCols());
  cols_ = AllocCols();
  rows_ = AllocRows();
}

void Matrix::AssignVec(Vector* v, ULONG i) {
  if (i >= views_.size()) return;
  if (v) v->AddRef();
  RemoveVec(i);
  views_[i] = v;
}

void Matrix::RemoveVec(ULONG i) {
  if (i >= views_.size() || !views_[i]) return;
  Vector* v = views_[i];
  views_[i] = nullptr;
  // A count above 1 means someone else keeps the vector, which must then be cut loose from this
  // matrix before it goes on without it.
  if (v->GetRefCount() > 1) v->Detach();
  v->Release();
}

void Matrix::ReleaseViews(ULONG from, ULONG to) {
  for (ULONG i = from; i < to && i < views_.size(); ++i) RemoveVec(i);
}

void Matrix::MakeViews(ULONG from, ULONG to) {
  for (ULONG i = from; i < to; ++i) AssignVec(new Vector(this, i + 1), i);
}

// A shared store can be resized by another holder, so the counts in use are capped by what is
// allocated now.
ULONG Matrix::GetCols() const { return std::min(cols_, AllocCols()); }
ULONG Matrix::GetRows() const { return std::min(rows_, AllocRows()); }

MatrixColumn Matrix::Column(ULONG c0) const {
  float* base = store_ ? reinterpret_cast<float*>(store_->m_pData) : nullptr;
  if (!base) return {nullptr, 1};
  // In a plain store with 4 rows, column c0 = 2 starts at cell 8 and its rows are adjacent. In a
  // transposed one with m_pSizes[1] of 3 it starts at cell 2 and its next row is cell 5.
  ULONG fastest = store_->m_pSizes[1];
  if (!store_->IsTransposed()) return {base + static_cast<size_t>(c0) * fastest, 1};
  return {base + c0, fastest};
}

float* Matrix::ShareRef(ULONG c, ULONG r) {
  // A transposed store has a column's rows spread out, so there is no plain run of floats to point
  // at, and the answer is null.
  if (!InUse(c, r) || store_->IsTransposed()) return nullptr;
  return &Column(c - 1)[r - 1];
}

float Matrix::Get(ULONG c, ULONG r) const { return InUse(c, r) ? Column(c - 1)[r - 1] : kMissingFloat; }

bool Matrix::Set(ULONG c, ULONG r, float v) {
  if (!InUse(c, r)) return false;
  Column(c - 1)[r - 1] = v;
  return true;
}

void Matrix::Set(float v) { store_->Populate(&v); }

void Matrix::DefaultFill(float v) { store_->SetFillDefault(&v); }

bool Matrix::Resize(ULONG c, ULONG r) {
  if (!store_) return false;  // its store could not be had when it was made
  ULONG n = AllocCols();
  if (c < n) {
    // Views of the columns to be dropped are released while the store still has them; new views
    // are made only after it has grown.
    ReleaseViews(c, n);
    views_.resize(c);
  }
  if (!store_->Resize(c, r)) return false;
  if (c > n) {
    views_.resize(c, nullptr);
    if (viewsOn_) MakeViews(n, c);
  }
  cols_ = c;
  rows_ = r;
  return true;
}

bool Matrix::LimitColumns(ULONG n) {
  if (n > AllocCols()) return false;
  // Only the count in use changes and the cells stay: after LimitColumns(4) on 10 columns GetCols
  // is 4, and Actualize makes it 10 again.
  cols_ = n;
  return true;
}

bool Matrix::LimitRows(ULONG n) {
  if (n > AllocRows()) return false;
  rows_ = n;
  return true;
}

void Matrix::Actualize() {
  cols_ = AllocCols();
  rows_ = AllocRows();
}

bool Matrix::IsActual() const { return cols_ == AllocCols() && rows_ == AllocRows(); }

void Matrix::FixRowEndIndex(ULONG& last) const {
  if (last == 0 || last > GetRows()) last = GetRows();
}

ULONG Matrix::GetArchiveSize() {
  // Two counts of 4 bytes plus 4 bytes a cell, so 3 columns of 5 rows take 68. A total beyond 32
  // bits is reported as 0, which Archive treats as failure.
  uint64_t size = 8 + 4ull * GetCols() * GetRows();
  return size > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(size);
}

unsigned char* Matrix::Archive(ULONG& size) {
  size = GetArchiveSize();
  auto* block = size ? static_cast<unsigned char*>(i_malloc(size, 0)) : nullptr;
  if (!block) {
    size = 0;
    return nullptr;
  }
  ULONG c = GetCols(), r = GetRows();
  putWord(block, c);
  putWord(block + 4, r);
  float* out = reinterpret_cast<float*>(block + 8);
  for (ULONG i = 0; i < c; ++i) {
    MatrixColumn col = Column(i);
    for (ULONG k = 0; k < r; ++k) *out++ = col[k];
  }
  return block;
}

bool Matrix::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG c = 0, r = 0;
  if (!in.ReadU32(c) || !in.ReadU32(r)) {
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kErrBlockShort, 2, ERR_PARAM_UNSIGNED, 2u, ERR_PARAM_UNSIGNED,
                static_cast<unsigned>(in.Left()));
    return false;
  }
  // In 32 bits 65536 by 65536 would come out as 0 and pass the checks below. The limit on columns
  // also keeps cells * 4 within 64 bits.
  uint64_t cells = uint64_t(c) * r;
  // Cells are bounded by the bytes left; columns are not when there are no rows, yet each costs
  // a view, so their count has a limit of its own.
  if (cells * 4 > 0xFFFFFFFFull - 8 || c > (r ? kMaxRestoredColumns : kMaxRestoredColumnsWithoutRows)) {
    in.pos = start;
    DeclareNumericError(kRestoreSource, kMsgShapeTooLarge);
    return false;
  }
  // Tested before Resize, so a short block cannot cause a large allocation; each refusal puts
  // in.pos back to the start of the block.
  if (cells * 4 > in.Left()) {
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kErrBlockShort, 2, ERR_PARAM_UNSIGNED, static_cast<unsigned>(cells),
                ERR_PARAM_UNSIGNED, static_cast<unsigned>(in.Left()));
    return false;
  }
  if (!Resize(c, r)) {
    in.pos = start;
    DeclareNumericError(kRestoreSource, kMsgTagRefMalloc);
    return false;
  }
  for (ULONG i = 0; i < c; ++i) {
    MatrixColumn col = Column(i);
    if (col.stride == 1)
      in.Read(col.p, static_cast<size_t>(r) * 4);
    else
      for (ULONG k = 0; k < r; ++k) in.Read(&col[k], 4);
  }
  return true;
}

bool Matrix::Copy(NVectorFloat* s, bool transposed) {
  if (!s || s->NumDimensions() != 2 || s->NumElements() == 0) return false;
  if (s == store_ && !transposed) return true;
  // The source itself is flipped for the duration of the copy and flipped back at the end, even
  // when Resize failed, so the caller's store keeps its orientation.
  if (transposed && !s->Transpose(0, 1)) return false;
  ULONG c = s->DimensionSize(0), r = s->DimensionSize(1);
  // The matrix's own store would be resized while it is being read, so it is refused;
  // Copy(Matrix*) goes through a temporary matrix instead.
  bool ok = s != store_ && Resize(c, r);
  if (ok && isFloatStore(s) && !s->IsTransposed() && !store_->IsTransposed() && s->m_pData)
    std::memcpy(store_->m_pData, s->m_pData, static_cast<size_t>(c) * r * 4);
  else if (ok)
    for (ULONG i = 0; i < c; ++i)
      for (ULONG k = 0; k < r; ++k) Column(i)[k] = s->Get(i, k);
  if (transposed) s->Transpose(0, 1);
  return ok;
}

bool Matrix::Copy(Matrix* m, bool transposed) {
  if (!m) return false;
  if (m == this && !transposed) return true;
  if (m == this) {
    Matrix copy(this);
    return Copy(&copy, true);
  }
  if (m->TrueSize() == 0) {
    if (!Resize(0, 0)) return false;
  } else if (!Copy(m->store_, transposed)) {
    return false;
  }
  // Copying the store sets the counts to the allocated size, so the limits of m are carried over:
  // 4 of 10 columns in use and 20 rows become, transposed, 20 columns and 4 of 10 rows.
  cols_ = transposed ? m->GetRows() : m->GetCols();
  rows_ = transposed ? m->GetCols() : m->GetRows();
  return true;
}

NVectorFloat* Matrix::GenCopy() {
  ULONG c = GetCols(), r = GetRows();
  if (!c || !r) return nullptr;
  NVectorFloat* s = new NVectorFloat(2, c, r);
  if (!s || !s->m_pData) {
    delete s;
    return nullptr;
  }
  float* out = reinterpret_cast<float*>(s->m_pData);
  for (ULONG i = 0; i < c; ++i)
    for (ULONG k = 0; k < r; ++k) *out++ = Column(i)[k];
  return s;
}

Vector* Matrix::GenRow(ULONG r) {
  if (r == 0 || r > GetRows()) {
    DeclareNumericError("Matrix::GenRow (unsigned long)", kErrIndex);
    return nullptr;
  }
  Vector* v = new Vector(GetCols(), 0);
  if (NoMemoryFor(v, "Matrix::GenRow (unsigned long)")) return nullptr;
  for (ULONG i = 1; i <= GetCols(); ++i) v->Set(i, Get(i, r));
  return v;
}

Matrix* Matrix::GenSplit(ULONG col) {
  if (col == 0 || col > GetCols()) return nullptr;
  ULONG n = GetCols() - col + 1;
  Matrix* part = new Matrix(n, GetRows(), true);
  if (NoMemoryFor(part, "Matrix::GenSplit (unsigned long)")) return nullptr;
  for (ULONG i = 0; i < n; ++i)
    for (ULONG k = 0; k < GetRows(); ++k) part->Column(i)[k] = Column(col - 1 + i)[k];
  // Resize would lift a limit on the rows, so the count is saved and put back. Splitting 10
  // columns at 7 gives a part of 4 and leaves 6 here.
  ULONG rows = rows_;
  Resize(col - 1, AllocRows());
  rows_ = rows;
  return part;
}

bool Matrix::Fill(ULONG c1, ULONG r1, ULONG c2, ULONG r2, float v) {
  if (c1 == 0 || r1 == 0 || c2 > GetCols() || r2 > GetRows() || c2 < c1 || r2 < r1) {
    DeclareNumericError("Matrix::Fill (unsigned long, unsigned long, unsigned long, unsigned long, float)", kErrIndex);
    return false;
  }
  for (ULONG i = c1 - 1; i < c2; ++i)
    for (ULONG k = r1 - 1; k < r2; ++k) Column(i)[k] = v;
  return true;
}

bool Matrix::FillCol(ULONG c, float v) {
  if (c == 0 || c > GetCols()) {
    DeclareNumericError("Matrix::FillCol (unsigned long, float)", kErrIndex);
    return false;
  }
  for (ULONG k = 0; k < GetRows(); ++k) Column(c - 1)[k] = v;
  return true;
}

bool Matrix::FillRow(ULONG r, float v) {
  if (r == 0 || r > GetRows()) {
    DeclareNumericError("Matrix::FillRow (unsigned long, float)", kErrIndex);
    return false;
  }
  for (ULONG i = 0; i < GetCols(); ++i) Column(i)[r - 1] = v;
  return true;
}

bool Matrix::SetColumn(ULONG c, Vector* v, ULONG r0) {
  if (!v || c == 0 || c > AllocCols() || r0 == 0 || r0 > GetRows()) return false;
  if (v->GetMatrix() == this && v->GetColumn() == c - 1) return false;
  // Clipped to the rows left: from row 8 of 10, a vector of 5 gives only its first 3 cells.
  ULONG n = std::min(GetRows() - r0 + 1, v->Size());
  MatrixColumn to = Column(c - 1), from = v->Cells();
  for (ULONG k = 0; k < n; ++k) to[r0 - 1 + k] = from[k];
  return true;
}

bool Matrix::SetRow(ULONG r, Vector* v, ULONG c0) {
  if (!v || r == 0 || r > AllocRows() || c0 == 0 || c0 > GetCols()) return false;
  ULONG n = std::min(GetCols() - c0 + 1, v->Size());
  MatrixColumn from = v->Cells();
  for (ULONG i = 0; i < n; ++i) Column(c0 - 1 + i)[r - 1] = from[i];
  return true;
}

bool Matrix::Overlay(NVectorFloat* s, ULONG c, ULONG r) {
  if (!s || s->NumDimensions() != 2) return false;
  if (c == 0 || r == 0) return true;
  // The first cell goes to column c, row r, and what runs over the edge is left out: 4 columns
  // placed at c = 3 of 5 fill columns 3 to 5.
  for (ULONG i = 0; i < s->DimensionSize(0) && c + i <= GetCols(); ++i)
    for (ULONG k = 0; k < s->DimensionSize(1) && r + k <= GetRows(); ++k) Column(c - 1 + i)[r - 1 + k] = s->Get(i, k);
  return true;
}

bool Matrix::Overlay(Matrix* m, ULONG c, ULONG r) {
  if (!m) return false;
  if (m == this) {
    // Shifted cells could be overwritten before they are read, so the source is a copy.
    Matrix copy(this);
    return Overlay(copy.store_, c, r);
  }
  return Overlay(m->store_, c, r);
}

void Matrix::AppendStores(ULONG n, NVectorFloat** stores, ULONG given) {
  ULONG rows = 0, cols = 0;
  bool first = true;
  for (ULONG i = 0; i < n && i < given; ++i) {
    NVectorFloat* s = stores[i];
    // The first usable store fixes the row count and others of a different height are passed over:
    // 3 x 5, 2 x 4 and 2 x 5 (columns by rows) give 5 x 5. The flag is needed because a first
    // store may have 0 rows.
    if (!s || s->NumDimensions() != 2 || (!first && s->DimensionSize(1) != rows)) continue;
    if (first) rows = s->DimensionSize(1);
    first = false;
    ULONG more = s->DimensionSize(0);
    if (!Resize(cols + more, rows)) return;
    for (ULONG j = 0; j < more; ++j)
      for (ULONG k = 0; k < rows; ++k) Column(cols + j)[k] = s->Get(j, k);
    cols += more;
  }
}

bool Matrix_CopyMarkedData(Matrix* dst, Matrix* src, BitArray2* marks) {
  if (!dst || !src || !marks) return false;
  // The walk starts from this pair, and the same value in c ends it. Marks are 0-based, hence the
  // + 1 in the 1-based matrix calls.
  ULONG c = kBitArrayAll, r = kBitArrayAll;
  // A mark outside either matrix is skipped: src would answer the empty cell for it.
  while (marks->Next(c, r) && c != kBitArrayAll)
    if (c < src->GetCols() && r < src->GetRows()) dst->Set(c + 1, r + 1, src->Get(c + 1, r + 1));
  return true;
}
