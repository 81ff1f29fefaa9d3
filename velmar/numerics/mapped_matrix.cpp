/*
 * Presents the included columns and rows of a matrix as a smaller matrix. A column map turns a
 * mapped column into one of the vectors kept per matrix column, and that vector turns the mapped
 * row into a matrix row. Exclusion bitmaps become maps first and the vectors follow, since each
 * vector is given its row map when it is made. In the first class the vectors borrow that map, so
 * a replacement must reach them before the old one is deleted; in the second the maps are
 * reference counted.
 */
#include "velmar/numerics/mapped_matrix.h"

#include <algorithm>

#include "velmar/containers/data_bitmap.h"

namespace {

// Whether line i (a column when byColumn, else a row) holds an empty cell where the other
// direction is not excluded by otherX.
bool hasEmptyCell(Matrix* m, ULONG i, bool byColumn, DataBitmap* otherX) {
  ULONG n = byColumn ? m->GetRows() : m->GetCols();
  for (ULONG k = 1; k <= n; ++k) {
    if (IsExcluded(otherX, k)) continue;
    if ((byColumn ? m->Get(i, k) : m->Get(k, i)) == kMissingFloat) return true;
  }
  return false;
}

// A new map of the entries of map whose mapped position is clear in x.
Buffer<ULONG>* keepClear(Buffer<ULONG>* map, DataBitmap* x) {
  // Positions in x count along map, not along the matrix: with map {2, 5, 7} and position 2 set,
  // the result is {2, 7}. Counting first gives the new buffer its exact size, and a null map gives
  // an empty one.
  ULONG n = map ? map->Size() : 0, kept = 0;
  for (ULONG i = 1; i <= n; ++i) kept += IsExcluded(x, i) ? 0 : 1;
  auto* fresh = new Buffer<ULONG>(kept, 1, 0);
  INT at = 1;
  for (ULONG i = 1; i <= n; ++i)
    if (!IsExcluded(x, i)) (*fresh)[at++] = MapEntry(map, i);
  return fresh;
}

Vector* columnView(Matrix* m, ULONG c) { return m->ViewsOn() && m->GetCol(c) ? m->GetCol(c) : new Vector(m, c); }

template <class T>
T vectorAt(Buffer<T>* vectors, ULONG i) {
  // A map entry of 0 means no such column, so it ends here as null. The upper limit is tested
  // before the cast, which would otherwise turn a large index negative.
  if (!vectors || i == 0 || i > 0x7FFFFFFFu || !vectors->InBounds(INT(i))) return nullptr;
  return (*vectors)[INT(i)];
}

}  // namespace

OldMappedMatrix::OldMappedMatrix()
    : DataType(DT_MappedMatrix),
      transposed_(false),
      sourceCols_(0),
      sourceRows_(0),
      matrix_(nullptr),
      condensed_(false),
      vectors_(nullptr),
      colMap_(nullptr),
      rowMap_(nullptr) {}

OldMappedMatrix::OldMappedMatrix(Matrix* m, DataBitmap* colX, DataBitmap* rowX, int keepColsWithEmpties,
                                 int keepRowsWithEmpties)
    : OldMappedMatrix() {
  if (!m) return;
  matrix_ = m;
  matrix_->AddRef();
  // Where given, the bitmaps supply the source counts, as they may span more positions than the
  // matrix has; GenColumnMap and GenRowMap size their results by these.
  sourceCols_ = colX ? colX->NumBits() : m->GetCols();
  sourceRows_ = rowX ? rowX->NumBits() : m->GetRows();
  // Both masks test against the exclusions as given, never against each other's result.
  DataBitmap* colMask = emptyMask(colX, m->GetCols(), true, colX, rowX, keepColsWithEmpties != 0);
  DataBitmap* rowMask = emptyMask(rowX, m->GetRows(), false, colX, rowX, keepRowsWithEmpties != 0);
  rowMap_ = NewClearBitMap(rowMask);
  colMap_ = NewClearBitMap(colMask);
  delete colMask;
  delete rowMask;
  makeVectors();
}

OldMappedMatrix::OldMappedMatrix(OldMappedMatrix& other) : OldMappedMatrix() {
  SetName(other.GetName());
  transposed_ = other.transposed_;
  condensed_ = other.condensed_;
  sourceCols_ = other.sourceCols_;
  sourceRows_ = other.sourceRows_;
  if (!other.matrix_) return;
  matrix_ = new Matrix(other.matrix_);
  matrix_->AddRef();
  colMap_ = new Buffer<ULONG>(*other.colMap_);
  rowMap_ = new Buffer<ULONG>(*other.rowMap_);
  makeVectors();
  // makeVectors leaves the new vectors unmarked, so the condensed state has to be passed on to
  // them again.
  if (condensed_) MarkCondensed();
}

