#pragma once
// The two-dimensional float table of the numerics: a shared NVectorFloat indexed (column, row)
// and laid out column by column, counts in use below the store's allocated counts, optional
// column views, the column and row statistics, the column scalings and the shape edits.
// Indices are 1-based; the empty cell is 1e38. Errors are declared, never thrown.
#include <type_traits>
#include <vector>

#include "shared/n_vector_float.h"
#include "velmar/data/data_type.h"
#include "velmar/numerics/matrix_column.h"

class BitArray2;
class Vector;

constexpr double kDoubleFailure = 1e308;
constexpr float kFloatTolerance = 1.1920929e-7f;
constexpr float kZeroTolerance = 1e-24f;

constexpr ULONG kErrZeroVariance = 10176;
constexpr ULONG kErrZeroDivisor = 10177;
constexpr ULONG kErrOverflow = 10178;
constexpr ULONG kErrConstantRange = 10179;
constexpr ULONG kErrSingular = 10180;
constexpr ULONG kErrSizeMismatch = 10181;
constexpr ULONG kErrIndex = 10182;

// A declaration of the numerics: severity 2, no parameters.
VELMAR_API void DeclareNumericError(const char* source, ULONG number);

class VELMAR_API Matrix : public DataType {
 public:
  explicit Matrix(bool views = true);
  Matrix(ULONG cols, ULONG rows, bool views = true);
  Matrix(NVectorFloat* s, bool share, bool views = true);
  explicit Matrix(Matrix* m);
  // Appends as columns the first n stores that are two-dimensional with the row count of the
  // first such store.
  template <class P, class... S, class = std::enable_if_t<std::is_pointer<P>::value>>
  Matrix(ULONG n, P s1, S... rest) : Matrix(true) {
    NVectorFloat* stores[] = {s1, rest...};
    AppendStores(n, stores, 1 + sizeof...(rest));
  }
  explicit Matrix(BoundedReader& block);
  ~Matrix() override;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override {
    ULONG size;
    return Archive(size);
  }
  ULONG GetArchiveSize() override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;

  void Init(NVectorFloat* s, bool views);
  void AssignVec(Vector* v, ULONG i);
  void RemoveVec(ULONG i);

  // Shape and access. The counts in use never answer more than the store holds, even when
  // another holder of a shared store has shrunk it.
  ULONG GetCols() const;
  ULONG GetRows() const;
  ULONG AllocCols() const { return store_ ? store_->DimensionSize(0) : 0; }
  ULONG AllocRows() const { return store_ ? store_->DimensionSize(1) : 0; }
  bool ViewsOn() const { return viewsOn_; }
  Vector* GetCol(ULONG col) { return views_[col - 1]; }
  NVectorFloat* ShareData() { return store_; }
  float* ShareRef(ULONG c, ULONG r);
  float Get(ULONG c, ULONG r) const;
  bool Set(ULONG c, ULONG r, float v);
  void Set(float v);
  void DefaultFill(float v);
  bool Resize(ULONG c, ULONG r);
  bool LimitColumns(ULONG n);
  bool LimitRows(ULONG n);
  void Actualize();
  bool IsActual() const;
  ULONG TrueSize() const { return AllocCols() * AllocRows(); }
  void FixRowEndIndex(ULONG& last) const;
  // Column c (0-based, below the allocated columns) of the store.
  MatrixColumn Column(ULONG c0) const;

  bool Copy(NVectorFloat* s, bool transposed = false);
  bool Copy(Matrix* m, bool transposed = false);
  NVectorFloat* GenCopy();
  Vector* GenRow(ULONG r);
  Matrix* GenSplit(ULONG col);
  bool Fill(ULONG c1, ULONG r1, ULONG c2, ULONG r2, float v);
  bool FillCol(ULONG c, float v);
  bool FillRow(ULONG r, float v);
  bool SetColumn(ULONG c, Vector* v, ULONG r0 = 1);
  bool SetRow(ULONG r, Vector* v, ULONG c0 = 1);
  bool Overlay(NVectorFloat* s, ULONG c, ULONG r);
  bool Overlay(Matrix* m, ULONG c, ULONG r);

  // Shape edits (matrix_shape.cpp).
  bool CopyColumns(Matrix* src, ULONG first, ULONG last, ULONG to);
  bool CopyRows(Matrix* src, ULONG first, ULONG last, ULONG to);
  bool DeleteColumns(ULONG first, ULONG n);
  bool DeleteRows(ULONG first, ULONG n);
  bool InsertColumn(Vector* v, ULONG at);
  bool InsertColumns(Matrix* m, ULONG at);
  bool InsertRows(Matrix* m, ULONG at);
  bool AppendCols(Matrix* m, ULONG n = 0);
  bool SwapColumns(ULONG a, ULONG b);
  bool SwapRows(ULONG a, ULONG b);
  bool ShiftColumns(ULONG first, ULONG last, LONG shift);
  bool MoveColumns(ULONG first, ULONG last, ULONG to);
  bool SlideColumns(LONG shift);
  bool TrimColumns(ULONG left, ULONG right);
  bool PadWithColumns(ULONG left, ULONG right);

