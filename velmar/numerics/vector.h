#pragma once
// The workbench's column of numbers: either a view of one column of a Matrix (the matrix holds a
// reference on the view, never the other way round) or the owner of a one-column matrix of its
// own. Indices are 1-based; last 0 means "to the end"; the empty cell is 1e38 and the NoMT
// operations skip it. Errors are declared, never thrown.
#include "velmar/numerics/matrix.h"
#include "velmar/containers/sort_order.h"

// x < t - tol, x <= t + tol, |x - t| <= tol, x >= t - tol, x > t + tol.
enum ComparisonType : ULONG { CmpLess = 0, CmpLessEqual = 1, CmpEqual = 2, CmpGreaterEqual = 3, CmpGreater = 4 };

class VELMAR_API Vector : public DataType {
 public:
  Vector();
  Vector(ULONG n, ULONG unused);
  explicit Vector(Vector* v);
  Vector(Matrix* m, ULONG c);
  // share: a one-column two-dimensional float store, shared; otherwise a one-dimensional store,
  // copied. Any other store gives an empty vector.
  Vector(NVectorFloat* s, bool share);
  explicit Vector(BoundedReader& block);
  ~Vector() override;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override {
    ULONG size;
    return Archive(size);
  }
  ULONG GetArchiveSize() override;
  bool Restore(BoundedReader& in) override;

  void Init(Matrix* m, ULONG column0, bool owns);
  // A view whose matrix goes away while someone still holds it gets an empty matrix of its own.
  void Detach();
  Matrix* GetMatrix() const { return matrix_; }
  ULONG GetColumn() const { return column_; }
  bool OwnsMatrix() const { return owns_; }

  // A vector whose matrix found no memory when it was made is empty and refuses every resize.
  ULONG Size() const { return matrix_ ? matrix_->GetRows() : 0; }
  ULONG SizeOf() const { return 4 * Size(); }
  ULONG TrueSize() const { return matrix_ ? matrix_->AllocRows() : 0; }
  ULONG TrueSizeOf() const { return 4 * TrueSize(); }
  bool Resize(ULONG n);
  bool LimitSize(ULONG n) { return matrix_ ? matrix_->LimitRows(n) : n == 0; }
  void Actualize() {
    if (matrix_) matrix_->Actualize();
  }
  bool IsActual() const { return !matrix_ || matrix_->IsActual(); }
  void FixEndIndex(ULONG& last) const;

  float Get(ULONG i) const;
  bool Set(ULONG i, float v);
  bool Set(float v, ULONG first, ULONG last);
  float* ShareRef(ULONG i);

  bool Copy(const float* src, ULONG first = 1, ULONG last = 0);
  bool Copy(NVectorFloat* s);
  bool Copy(Vector* v);
  bool CopyContents(float* dst, ULONG first = 1, ULONG last = 0);
  NVectorFloat* GenCopy();

  // Arithmetic in place (vector_arithmetic.cpp).
  bool Add(float v, ULONG first = 1, ULONG last = 0);
  bool Add(Vector* b);
  bool Add(Vector* a, Vector* b);
  bool Sub(float v);
  bool Sub(Vector* b);
  bool Sub(Vector* a, Vector* b);
  bool Mul(float v);
  bool Mul(float v, Vector* a);
  bool Mul(Vector* b);
  bool Mul(Vector* a, Vector* b);
  bool Mul(Vector* x, Matrix* m);
  bool Prod(Matrix* m, Vector* x);
  bool Div(float d, float tol = kFloatTolerance);
  bool Div(Vector* b, float tol = kFloatTolerance);
  bool Div(Vector* a, Vector* b, float tol = kFloatTolerance);
  void Trunc();
  bool ReplaceNAN(float v);
  ULONG Replace(float t, float v, ULONG kind, float tol, ULONG first = 1, ULONG last = 0);

  // Reductions (vector_statistics.cpp).
  double Sum(ULONG first = 1, ULONG last = 0);
  double SumOfSquares(ULONG first = 1, ULONG last = 0);
  double SumAbs(ULONG first = 1, ULONG last = 0);
  double Mean(ULONG first = 1, ULONG last = 0);
  double Prod(ULONG first = 1, ULONG last = 0);
  float Product(ULONG first = 1, ULONG last = 0);
  float Mag(ULONG first = 1, ULONG last = 0);
  double Dot(Vector* b, ULONG first = 1, ULONG last = 0);
  float Distance(Vector* b, ULONG first = 1, ULONG last = 0);
  double Variance(ULONG first = 1, ULONG last = 0);
  double VariancePop(ULONG first = 1, ULONG last = 0);
  float MeanIgnoreValue(float v);
  bool Range(float& min, float& max, ULONG first = 1, ULONG last = 0);
  float Min(ULONG first = 1, ULONG last = 0);
  float Max(ULONG first = 1, ULONG last = 0);
  float MinNoMT(ULONG first = 1, ULONG last = 0);
  float MaxNoMT(ULONG first = 1, ULONG last = 0);
  float Median(bool checkSorted = true);
  ULONG IndexOfMin(ULONG first = 1, ULONG last = 0);
  ULONG IndexOfMax(ULONG first = 1, ULONG last = 0);
  LONG CountMatching(float v, ULONG first = 1, ULONG last = 0);
  ULONG FindFirst(float v, ULONG first = 1, ULONG last = 0, float tol = kZeroTolerance);
  Vector* GenIndicesMatching(float v, ULONG first = 1, ULONG last = 0);
  bool Contains(float v, float tol);
  bool AllNonEmptyValues();
  bool IsInvariant(float tol);

  bool Norm2(ULONG first = 1, ULONG last = 0);
  bool Normalize(ULONG first = 1, ULONG last = 0);
  bool RangeScale();

  // Sorting (vector_sort.cpp).
  bool Sort(ULONG order, ULONG first = 1, ULONG last = 0);
  bool SortPlusIdx(ULONG order, ULONG* idx, ULONG first = 1, ULONG last = 0);
  bool SortIdx(ULONG order, ULONG* idx, ULONG first = 1, ULONG last = 0);
  // idx (when given) receives the original 1-based positions, permuted with the values.
  static bool MergeSort(float* a, ULONG n, ULONG order, ULONG* idx = nullptr, float* work = nullptr,
                        ULONG* workIdx = nullptr);
  // Merges the runs a[0..n1) and a[n1..n) into work; equal heads take the second run's first.
  static void Merge(float* a, ULONG n1, ULONG n, ULONG order, ULONG* idx, float* work, ULONG* workIdx);

  MatrixColumn Cells() const { return matrix_ ? matrix_->Column(column_) : MatrixColumn{nullptr, 1}; }

 private:
  // first..last after FixEndIndex; false for first 0 or first past last.
  bool FixRange(ULONG first, ULONG& last) const;
  bool DivRange(float d, float tol, ULONG first, ULONG last);
  bool ElementWise(Vector* b, int op, const char* source);
  bool CopyOperand(Vector* a, Vector* b);

  Matrix* matrix_;
  bool owns_;
  ULONG column_;
};
