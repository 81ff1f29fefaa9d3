#pragma once
// The strictly lower triangle of a symmetric table between n objects (no diagonal): row r holds
// the r - 1 values (r, 1) .. (r, r - 1) in an SVector of its own; row 1 has none. TriMatrix adds
// the distance operations of clustering (distances.cpp). Rows are 1-based.
#include "velmar/containers/buffer.h"
#include "velmar/numerics/s_vector.h"

class Matrix;

class VELMAR_API STriMatrix : public Buffer<SVector*> {
 public:
  STriMatrix();
  explicit STriMatrix(ULONG n);
  STriMatrix(const STriMatrix& other);
  ~STriMatrix() override;

  // Rows made before are released first, so the triangle can be resized to any n.
  bool Resize(ULONG n);
  // Null for row 1 and for a row outside the triangle (the latter declared).
  SVector* operator[](ULONG r);
  // The limited element count of row r; 0 for row 1 and outside the triangle.
  ULONG GetRows(ULONG r);
  ULONG GetRowCount() const { return rows_; }
  ULONG Size() const { return rows_ < 2 ? 0 : rows_ * (rows_ - 1) / 2; }
  ULONG SizeOf() const { return 4 * Size() + 4 * rows_; }
  // Element (r, c), c < r; 1e38 outside the triangle.
  float Get(ULONG r, ULONG c);
  bool Set(ULONG r, ULONG c, float v);

  // An other without row slots leaves this triangle without any.
  void Copy(const STriMatrix& other);
  STriMatrix& operator=(const STriMatrix& other) {
    Copy(other);
    return *this;
  }

  // The later revision's members (VELMAR_LATER_API). table[i - 1] addresses the element data of
  // row i (null for row 1), last = rows - 1; false when either is not given or the table cannot
  // be had. The table is the caller's, for KillDataAddress; the rows stay the matrix's.
  VELMAR_LATER_API bool GetDataAddress(float*** table, ULONG* last);
  VELMAR_LATER_API static void KillDataAddress(float** table);

 private:
  void ReleaseRows();

  ULONG rows_;
};

class VELMAR_API TriMatrix : public STriMatrix {
 public:
  TriMatrix() {}

  // The Euclidean distances between the rows of m over all its columns.
  bool Distance(Matrix& m);
  // Element (i, j) = m(i, j) (column i, row j) for every j < i.
  bool MakeTriFromSquare(Matrix& m);
  // The smallest value >= 0, the last in row-major order among equal ones, with its row and
  // column; 1e38 and i, j unchanged when there is none.
  float MinDistance(ULONG& i, ULONG& j);

  // The later revision's member (VELMAR_LATER_API): Distance with the samples transposed once,
  // so that every distance runs over two contiguous arrays.
  VELMAR_LATER_API bool FastDistance(Matrix& m);
};
