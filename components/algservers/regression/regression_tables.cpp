/*
 * Condenses the fitted and left-out predictions of one Y into the error and variance tables and
 * picks a factor count from them. Row a of each table stands for a + 1 factors. OptimalFactors
 * takes its PRESS from the second column of the table ErrorsTable builds, so the column order
 * there matters to both.
 */
#include "components/algservers/regression/regression_tables.h"

#include <algorithm>
#include <cmath>

#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr double kMissing = 1e38;

// A constant column has no spread and yields 0 instead of a division by zero.
double Correlation(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
  const Eigen::VectorXd ca = a.array() - a.mean(), cb = b.array() - b.mean();
  const double d = ca.norm() * cb.norm();
  return d > 0 ? ca.dot(cb) / d : 0.0;
}

// Vector counts from 1 where Eigen counts from 0, and the values narrow to float.
Vector ToVector(const Eigen::VectorXd& v) {
  Vector out(static_cast<ULONG>(v.size()), 0);
  for (Eigen::Index i = 0; i < v.size(); ++i) out.Set(static_cast<ULONG>(i + 1), static_cast<float>(v(i)));
  return out;
}

}  // namespace

Eigen::MatrixXd ErrorsTable(const Eigen::VectorXd& y, const Eigen::MatrixXd& fitted, const Eigen::MatrixXd& validated) {
  const Eigen::Index k = fitted.cols();
  const double n = double(y.size());
  // An empty or misshapen validated matrix counts as no validation.
  const bool val = validated.cols() == k && validated.rows() == y.size() && k > 0;
  Eigen::MatrixXd t(k, 6);
  for (Eigen::Index a = 0; a < k; ++a) {
    // Residuals 1, -1, 2 and 0 give a sum of squares of 6 and a root mean square of sqrt(6 / 4) =
    // 1.22.
    const double cal = (fitted.col(a) - y).squaredNorm();
    t(a, 3) = std::sqrt(cal / n);
    t(a, 4) = cal;
    t(a, 5) = Correlation(fitted.col(a), y);
    if (val) {
      const double press = (validated.col(a) - y).squaredNorm();
      t(a, 0) = std::sqrt(press / n);
      t(a, 1) = press;
      t(a, 2) = Correlation(validated.col(a), y);
    } else {
      t(a, 0) = t(a, 3);
      t(a, 1) = t(a, 2) = kMissing;
    }
  }
  return t;
}

// Captured variances 6 and 3 of a total of 10 give the rows 6, 60, 60 and 3, 30, 90.
Eigen::MatrixXd VarianceTable(const Eigen::VectorXd& captured, double total) {
  Eigen::MatrixXd t(captured.size(), 3);
  double sum = 0;
  for (Eigen::Index a = 0; a < captured.size(); ++a) {
    sum += captured(a);
    t(a, 0) = captured(a);
    t(a, 1) = total > 0 ? 100.0 * captured(a) / total : 0.0;
    t(a, 2) = total > 0 ? 100.0 * sum / total : 0.0;
  }
  return t;
}

unsigned OptimalFactors(unsigned samples, unsigned variables, SCALING scaling, float probability,
                        const Eigen::MatrixXd& errors, bool validated, const Eigen::VectorXd& captured, double total) {
  const unsigned k = unsigned(errors.rows());
  // Leaving here also protects the clamp below, whose upper bound must not fall under 1.
  if (k == 0) return 0;
  unsigned best = 0;
  // Without validation the PRESS column holds 1e38 throughout, so the choice rests on the captured
  // variances.
  if (validated) {
    Vector press = ToVector(errors.col(1));
    best = OptFact(samples, variables, scaling, press, probability);
  } else {
    Vector ev = ToVector(captured);
    best = MalTest(samples, variables, scaling, total, ev, false);
  }
  return std::clamp(best, 1u, k);
}
