/*
 * Picks variables one at a time by how well they separate the classes. Each round gathers
 * per-class figures for the columns of X, turns them into one weight per column, takes the column
 * of the largest weight and projects it out of X, so that the next round scores only what is left.
 * The caller gets X back changed, even when a later round fails. The two weight routines can also
 * be called alone; they only read X, and their 0 for failure ends a selection with null.
 */
#include "ondrel/selection/feature_weight.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

constexpr ULONG kErrClasses = 20025;
constexpr double kVarianceFloor = 1e-8;
constexpr double kSumTolerance = 1e-9;
constexpr double kCountTolerance = 1.1920929e-7;

// Per class (ascending value) and variable: count, sum, sum of squares, mean and variance.
struct ClassFigures {
  double count;
  Eigen::RowVectorXd sum, squares, mean, variance;
};

// Classes are told apart by their exact float value. A length mismatch returns false without
// declaring an error, unlike the two refusals below.
bool classFigures(const char* source, Matrix& X, Vector& y, std::vector<ClassFigures>& out) {
  const ULONG n = X.GetRows();
  if (y.Size() != n) return false;
  std::map<float, std::vector<ULONG>> rows;
  for (ULONG i = 1; i <= n; ++i) rows[y.Get(i)].push_back(i - 1);
  size_t smallest = n;
  for (auto& c : rows) smallest = std::min(smallest, c.second.size());
  const char* refusal = rows.size() < 2 ? "The number of classes" : smallest < 2 ? "The smallest class size" : nullptr;
  if (refusal) {
    err_Declare(source, ERR_ERROR, kErrClasses, 2, ERR_PARAM_STRING, refusal, ERR_PARAM_INT, 1);
    return false;
  }
  const Eigen::MatrixXd x = matrix_eigen::ToDouble(X);
  for (auto& c : rows) {
    Eigen::MatrixXd part(c.second.size(), x.cols());
    for (size_t k = 0; k < c.second.size(); ++k) part.row(Eigen::Index(k)) = x.row(Eigen::Index(c.second[k]));
    ClassFigures f;
    f.count = double(c.second.size());
    f.sum = part.colwise().sum();
    f.squares = part.colwise().squaredNorm();
    f.mean = f.sum / f.count;
    // The division by count - 1 is why a class of one sample is refused above. The floor keeps a
    // column that is constant within both classes of a pair from dividing by zero later.
    f.variance = ((part.rowwise() - f.mean).colwise().squaredNorm() / (f.count - 1)).cwiseMax(kVarianceFloor);
    out.push_back(f);
  }
  return true;
}

// Numbers count from 1, so the 0 for a matrix without columns reads as a failure to the callers.
ULONG firstMax(const Eigen::RowVectorXd& weight) {
  Eigen::Index best = 0;
  for (Eigen::Index j = 1; j < weight.size(); ++j)
    if (weight(j) > weight(best)) best = j;
  return weight.size() ? static_cast<ULONG>(best + 1) : 0;
}

double range(Matrix& X) { return std::fabs(double(X.MaxNoMT()) - X.MinNoMT()); }

void declareNoRange() { err_Declare("SelectFeatureWeight", ERR_ERROR, kErrZeroDivisor, 0); }

// Column best is taken out, then every column loses its part along v.
void deflate(Matrix& X, ULONG best, const Eigen::VectorXd& v, double vv) {
  // Zeroing outright leaves no rounding residue of the chosen column for a later round to pick. It
  // also means v has to be a copy, not a view of this column.
  X.FillCol(best, 0);
  auto x = matrix_eigen::View(X);
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    // With v = (1, 1) and a column (3, 1), f is 4 / 2 = 2 and (1, -1) remains, orthogonal to v.
    const double f = v.dot(x.col(j).cast<double>()) / vv;
    x.col(j) = (x.col(j).cast<double>() - f * v).cast<float>();
  }
}

}  // namespace

ULONG FisherWeightMaxIdx(Matrix* X, Vector* classes) {
  std::vector<ClassFigures> f;
  if (!X || !classes || !classFigures("FisherWeightMaxIdx", *X, *classes, f)) return 0;
  Eigen::RowVectorXd weight = Eigen::RowVectorXd::Zero(X->GetCols());
  for (size_t k = 0; k < f.size(); ++k)
    for (size_t l = k + 1; l < f.size(); ++l) {
      const Eigen::RowVectorXd s = f[k].variance + f[l].variance;
      if ((s.array() <= kSumTolerance).any()) return 0;
      // Class means 1 and 3 with variances 0.5 each add 4 / 1 = 4; the contributions of the class
      // pairs are summed.
      weight.array() += (f[k].mean - f[l].mean).array().square() / s.array();
    }
  return firstMax(weight);
}

ULONG VarianceWeightMaxIdx(Matrix* X, Vector* classes) {
  std::vector<ClassFigures> f;
  if (!X || !classes || !classFigures("VarianceWeightMaxIdx", *X, *classes, f)) return 0;
  // Starts at one because the pairs multiply here; a column of zeros drops to weight 0.
  Eigen::RowVectorXd weight = Eigen::RowVectorXd::Ones(X->GetCols());
  for (size_t k = 0; k < f.size(); ++k)
    for (size_t l = k + 1; l < f.size(); ++l) {
      const Eigen::RowVectorXd s = f[k].variance + f[l].variance;
      if ((s.array() <= kSumTolerance).any() || f[k].count <= kCountTolerance) return 0;
      // The mean squared difference between a sample of one class and a sample of the other. For
      // {0, 2} and {4, 6} it is 26 + 2 - 10 = 18, and with variances 2 and 2 the factor becomes 2
      // * 18 / 4 = 9.
      const Eigen::ArrayXXd between = f[l].squares.array() / f[l].count + f[k].squares.array() / f[k].count -
                                      2 * f[k].sum.array() * f[l].sum.array() / (f[k].count * f[l].count);
      weight.array() *= 2 * between / s.array();
      if ((weight.array().abs() >= 1e38).any()) return 0;
    }
  return firstMax(weight);
}

Vector* SelectFeatureWeight(Matrix* X, Vector* classes, unsigned a, int kind) {
  if (!X || !classes) return nullptr;
  const double r0 = range(*X);
  if (r0 <= 1e-24) {
    declareNoRange();
    return nullptr;
  }
  std::vector<ULONG> chosen;
  for (unsigned i = 1; i <= a; ++i) {
    const ULONG best = kind ? VarianceWeightMaxIdx(X, classes) : FisherWeightMaxIdx(X, classes);
    if (best == 0) return nullptr;
    chosen.push_back(best);
    const Eigen::VectorXd v = matrix_eigen::View(*X).col(Eigen::Index(best - 1)).cast<double>();
    const double vv = v.squaredNorm();
    // A chosen column of zeros would make deflate divide by zero.
    if (vv <= 1e-24) {
      declareNoRange();
      return nullptr;
    }
    deflate(*X, best, v, vv);
    if (range(*X) / r0 < 1e-6) break;
  }
  auto result = std::make_unique<Vector>(static_cast<ULONG>(chosen.size()), 0);
  for (size_t i = 0; i < chosen.size(); ++i) result->Set(static_cast<ULONG>(i + 1), static_cast<float>(chosen[i]));
  return result.release();
}

}  // namespace ondrel
