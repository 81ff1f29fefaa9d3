#include "velmar/numerics/model_statistics.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <vector>

#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace me = matrix_eigen;
using Eigen::MatrixXd;

namespace {

bool centres(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER; }
bool divides(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_VARIANCE; }
bool scales(SCALING s) { return centres(s) || divides(s) || s == SCALING_RANGE; }
bool hasCells(Matrix* X) { return X->GetCols() && X->GetRows(); }

// Keeps divisors away from zero: a tiny value of either sign becomes +kZeroTolerance, while a
// larger negative one passes unchanged.
double floored(double x) { return std::fabs(x) <= kZeroTolerance ? kZeroTolerance : x; }

ULONG zeroDeviations(Vector& factor) {
  ULONG n = 0;
  for (ULONG i = 1; i <= factor.Size(); ++i)
    if (std::fabs(factor.Get(i)) <= kZeroTolerance) ++n;
  return n;
}

// The first k factor columns of a scores or loadings table, in double.
MatrixXd factors(Matrix* m, unsigned k) { return me::ToDouble(*m).leftCols(k); }

bool factorsFit(Matrix* P, Matrix* T, unsigned k) {
  return P && T && k <= P->GetCols() && k <= T->GetCols();
}

}  // namespace

bool ColScaleData(SCALING s, Matrix* X, Vector* offset, Vector* factor) {
  if (!scales(s)) return true;
  if (!X || !offset || !factor || !hasCells(X)) return false;
  if (s == SCALING_RANGE) return X->ColRngScale(offset, factor);
  if (centres(s) && !X->ColMeanCenter(offset)) return false;
  if (!divides(s)) return true;
  if (!X->ColVarNorm(factor)) return false;
  // The test follows the scaling, so when it fails under autoscaling X has already been centred.
  if (ULONG constant = zeroDeviations(*factor)) {
    err_Declare("MathLib ColScaleData", ERR_ERROR, kErrZeroVariance, 2, ERR_PARAM_UNSIGNED,
                static_cast<unsigned>(X->GetRows()), ERR_PARAM_UNSIGNED, static_cast<unsigned>(constant));
    return false;
  }
  return true;
}

bool ColUnscaleData(SCALING s, Matrix* X, Vector* offset, Vector* factor) {
  if (!scales(s)) return true;
  if (!X || !offset || !factor) return false;
  if (s == SCALING_RANGE) return hasCells(X) && X->InvColRngScale(offset, factor);
  // Undoing runs backwards: with mean 5 and deviation 2, 9 was scaled to 2 and returns as 2 * 2,
  // then + 5.
  if (divides(s) && !X->InvColVarNorm(factor)) return false;
  return !centres(s) || X->InvColMeanCenter(offset);
}

bool SEP(Vector& y, Vector& yhat, VALTYPE kind, float* err, float* press, unsigned k, SCALING s) {
  const LONG n = static_cast<LONG>(y.Size());
  if (n == 0 || y.Size() != yhat.Size() || !err || !press) return false;
  const float d = y.Distance(&yhat);
  *press = d * d;
  // For n 10, k 3 and a centred kind, 10 - 3 - 1 leaves 6 degrees of freedom, so d = 6 gives about
  // 2.45; by count it is 6 / sqrt(10), about 1.90. Another kind leaves err unwritten.
  if (kind == VALTYPE_DEGREES_OF_FREEDOM) {
    // Signed: more factors than samples leaves no degrees of freedom rather than billions.
    const int64_t dof = int64_t(n) - k - (centres(s) ? 1 : 0);
    *err = dof > 0 ? static_cast<float>(d / std::sqrt(double(dof))) : 0.0f;
  } else if (kind == VALTYPE_COUNT) {
    *err = static_cast<float>(d / std::sqrt(double(n)));
  }
  return true;
}

bool GetCorrCoeff(Vector& a, Vector& b, float* r) {
  if (!r || a.Size() != b.Size()) return false;
  const ULONG n = a.Size();
  *r = 0;
  if (n < 2) return true;
  Eigen::VectorXd x(n), y(n);
  for (ULONG i = 0; i < n; ++i) {
    x(i) = a.Cells()[i];
    y(i) = b.Cells()[i];
  }
  x.array() -= x.mean();
  y.array() -= y.mean();
  // 1, 2, 3 against 2, 4, 6 gives variances 1 and 4 and covariance 2, so r = 2 / sqrt(4) = 1. The
  // floor keeps a constant vector from dividing by zero.
  const double va = floored(x.squaredNorm() / (n - 1)), vb = floored(y.squaredNorm() / (n - 1));
  const double cov = floored(x.dot(y) / (n - 1));
  *r = static_cast<float>(cov / std::sqrt(va * vb));
  return true;
}

bool GetResiduals(Matrix* E, Matrix* X, Matrix* P, Matrix* T, unsigned k) {
  // The product has T's rows and P's rows as its shape, which must match X: scores of 100 by 2 and
  // loadings of 5 by 2 suit a table of 100 by 5.
  if (!E || !X || !factorsFit(P, T, k) || X->GetCols() != P->GetRows() || X->GetRows() != T->GetRows()) return false;
  return me::Store(*E, me::ToDouble(*X) - factors(T, k) * factors(P, k).transpose());
}

bool GetXReconstructed(Matrix* Xr, Matrix* P, Matrix* T, unsigned k) {
  if (!Xr || !factorsFit(P, T, k)) return false;
  return me::Store(*Xr, factors(T, k) * factors(P, k).transpose());
}