  // Column and row statistics (matrix_statistics.cpp).
  double ColSum(ULONG c, ULONG first = 1, ULONG last = 0);
  double ColSumOfSquares(ULONG c, ULONG first = 1, ULONG last = 0);
  double ColMean(ULONG c, ULONG first = 1, ULONG last = 0);
  bool ColMean(Vector* means);
  bool ColSums(Vector* sums);
  bool ColSumSquares(Vector* sums);
  bool ColVariance(Vector* variances);
  bool ColStdDev(Vector* sd);
  bool ColStdDevRoot(Vector* roots);
  bool ColMins(Vector* mins);
  bool ColMaxs(Vector* maxs);
  bool ColRanges(Vector* ranges);
  bool ColCov();
  bool ColCov(Matrix* m);
  float Mean();
  float MaxNoMT();
  float MinNoMT();
  bool RangeNoMT(float* min, float* max);
  ULONG MaxColIndex();
  bool RowSums(Vector* sums);
  double RowSumSquare(ULONG r);
  bool RowSumSquares(Vector* sums);
  double SumOfSquaresD();
  float SumOfSquares();
  bool ColAllNonEmptyValues(ULONG col);
  bool RowAllNonEmptyValues(ULONG r);
  bool IsInvariant(float tol);
  bool Contains(float v, float tol);
  bool ReplaceNAN(float v);

  // Column scalings and their inverses (matrix_scaling.cpp).
  bool ColAdd(float v, ULONG c, ULONG first = 1, ULONG last = 0);
  bool ColAdd(Vector* v, ULONG first = 1, ULONG last = 0);
  bool ColMeanCenter(Vector* means, Matrix* src = nullptr);
  bool InvColMeanCenter(Vector* means);
  bool ColRngScale(Vector* offset, Vector* factor);
  bool ColRngScale(Matrix* src, Vector* offset, Vector* factor);
  bool InvColRngScale(Vector* offset, Vector* factor);
  bool ColVarNorm(Vector* sd);
  bool InvColVarNorm(Vector* sd);
  bool ColNorm2();
  bool TotalRangeScale();

  // Products, inverse and element and row arithmetic (matrix_products.cpp). A product is written
  // into this matrix, which takes the product's shape; the operands may be this matrix itself.
  bool mTm(Matrix* a);
  bool mmT(Matrix* a);
  bool mTa(Matrix* a, Matrix* b);
  bool maT(Matrix* a, Matrix* b);
  bool Mul(Matrix* a, Matrix* b);
  bool Transpose();
  Matrix* GenTrueTranspose();
  bool Ident(ULONG c, ULONG r);
  bool Invert();
  bool Distance(Matrix* a, Matrix* b);
  Vector* GenEigVals(ULONG n);
  double TotalSumElemMult(Matrix* b);
  bool Add(Matrix* b);
  bool Sub(Matrix* a, Matrix* b);
  bool Sub(Matrix* b);
  bool Sub(float v);
  bool SubCol(ULONG c, Vector* v);
  bool Div(float d, float tol = kFloatTolerance);
  bool RowDiv(ULONG r, float d);
  bool RowMul(ULONG r, float v);
  bool RowMul(Vector* w, Vector* out);
  bool RowMulNoT(Vector* w, Vector* out);
  bool RowLog10(ULONG r);

 private:
  void AppendStores(ULONG n, NVectorFloat** stores, ULONG given);
  bool ReplaceStore(NVectorFloat* s);
  void ReleaseViews(ULONG from, ULONG to);
  void MakeViews(ULONG from, ULONG to);
  bool InUse(ULONG c, ULONG r) const { return c >= 1 && r >= 1 && c <= GetCols() && r <= GetRows(); }
  bool ResultVector(Vector* v, ULONG n) const;
  bool CheckColumnRows(ULONG c, ULONG first, ULONG& last, const char* colSource, const char* rowSource);
  // Resizes one dimension and keeps the other's count in use.
  bool ResizeColumns(ULONG c);
  bool ResizeRows(ULONG r);
  void MoveColumn(ULONG from0, ULONG to0);
  void ZeroColumn(ULONG c0);

  NVectorFloat* store_;
  ULONG tag_;
  std::vector<Vector*> views_;
  bool viewsOn_;
  ULONG cols_;
  ULONG rows_;
};

// Cells marked in a two-dimensional bit array (0-based column, row): copied from src to dst where
// both hold the cell, or their squares summed in double.
VELMAR_API bool Matrix_CopyMarkedData(Matrix* dst, Matrix* src, BitArray2* marks);
VELMAR_API double Matrix_SumOfMarkedSquares(Matrix* m, BitArray2* marks);
