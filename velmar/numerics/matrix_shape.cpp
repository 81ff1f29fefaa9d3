/*
 * Reshapes a Matrix in place by resizing, copying, deleting, inserting, swapping, shifting and
 * padding columns or rows. Positions such as first, at and to are 1-based, while Column,
 * MoveColumn and ZeroColumn take 0-based columns. Copies are checked against GetCols and GetRows,
 * whereas deletions, insertions and swaps work on the allocated extent. Growing operations resize
 * before they place data and shrinking ones move data before they resize, so a shrink whose resize
 * fails has already changed the cells.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

const char kShiftSource[] = "Matrix::ShiftColumns (unsigned long uFirstCol, unsigned long uLastCol, signed long iShift)";

}  // namespace

// rows_ is read before Resize is given the whole row allocation and is put back afterwards, so a
// smaller count survives a change of columns.
bool Matrix::ResizeColumns(ULONG c) {
  ULONG rows = rows_;
  if (!Resize(c, AllocRows())) return false;
  rows_ = rows;
  return true;
}

bool Matrix::ResizeRows(ULONG r) {
  ULONG cols = cols_;
  if (!Resize(AllocCols(), r)) return false;
  cols_ = cols;
  return true;
}

// Whole allocated columns, 0-based.
void Matrix::MoveColumn(ULONG from0, ULONG to0) {
  MatrixColumn from = Column(from0), to = Column(to0);
  for (ULONG k = 0; k < AllocRows(); ++k) to[k] = from[k];
}

void Matrix::ZeroColumn(ULONG c0) {
  MatrixColumn c = Column(c0);
  for (ULONG k = 0; k < AllocRows(); ++k) c[k] = 0;
}

bool Matrix::CopyColumns(Matrix* src, ULONG first, ULONG last, ULONG to) {
  if (!src || src->GetRows() != GetRows() || last < first || first == 0 || to == 0 || last > src->GetCols() ||
      to + last - first > GetCols())
    return false;
  bool sameStore = src->store_ == store_;
  if (sameStore && first == to) return true;
  ULONG n = last - first + 1;
  auto copy = [&](ULONG j) {
    MatrixColumn from = src->Column(first - 1 + j), into = Column(to - 1 + j);
    for (ULONG k = 0; k < GetRows(); ++k) into[k] = from[k];
  };
  // Within one store a block moving right is copied from its end so it never reads what it wrote.
  if (sameStore && first < to)
    for (ULONG j = n; j-- > 0;) copy(j);
  else
    for (ULONG j = 0; j < n; ++j) copy(j);
  return true;
}

bool Matrix::CopyRows(Matrix* src, ULONG first, ULONG last, ULONG to) {
  if (!src || first == 0 || to == 0 || last < first || last > src->GetRows() || to > GetRows()) return false;
  // Unlike in CopyColumns, a run that is too long is cut: rows 2 to 6 written at row 8 of 10 give
  // min(5, 3) = 3 rows.
  ULONG n = std::min(last - first + 1, GetRows() - to + 1);
  ULONG cols = std::min(GetCols(), src->GetCols());
  // The run is read out whole before it is written, so source and target rows may overlap in
  // either direction.
  std::vector<float> run(n);
  for (ULONG j = 0; j < cols; ++j) {
    MatrixColumn from = src->Column(j), into = Column(j);
    for (ULONG k = 0; k < n; ++k) run[k] = from[first - 1 + k];
    for (ULONG k = 0; k < n; ++k) into[to - 1 + k] = run[k];
  }
  return true;
}

bool Matrix::DeleteColumns(ULONG first, ULONG n) {
  ULONG alloc = AllocCols();
  if (first == 0 || first > alloc) return true;
  n = std::min(n, alloc - first + 1);
  // Ascending order reads each column before it is overwritten: deleting 2 from column 2 of 5
  // moves 4 to 2 and 5 to 3.
  for (ULONG j = first - 1; j + n < alloc; ++j) MoveColumn(j + n, j);
  return ResizeColumns(alloc - n);
}

bool Matrix::DeleteRows(ULONG first, ULONG n) {
  ULONG alloc = AllocRows();
  if (first == 0 || first > alloc) return true;
  n = std::min(n, alloc - first + 1);
  for (ULONG j = 0; j < AllocCols(); ++j) {
    MatrixColumn c = Column(j);
    for (ULONG k = first - 1; k + n < alloc; ++k) c[k] = c[k + n];
  }
  return ResizeRows(alloc - n);
}

bool Matrix::InsertColumn(Vector* v, ULONG at) {
  ULONG n = AllocCols();
  if (!v || at == 0 || at - 1 > n) return false;
  Vector held(v);
  if (!ResizeColumns(n + 1)) return false;
  MatrixColumn into = Column(n), from = held.Cells();
  for (ULONG k = 0; k < std::min(AllocRows(), held.Size()); ++k) into[k] = from[k];
  // The new column goes in at the end and trades places with column at, so X inserted at 2 into A
  // B C gives A X C B.
  return SwapColumns(at, n + 1);
}

bool Matrix::InsertColumns(Matrix* m, ULONG at) {
  if (!m) return false;
  Matrix held(m);
  for (ULONG i = 0; i < held.GetCols(); ++i) {
    Vector column(&held, i + 1);
    if (!InsertColumn(&column, at + i)) return false;
  }
  return true;
}

bool Matrix::InsertRows(Matrix* m, ULONG at) {
  ULONG rows = AllocRows();
  if (!m || at == 0 || at - 1 > rows) return false;
  Matrix held(m);
  ULONG more = held.GetRows();
  if (!ResizeRows(rows + more)) return false;
  // Old rows count for at most the old allocation before the new ones are added: with 10 old and 2
  // new, rows_ cannot pass 12.
  rows_ = std::min(rows_, rows) + more;
  for (ULONG j = 0; j < AllocCols(); ++j) {
    MatrixColumn c = Column(j);
    // Bottom first, or the cells moved down would overwrite ones not yet read. Columns that m does
    // not have get zeros in the gap.
    for (ULONG k = rows; k-- > at - 1;) c[k + more] = c[k];
    MatrixColumn from = j < held.GetCols() ? held.Column(j) : MatrixColumn{nullptr, 1};
    for (ULONG k = 0; k < more; ++k) c[at - 1 + k] = from.p ? from[k] : 0.0f;
  }
  return true;
}

bool Matrix::AppendCols(Matrix* m, ULONG n) {
  if (!m) return false;
  Matrix held(m);
  if (n == 0 || n > held.GetCols()) n = held.GetCols();
  ULONG at = AllocCols();
  if (!ResizeColumns(at + n)) return false;
  ULONG rows = std::min(AllocRows(), held.GetRows());
  for (ULONG j = 0; j < n; ++j) {
    MatrixColumn from = held.Column(j), into = Column(at + j);
    for (ULONG k = 0; k < rows; ++k) into[k] = from[k];
  }
  return true;
}

bool Matrix::SwapColumns(ULONG a, ULONG b) {
  if (a == 0 || b == 0 || a > AllocCols() || b > AllocCols() || store_->m_uType != kTypeNVectorFloat) return false;
  if (a == b) return true;
  MatrixColumn x = Column(a - 1), y = Column(b - 1);
  for (ULONG k = 0; k < AllocRows(); ++k) std::swap(x[k], y[k]);
  return true;
}

bool Matrix::SwapRows(ULONG a, ULONG b) {
  if (a == 0 || b == 0 || a > AllocRows() || b > AllocRows()) return false;
  for (ULONG j = 0; j < AllocCols(); ++j) std::swap(Column(j)[a - 1], Column(j)[b - 1]);
  return true;
}

// Rotates the block with the columns it passes: in A B C D E, columns 2 to 3 shifted by 2 save D
// E, move B C to 4 and 5 and fill the gap, giving A D E B C. A right shift may grow the matrix.
bool Matrix::ShiftColumns(ULONG first, ULONG last, LONG shift) {
  ULONG k = static_cast<ULONG>(std::labs(shift));
  bool leftOut = shift < 0 && k >= first;
  if (first == 0 || first > AllocCols() || last < first || last > AllocCols() || leftOut) {
    DeclareNumericError(kShiftSource, kErrIndex);
    return false;
  }
  if (shift == 0) return true;
  if (shift > 0 && last + k > AllocCols() && !ResizeColumns(last + k)) return false;
  ULONG rows = AllocRows(), n = last - first + 1;
  // The columns the block moves over, kept aside and put into the gap it leaves.
  ULONG displaced0 = shift > 0 ? last : first - 1 - k;
  std::vector<float> saved(static_cast<size_t>(k) * rows);
  for (ULONG j = 0; j < k; ++j)
    for (ULONG r = 0; r < rows; ++r) saved[size_t(j) * rows + r] = Column(displaced0 + j)[r];
  if (shift > 0)
    for (ULONG j = n; j-- > 0;) MoveColumn(first - 1 + j, first - 1 + j + k);
  else
    for (ULONG j = 0; j < n; ++j) MoveColumn(first - 1 + j, first - 1 + j - k);
  ULONG gap0 = shift > 0 ? first - 1 : last - k;
  for (ULONG j = 0; j < k; ++j)
    for (ULONG r = 0; r < rows; ++r) Column(gap0 + j)[r] = saved[size_t(j) * rows + r];
  return true;
}

bool Matrix::MoveColumns(ULONG first, ULONG last, ULONG to) {
  // Subtracting in 64 bits gives a negative shift when to lies before first, where ULONG would
  // wrap.
  return ShiftColumns(first, last, static_cast<LONG>(int64_t(to) - int64_t(first)));
}

// Columns slid off the edge are lost and the vacated ones become zero; the width stays as it is.
bool Matrix::SlideColumns(LONG shift) {
  ULONG n = AllocCols(), k = static_cast<ULONG>(std::labs(shift));
  if (shift == 0) return true;
  if (k >= n) {
    Set(0.0f);
    return true;
  }
  if (shift < 0) {
    for (ULONG j = 0; j + k < n; ++j) MoveColumn(j + k, j);
    for (ULONG j = n - k; j < n; ++j) ZeroColumn(j);
  } else {
    for (ULONG j = n - k; j-- > 0;) MoveColumn(j, j + k);
    for (ULONG j = 0; j < k; ++j) ZeroColumn(j);
  }
  return true;
}

bool Matrix::TrimColumns(ULONG left, ULONG right) {
  ULONG cols = GetCols();
  // The 64-bit sum cannot wrap, and at least one column must remain: 4 and 5 off 10 pass, 5 and 5
  // do not.
  if (uint64_t(left) + right >= cols) {
    DeclareNumericError("Matrix::TrimColumns (unsigned long, unsigned long)", kErrIndex);
    return false;
  }
  SlideColumns(-static_cast<LONG>(left));
  return ResizeColumns(cols - left - right);
}

bool Matrix::PadWithColumns(ULONG left, ULONG right) {
  ULONG n = AllocCols();
  if (!ResizeColumns(n + left + right)) return false;
  SlideColumns(static_cast<LONG>(left));
  // An empty matrix has no edge column to repeat. Otherwise the old edges now lie at left and left
  // + n - 1, so A B C padded by 2 and 1 becomes A A A B C C.
  if (n == 0) return true;
  for (ULONG j = 0; j < left; ++j) MoveColumn(left, j);
  for (ULONG j = 0; j < right; ++j) MoveColumn(left + n - 1, left + n + j);
  return true;
}