OldMappedMatrix::~OldMappedMatrix() {
  deleteVectors();
  delete colMap_;
  delete rowMap_;
  if (matrix_) matrix_->Release();
}

DataBitmap* OldMappedMatrix::emptyMask(DataBitmap* x, ULONG n, bool byColumn, DataBitmap* colX, DataBitmap* rowX,
                                       bool keep) {
  // The caller's bitmap is copied, so bits added for empty cells never reach it.
  DataBitmap* mask = x ? new DataBitmap(*x) : new DataBitmap(n, false, 0);
  if (keep) return mask;
  // A mask given shorter than the matrix keeps its length: what it does not cover stays out.
  for (ULONG i = 1; i <= n; ++i) {
    // Position 1 is the bit at the mask's base index: with base 1 position 3 is bit 3, with base 0
    // it is bit 2.
    ULONG bit = mask->GetBaseIndex() + i - 1;
    if (mask->IsBit(bit) && !IsExcluded(x, i) && hasEmptyCell(matrix_, i, byColumn, byColumn ? rowX : colX))
      mask->SetBit(bit, true);
  }
  return mask;
}

// Every matrix column gets a vector, mapped or not, so entries of the column map index the buffer
// directly and a change of that map needs no new vectors.
void OldMappedMatrix::makeVectors() {
  ULONG n = matrix_->GetCols();
  vectors_ = new Buffer<MappedVector*>(n, 1, 0);
  for (ULONG c = 1; c <= n; ++c) (*vectors_)[INT(c)] = new MappedVector(columnView(matrix_, c), rowMap_);
}

void OldMappedMatrix::deleteVectors() {
  ULONG n = vectors_ ? vectors_->Size() : 0;
  for (ULONG c = 1; c <= n; ++c) delete vectorAt(vectors_, c);
  delete vectors_;
  vectors_ = nullptr;
}

unsigned char* OldMappedMatrix::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}

float OldMappedMatrix::Get(ULONG c, ULONG r) {
  MappedVector* v = GetCol(c);
  return v ? v->Get(r) : kMissingFloat;
}

bool OldMappedMatrix::Set(ULONG c, ULONG r, float value) {
  MappedVector* v = GetCol(c);
  return v && v->Set(r, value);
}

// With a column map of {1, 3, 4}, mapped column 2 is vector 3; once condensed, the number is taken
// as it stands and gives vector 2.
MappedVector* OldMappedMatrix::GetCol(ULONG col) {
  if (col == 0 || col > GetCols()) return nullptr;
  return vectorAt(vectors_, condensed_ ? col : MapEntry(colMap_, col));
}

ULONG OldMappedMatrix::GetCols() { return colMap_ ? colMap_->Size() : 0; }

ULONG OldMappedMatrix::GetRows() { return rowMap_ ? rowMap_->Size() : 0; }

float OldMappedMatrix::Min() { return MinByCol(1, GetCols()); }

float OldMappedMatrix::Max() { return MaxByCol(1, GetCols()); }

float OldMappedMatrix::MinByCol(ULONG first, ULONG last) {
  float best = kMissingFloat;
  for (ULONG c = first; c <= last && c <= GetCols(); ++c)
    if (MappedVector* v = GetCol(c)) best = std::min(best, v->Min());
  return best;
}

float OldMappedMatrix::MaxByCol(ULONG first, ULONG last) {
  float best = 0;
  // The empty marker is a large number and would beat ordinary values if best began with it, so
  // the first column found sets the start instead.
  bool any = false;
  for (ULONG c = first; c <= last && c <= GetCols(); ++c)
    if (MappedVector* v = GetCol(c)) {
      float m = v->Max();
      if (!any || m > best) best = m;
      any = true;
    }
  return any ? best : kMissingFloat;
}

Matrix* OldMappedMatrix::GetMatrix() { return matrix_; }

ULONG OldMappedMatrix::GetSourceCol(ULONG i) { return MapEntry(colMap_, i); }

ULONG OldMappedMatrix::GetSourceRow(ULONG i) { return MapEntry(rowMap_, i); }

