/*
 * Turns a column of class numbers into the 0/1 Y block of a discriminant model and turns
 * predictions back into classes. CodeClasses finds the classes and DummyY codes samples against
 * them. After prediction, ChosenFactors settles a factor count per class, AssignClasses picks two
 * classes per sample and Misclassification counts them against the actual ones. The column order
 * of the class values ties these steps together, and 0 means no class throughout.
 */
#include "components/algservers/pls/plsda_classes.h"

#include <algorithm>
#include <cmath>

namespace plsda {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// The position of v among the class values, or -1.
Eigen::Index ClassOf(double v, const Eigen::VectorXd& values) {
  // Compares exactly, so a class matches only if it is the same number, with no tolerance.
  for (Eigen::Index c = 0; c < values.size(); ++c)
    if (values(c) == v) return c;
  return -1;
}

}  // namespace

bool CodeClasses(const Eigen::VectorXd& column, ClassCoding& out, std::string& error) {
  std::vector<double> sorted(column.data(), column.data() + column.size());
  // Must come before the sort: a NaN has no place in the order that std::sort relies on.
  if (std::any_of(sorted.begin(), sorted.end(), [](double v) { return !HasClass(v); }))
    return Refuse(error, "The class variable has no value for an included sample.");
  // The class tables give 0 for no class, so 0 cannot be one.
  if (std::find(sorted.begin(), sorted.end(), 0.0) != sorted.end())
    return Refuse(error, "The class variable holds 0 for an included sample; 0 is no class.");
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> values, sizes;
  // Equal values stand together after the sort, so a change of value opens a new class. The column
  // 3, 1, 3, 2 gives the values 1, 2, 3 with sizes 1, 1, 2.
  for (double v : sorted) {
    if (values.empty() || v != values.back()) {
      values.push_back(v);
      sizes.push_back(0);
    }
    sizes.back() += 1;
  }
  if (values.size() < 2) return Refuse(error, "A PLS-DA run needs at least two classes in the class variable.");
  out.values = Eigen::Map<Eigen::VectorXd>(values.data(), Eigen::Index(values.size()));
  out.sizes = Eigen::Map<Eigen::VectorXd>(sizes.data(), Eigen::Index(sizes.size()));
  return true;
}

// A value that is none of the classes gets a row of zeros, unlike a missing one. With classes 1,
// 2, 3 a sample of class 2 gives 0, 1, 0.
Eigen::MatrixXd DummyY(const Eigen::VectorXd& column, const Eigen::VectorXd& values) {
  Eigen::MatrixXd y(column.size(), values.size());
  for (Eigen::Index i = 0; i < column.size(); ++i)
    for (Eigen::Index c = 0; c < values.size(); ++c)
      y(i, c) = HasClass(column(i)) ? (column(i) == values(c) ? 1.0 : 0.0) : kNoClass;
  return y;
}

bool ChosenFactors(const Eigen::VectorXd& asked, const std::vector<unsigned>& best, unsigned limit,
                   std::vector<unsigned>& out, std::string& error) {
  if (size_t(asked.size()) != best.size())
    return Refuse(error, "The factor counts are not one per class of the " + std::to_string(best.size()) + ".");
  std::vector<unsigned> chosen(best.size());
  for (size_t c = 0; c < best.size(); ++c) {
    const double k = asked(Eigen::Index(c));
    // The negated range also catches a NaN, and the floor test refuses fractions such as 2.5.
    if (!(k >= 0 && k <= limit) || k != std::floor(k))
      return Refuse(error, "The factor count of class " + std::to_string(c + 1) + " lies outside 0.." +
                               std::to_string(limit) + ".");
    chosen[c] = k == 0 ? best[c] : unsigned(k);
  }
  // Handed over only when each count has passed, so out is unchanged on refusal.
  out = std::move(chosen);
  return true;
}

Eigen::MatrixXd AssignClasses(const Eigen::MatrixXd& predicted, const Eigen::MatrixXd& probability,
                              const Eigen::VectorXd& values, double limit) {
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(predicted.rows(), 2);
  for (Eigen::Index i = 0; i < predicted.rows(); ++i) {
    Eigen::Index first = -1, second = -1;
    for (Eigen::Index c = 0; c < predicted.cols(); ++c) {
      const double y = predicted(i, c);
      // A candidate needs a prediction of at least 0.5 and a probability within the limit; a NaN
      // in either rules it out.
      if (!(y >= 0.5 && HasClass(y)) || !(probability(i, c) <= limit)) continue;
      // A new best pushes the old one to second place. Predictions 0.7, 0.9, 0.6 end with the
      // second class first and the first class second. On a tie the earlier class stays ahead.
      if (first < 0 || y > predicted(i, first)) {
        second = first;
        first = c;
      } else if (second < 0 || y > predicted(i, second)) {
        second = c;
      }
    }
    if (first >= 0) out(i, 0) = values(first);
    if (second >= 0) out(i, 1) = values(second);
  }
  return out;
}

Eigen::MatrixXd Misclassification(const Eigen::MatrixXd& assigned, const Eigen::VectorXd& actual,
                                  const Eigen::VectorXd& values, bool unmodelled) {
  const Eigen::Index n = values.size();
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(n + (unmodelled ? 1 : 0), n + 1);
  for (Eigen::Index i = 0; i < actual.size() && i < assigned.rows(); ++i) {
    if (!HasClass(actual(i))) continue;
    Eigen::Index row = ClassOf(actual(i), values);
    if (row < 0 && !unmodelled) continue;
    if (row < 0) row = n;
    // An assigned 0 means none and goes to the last column. With two classes, a sample of the
    // second one assigned to the first adds to row 1, column 0.
    const Eigen::Index col = assigned(i, 0) != 0 ? ClassOf(assigned(i, 0), values) : -1;
    out(row, col < 0 ? n : col) += 1;
  }
  return out;
}

}  // namespace plsda
