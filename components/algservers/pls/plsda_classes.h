#pragma once
// The class coding of PLS discriminant analysis and its class tables: the classes of a class
// column are its distinct values ascending, each coded as a 0/1 dummy Y; a sample's best and
// next-best classes come from the dummy predictions and the outlier probabilities.
#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace plsda {

// The missing value; one that crossed the server boundary arrives as the float 1e38, a little
// below the double, so anything from that on (or not finite) is none.
constexpr double kNoClass = 1e38;
inline bool HasClass(double v) { return std::isfinite(v) && std::abs(v) < double(1e38f); }

struct ClassCoding {
  Eigen::VectorXd values;  // ascending
  Eigen::VectorXd sizes;   // members of each
};

// The classes of a training column. Refused with a text for a missing value, a 0 (the tables'
// "none") or fewer than two classes, out unchanged.
bool CodeClasses(const Eigen::VectorXd& column, ClassCoding& out, std::string& error);

// n x C: 1 where the sample's value is class c's; a sample without a value gets kNoClass.
Eigen::MatrixXd DummyY(const Eigen::VectorXd& column, const Eigen::VectorXd& values);

// The count of each class from asked (one entry per class, 0 for the class's optimal count
// best), each within 1..limit. Refused with a text.
bool ChosenFactors(const Eigen::VectorXd& asked, const std::vector<unsigned>& best, unsigned limit,
                   std::vector<unsigned>& out, std::string& error);

// n x 2 from the n x C dummy predictions and F-ratio probabilities: the class values of the
// best and next-best candidates, 0 for none.
Eigen::MatrixXd AssignClasses(const Eigen::MatrixXd& predicted, const Eigen::MatrixXd& probability,
                              const Eigen::VectorXd& values, double limit);

// C (+ 1 with unmodelled) x (C + 1): samples by actual class (a last row for values that are no
// class) and best class (a last column for none); samples without a value are not counted.
Eigen::MatrixXd Misclassification(const Eigen::MatrixXd& assigned, const Eigen::VectorXd& actual,
                                  const Eigen::VectorXd& values, bool unmodelled);

}  // namespace plsda