DataBitmap* OldMappedMatrix::genMap(ULONG sourceCount, ULONG mapped, bool columns) {
  // All bits start set and the mapped ones are cleared, so 5 source columns with {1, 3, 4} mapped
  // leave bits 2 and 5 set. GetSourceCol and GetSourceRow are virtual, so this also serves the
  // view with two maps per direction.
  auto* map = new DataBitmap(sourceCount, true, 1);
  for (ULONG i = 1; i <= mapped; ++i) map->ClearBit(columns ? GetSourceCol(i) : GetSourceRow(i));
  return map;
}

ULONG* OldMappedMatrix::genIndexMap(ULONG mapped, bool columns) {
  // The sum is made in size_t, because a 32-bit count plus one could wrap to 0. Mapped positions
  // {1, 3, 4} give {3, 1, 3, 4}.
  auto* map = new ULONG[size_t(mapped) + 1];
  map[0] = mapped;
  for (ULONG i = 1; i <= mapped; ++i) map[i] = columns ? GetSourceCol(i) : GetSourceRow(i);
  return map;
}

DataBitmap* OldMappedMatrix::GenColumnMap() { return genMap(sourceCols_, GetCols(), true); }

DataBitmap* OldMappedMatrix::GenRowMap() { return genMap(sourceRows_, GetRows(), false); }

ULONG* OldMappedMatrix::GenColumnIndexMap() { return genIndexMap(GetCols(), true); }

ULONG* OldMappedMatrix::GenRowIndexMap() { return genIndexMap(GetRows(), false); }

bool OldMappedMatrix::IsTransposed() { return transposed_; }

void OldMappedMatrix::SetTransposed(bool transposed) { transposed_ = transposed; }

void OldMappedMatrix::ApplyRowExclusions(DataBitmap* x) {
  if (!rowMap_) return;
  Buffer<ULONG>* fresh = keepClear(rowMap_, x);
  // Every column's vector shares the row map, excluded columns' too: none may keep the old one.
  ULONG n = vectors_ ? vectors_->Size() : 0;
  for (ULONG c = 1; c <= n; ++c)
    if (MappedVector* v = vectorAt(vectors_, c)) v->SetMap(fresh);
  delete rowMap_;
  rowMap_ = fresh;
}

void OldMappedMatrix::ApplyColExclusions(DataBitmap* x) {
  if (!colMap_) return;
  // x counts the columns shown now, so successive calls add up: {1, 3, 4} without position 2
  // becomes {1, 4}, and position 2 then means column 4.
  Buffer<ULONG>* fresh = keepClear(colMap_, x);
  delete colMap_;
  colMap_ = fresh;
}

void OldMappedMatrix::LimitSize(ULONG n, ULONG m) {
  if (!vectors_) return;
  // Both maps are cut in place, so the vectors that share the row map see the shorter one without
  // a call to SetMap.
  LimitMap(colMap_, n);
  LimitMap(rowMap_, m);
}

bool OldMappedMatrix::HasEmpties() {
  for (ULONG c = 1; c <= GetCols(); ++c)
    if (MappedVector* v = GetCol(c); v && v->HasEmpties()) return true;
  return false;
}

// From here on a mapped position is used directly as the matrix column or row, while counts and
// source positions still come from the maps. The vectors marked are therefore the first GetCols()
// ones, which GetCol now returns.
void OldMappedMatrix::MarkCondensed() {
  condensed_ = true;
  for (ULONG c = 1; c <= GetCols(); ++c)
    if (MappedVector* v = vectorAt(vectors_, c)) v->MarkCondensed();
}

MappedMatrix::MappedMatrix(Matrix* m, Buffer<ULONG>* colRef, Buffer<ULONG>* rowRef, Buffer<ULONG>* colIdx,
                           Buffer<ULONG>* rowIdx)
    : matrix_(nullptr),
      vectors_(nullptr),
      colRef_(nullptr),
      rowRef_(nullptr),
      colIdx_(nullptr),
      rowIdx_(nullptr) {
  if (!m) return;
  hold(m);
  sourceCols_ = m->GetCols();
  sourceRows_ = m->GetRows();
  replace(colRef_, colRef ? colRef : NewIdentityMap(m->GetCols()));
  replace(rowRef_, rowRef ? rowRef : NewIdentityMap(m->GetRows()));
  // The default index maps are sized by the reference maps, so those have to be set first.
  replace(colIdx_, colIdx ? colIdx : NewIdentityMap(colRef_->Size()));
  replace(rowIdx_, rowIdx ? rowIdx : NewIdentityMap(rowRef_->Size()));
  makeVectors();
}

