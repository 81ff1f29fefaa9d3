#pragma once
// The singular value decomposition X = U S Vᵀ of a float matrix by Householder bidiagonalisation,
// accumulation of the transformations and implicit-shift QR, every step in double and every
// stored value a float; and what the factor methods ask of it: scores, residuals, projections,
// the pseudo-inverse, rank, condition and total variance. A plain class: the caller creates,
// runs and deletes it.
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"

constexpr ULONG kErrSvdInvariant = 20901;
constexpr ULONG kErrSvdIllConditioned = 20000;

// The condition limit and the default rank tolerance, its inverse.
extern VELMAR_API const float kSvdConditionLimit;
extern VELMAR_API const float kSvdDefaultRankTolerance;

// x > y + 1.1920929e-6 max(|x|, |y|), in double.
VELMAR_API bool DefinitelyGreater(double x, double y);

class VELMAR_API SVD {
 public:
  SVD();
  // Decomposes a copy of X (its transpose when X has fewer rows than columns) and keeps the
  // first kept factors; 0 or more than min(rows, columns) keeps them all.
  SVD(Matrix* X, ULONG kept);
  ~SVD();
  SVD(const SVD&) = delete;
  SVD& operator=(const SVD&) = delete;

  // False (and declared) for invariant input, an overflow in the reduction and, with the check,
  // a condition number above the limit (the decomposition then stays fitted). A decomposition
  // runs once: a second Run answers false.
  bool Run(bool checkCondition);

  float GetConditionNumber();
  ULONG GetRank(float tol);
  float GetTotalVar() const;
  bool IsFitted() const { return fitted_; }
  ULONG GetRows() const { return rows_; }
  ULONG GetColumns() const { return columns_; }
  ULONG GetKept() const { return kept_; }
  bool IsTransposed() const { return transposed_; }

  // New matrices the caller owns (views on).
  Matrix* GenU();
  Matrix* GenV();
  Matrix* GenS();
  Matrix* GetPInv(float tol);
  // Columns s_i u_i of the first n factors; n = 0 or above the kept factors means all of them.
  Matrix* GetBestiScores(ULONG n);
  // The projection X Vₙ Vₙᵀ.
  Matrix* GetBestiSRes(Matrix* X, ULONG n);
  Matrix* GetUY(Matrix* Y);
  Matrix* Getyh(Matrix* X);
  // X -= T Vₙᵀ in place: X becomes its residual after n factors.
  bool GetBestiRes(Matrix* X, ULONG n);
  // The optimal factor count by the indicator function over the squared singular values of the
  // kept factors, level being their total (-1: their sum); 0 before the decomposition is fitted.
  ULONG GetBesti(SCALING scaling, double level, bool flag);

  // The decomposition's own U, S (the singular values on the diagonal) and V: the caller
  // neither keeps nor releases them beyond the decomposition's life.
  Matrix* GetU() { return u_; }
  Matrix* GetS() { return w_; }
  Matrix* GetLoadings() { return v_; }

 private:
  class Work;
  ULONG factors(ULONG n) const { return n == 0 || n > kept_ ? kept_ : n; }
  bool Decompose();
  bool SortValues();

  ULONG kept_;
  ULONG k_;
  ULONG rows_;
  ULONG columns_;
  bool transposed_;
  bool ran_;
  bool fitted_;
  double totalVar_;
  Matrix* u_;
  Matrix* v_;
  Matrix* w_;
};