bool GetXReconstructed(Matrix* D, Matrix* A, Matrix* B) {
  if (!D || !A || !B || A->GetCols() != B->GetCols() || A->GetRows() != B->GetRows()) return false;
  return me::Store(*D, me::ToDouble(*B) - me::ToDouble(*A));
}

Matrix* GetTestScores(Matrix* X, Matrix* V, unsigned k) {
  if (!X || !V || k > V->GetCols()) return nullptr;
  const ULONG all = V->GetCols();
  if (k) V->LimitColumns(k);
  Matrix* scores = new Matrix(true);
  if (NoMemoryFor(scores, "MathLib GetTestScores")) return nullptr;
  const bool ok = scores->Mul(X, V);
  V->LimitColumns(all);
  if (ok) return scores;
  delete scores;
  return nullptr;
}

float ComputeModelRSD(unsigned n, unsigned m, unsigned k, float total, float explained) {
  const double left = double(total) - explained;
  // Tested before the degrees of freedom, so a full model with k = m and nothing left returns 0
  // instead of kMissingFloat.
  if (left == 0 || (total != 0 && std::fabs(left / total) <= kFloatTolerance)) return 0;
  // Signed, so k above m gives a negative count. With n 10, m 5, k 2 and 30 left, sqrt(30 / 30) =
  // 1.
  const double dof = double(n) * (int64_t(m) - int64_t(k));
  if (dof <= 0 || left < 0) return kMissingFloat;
  return static_cast<float>(std::sqrt(left / dof));
}

bool CalcVarPerCum(Matrix* V, double total) {
  if (!V || V->GetCols() == 0) return false;
  const ULONG rows = V->GetRows();
  if (total == -1) total = V->ColSum(1);
  total = floored(total);
  if (!V->Resize(3, rows)) return false;
  float cumulative = 0;
  for (ULONG r = 1; r <= rows; ++r) {
    // Variances 6, 3, 1 give 60, 30, 10 percent and 60, 90, 100 cumulative. Column 1 is read after
    // the resize, so Resize must keep its cells.
    const float percent = static_cast<float>(V->Get(1, r) / total * 100);
    cumulative += percent;
    V->Set(2, r, percent);
    V->Set(3, r, cumulative);
  }
  return true;
}

Matrix* GenCorrelationMatrix(Matrix* X) {
  if (!X || !hasCells(X)) return nullptr;
  bool allConstant = true;
  for (ULONG c = 1; c <= X->GetCols() && allConstant; ++c) {
    Vector column(X, c);
    allConstant = column.CountMatching(column.Get(1)) == LONG(X->GetRows());
  }
  if (allConstant) {
    DeclareNumericError("MathLib GenCorrelationMatrix", kErrAllColumnsConstant);
    return nullptr;
  }
  Matrix cov;
  if (!cov.ColCov(X)) return nullptr;
  const ULONG p = cov.GetCols();
  Matrix* r = new Matrix(p, p, true);
  if (NoMemoryFor(r, "MathLib GenCorrelationMatrix")) return nullptr;
  for (ULONG j = 1; j <= p; ++j) {
    r->Set(j, j, 1.0f);
    for (ULONG k = j + 1; k <= p; ++k) {
      // Covariance 2 with variances 1 and 4 gives 2 / sqrt(4) = 1. The floor covers a constant
      // column, whose variance is 0; the value is computed once and mirrored.
      const double value = cov.Get(k, j) / floored(std::sqrt(double(cov.Get(k, k)) * cov.Get(j, j)));
      r->Set(k, j, static_cast<float>(value));
      r->Set(j, k, static_cast<float>(value));
    }
  }
  return r;
}

Matrix* GetSlvClassInfo(Vector* cv) {
  if (!cv || cv->Size() == 0) return nullptr;
  std::vector<float> sorted(cv->Size());
  cv->CopyContents(sorted.data());
  // Sorting puts equal values side by side, so one pass counts them: 2, 1, 2, 5 gives 1 once, 2
  // twice and 5 once.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<float, ULONG>> classes;
  for (float v : sorted) {
    if (classes.empty() || classes.back().first != v)
      classes.push_back({v, 1});
    else
      ++classes.back().second;
  }
  Matrix* table = new Matrix(2, static_cast<ULONG>(classes.size()), true);
  if (NoMemoryFor(table, "MathLib GetSlvClassInfo")) return nullptr;
  for (ULONG i = 0; i < classes.size(); ++i) {
    table->Set(1, i + 1, classes[i].first);
    table->Set(2, i + 1, static_cast<float>(classes[i].second));
  }
  return table;
}

Vector* XlateClassNameToClassInx(Vector* classes, Vector* values, int flag) {
  if (!values) return nullptr;
  Matrix* table = GetSlvClassInfo(classes);
  if (!table) return nullptr;
  Vector* index = new Vector(values->Size(), 0);
  if (NoMemoryFor(index, "MathLib XlateClassNameToClassInx")) {
    delete table;
    return nullptr;
  }
  for (ULONG i = 1; i <= values->Size(); ++i) {
    ULONG row = 0;
    for (ULONG r = 1; r <= table->GetRows() && !row; ++r)
      if (table->Get(1, r) == values->Get(i)) row = r;
    // Classes 2 and 5 put value 5 at row 2 and leave 3 without a row. With flag 0 that is written
    // as 0; otherwise the element keeps its initial value.
    if (row || flag == 0) index->Set(i, static_cast<float>(row));
  }
  delete table;
  return index;
}