MappedMatrix::MappedMatrix(Matrix* m, DataBitmap* colRef, DataBitmap* rowRef, DataBitmap* colIdx,
                           DataBitmap* rowIdx)
    : matrix_(nullptr),
      vectors_(nullptr),
      colRef_(nullptr),
      rowRef_(nullptr),
      colIdx_(nullptr),
      rowIdx_(nullptr) {
  if (!m) return;
  hold(m);
  sourceCols_ = colRef ? colRef->NumBits() : m->GetCols();
  sourceRows_ = rowRef ? rowRef->NumBits() : m->GetRows();
  // Excluding 2 and 5 of 6 source columns gives the reference map {1, 3, 4, 6}. Excluding 1 of the
  // 4 matrix columns then gives the index map {2, 3, 4}, so mapped column 1 is matrix column 2 and
  // source column 3.
  BuildReferenceMaps(colRef, rowRef);
  BuildIndexMaps(colIdx, rowIdx);
  makeVectors();
}

MappedMatrix::MappedMatrix(MappedMatrix& other)
    : OldMappedMatrix(),
      matrix_(nullptr),
      vectors_(nullptr),
      colRef_(nullptr),
      rowRef_(nullptr),
      colIdx_(nullptr),
      rowIdx_(nullptr) {
  SetName(other.GetName());
  transposed_ = other.transposed_;
  sourceCols_ = other.sourceCols_;
  sourceRows_ = other.sourceRows_;
  if (!other.matrix_) return;
  hold(new Matrix(other.matrix_));
  replace(colRef_, other.colRef_);
  replace(rowRef_, other.rowRef_);
  replace(colIdx_, other.colIdx_);
  replace(rowIdx_, other.rowIdx_);
  // Vectors of its own over its own copy: vectors over the other's matrix would show the
  // other's later edits and lose every value once the other is gone.
  makeVectors();
}

MappedMatrix::~MappedMatrix() {
  if (vectors_) {
    // A count of 1 is the reference taken in makeVectors, so no one else holds the buffer and its
    // vectors can be deleted. This comes before the release of the matrix whose columns they read.
    if (vectors_->GetRefCount() == 1)
      for (ULONG c = 1; c <= vectors_->Size(); ++c) delete vectorAt(vectors_, c);
    vectors_->Release();
  }
  if (matrix_) matrix_->Release();
  replace(colRef_, nullptr);
  replace(rowRef_, nullptr);
  replace(colIdx_, nullptr);
  replace(rowIdx_, nullptr);
}

void MappedMatrix::hold(Matrix* m) {
  matrix_ = m;
  matrix_->AddRef();
}

void MappedMatrix::replace(Buffer<ULONG>*& member, Buffer<ULONG>* map) {
  // The new map is referenced before the old one is released, so passing the map already held does
  // not destroy it; null only lets go.
  if (map) map->AddRef();
  if (member) member->Release();
  member = map;
}

void MappedMatrix::makeVectors() {
  ULONG n = matrix_->GetCols();
  vectors_ = new Buffer<NewMappedVector*>(n, 1, 0);
  vectors_->AddRef();
  for (ULONG c = 1; c <= n; ++c) (*vectors_)[INT(c)] = new NewMappedVector(columnView(matrix_, c), rowRef_, rowIdx_);
}

void MappedMatrix::BuildReferenceMaps(DataBitmap* colX, DataBitmap* rowX) {
  if (!matrix_) return;
  replace(colRef_, colX ? NewClearBitMap(colX) : NewIdentityMap(matrix_->GetCols()));
  replace(rowRef_, rowX ? NewClearBitMap(rowX) : NewIdentityMap(matrix_->GetRows()));
}

void MappedMatrix::BuildIndexMaps(DataBitmap* colX, DataBitmap* rowX) {
  if (!colRef_ || !rowRef_) return;
  replace(colIdx_, colX ? NewClearBitMap(colX) : NewIdentityMap(colRef_->Size()));
  replace(rowIdx_, rowX ? NewClearBitMap(rowX) : NewIdentityMap(rowRef_->Size()));
}

MappedVector* MappedMatrix::GetCol(ULONG col) {
  if (col == 0 || col > GetCols()) return nullptr;
  return vectorAt(vectors_, MapEntry(colIdx_, col));
}

ULONG MappedMatrix::positionOf(Buffer<ULONG>* map, ULONG src) {
  ULONG n = map ? map->Size() : 0;
  // The first match wins if a source position occurs twice, and 0 can mean none because positions
  // begin at 1.
  for (ULONG i = 1; i <= n; ++i)
    if (MapEntry(map, i) == src) return i;
  return 0;
}
