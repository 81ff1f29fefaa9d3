/*
 * Scores every column by how well it separates the classes and returns the 1-based number of the
 * best one, or 0 when there is none. Both scores start from the same per-class figures and combine
 * them over every pair of classes: Fisher adds the pair terms, the variance weight multiplies
 * them. SelectFeatureWeight calls one of them again for each pick, on a table from which the
 * earlier picks have been removed.
 */
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "components/ranking/variable_selection.h"

namespace ranking {
namespace {

using Eigen::Index;

// Variances are raised to this floor so a column constant within a class still divides.
constexpr double kLeastVariance = 1e-8;

// Per class: its size and, over every column, the sum, the sum of squares, the mean and the variance.
struct ClassFigures {
  double size = 0;
  Eigen::RowVectorXd sum, squares, mean, variance;
};

// The classes in ascending value, or an empty list with the reason in failure.
std::vector<ClassFigures> classFigures(const Eigen::MatrixXd& X, const Eigen::VectorXd& classes, std::string& failure) {
  std::map<double, std::vector<Index>> rows;
  // Rows are grouped by exact class value; if the table and the class vector differ in length, the
  // surplus is ignored.
  for (Index i = 0; i < classes.size() && i < X.rows(); ++i) rows[classes(i)].push_back(i);
  size_t smallest = rows.empty() ? 0 : X.rows();
  for (const auto& entry : rows) smallest = std::min(smallest, entry.second.size());
  if (rows.size() < 2) {
    failure = "The number of classes must be greater than 1.";
    return {};
  }
  // The variance below divides by the class size less one, so a class of one row cannot be used.
  if (smallest < 2) {
    failure = "The smallest class size must be greater than 1.";
    return {};
  }
  std::vector<ClassFigures> out;
  for (const auto& entry : rows) {
    const Eigen::MatrixXd part = X(entry.second, Eigen::all);
    ClassFigures f;
    f.size = static_cast<double>(part.rows());
    f.sum = part.colwise().sum();
    f.squares = part.colwise().squaredNorm();
    f.mean = f.sum / f.size;
    f.variance = ((part.rowwise() - f.mean).colwise().squaredNorm() / (f.size - 1)).cwiseMax(kLeastVariance);
    out.push_back(std::move(f));
  }
  return out;
}

// Only a strictly larger weight replaces the best, so the first column wins a tie. Counting from 1
// leaves 0 free to mean no column.
int firstLargest(const Eigen::RowVectorXd& weight) {
  Index best = 0;
  for (Index j = 1; j < weight.size(); ++j)
    if (weight(j) > weight(best)) best = j;
  return static_cast<int>(best + 1);
}

}  // namespace

int FisherWeightMaxIdx(const Eigen::MatrixXd& X, const Eigen::VectorXd& classes, std::string& failure) {
  const std::vector<ClassFigures> c = classFigures(X, classes, failure);
  if (c.empty() || X.cols() == 0) return 0;
  Eigen::RowVectorXd weight = Eigen::RowVectorXd::Zero(X.cols());
  // Each pair adds the squared difference of the means over the summed variances: means 1 and 3
  // with variances of 0.5 add 4 / 1 = 4.
  for (size_t k = 0; k < c.size(); ++k)
    for (size_t l = k + 1; l < c.size(); ++l)
      weight.array() += (c[k].mean - c[l].mean).array().square() / (c[k].variance + c[l].variance).array();
  return firstLargest(weight);
}

int VarianceWeightMaxIdx(const Eigen::MatrixXd& X, const Eigen::VectorXd& classes, std::string& failure) {
  const std::vector<ClassFigures> c = classFigures(X, classes, failure);
  if (c.empty() || X.cols() == 0) return 0;
  // The pair terms are multiplied, so the start is one, not zero.
  Eigen::RowVectorXd weight = Eigen::RowVectorXd::Ones(X.cols());
  for (size_t k = 0; k < c.size(); ++k)
    for (size_t l = k + 1; l < c.size(); ++l) {
      // The mean squared difference between a row of one class and a row of the other, without
      // visiting the row pairs. For {0, 2} and {4, 6} it is 26 + 2 - 2 * 1 * 5 = 18, the average
      // of 16, 36, 4 and 16. With both variances 2 the factor is 2 * 18 / 4 = 9.
      const Eigen::ArrayXXd spread = c[l].squares.array() / c[l].size + c[k].squares.array() / c[k].size -
                                     2 * c[k].sum.array() * c[l].sum.array() / (c[k].size * c[l].size);
      weight.array() *= 2 * spread / (c[k].variance + c[l].variance).array();
    }
  // A product over many pairs can overflow, and infinite weights could no longer be ranked.
  if (!weight.allFinite()) {
    failure = "The variance weights are too large to compare.";
    return 0;
  }
  return firstLargest(weight);
}

}  // namespace ranking
