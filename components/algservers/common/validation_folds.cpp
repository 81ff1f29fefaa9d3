/*
 * Splits sample positions into left-out sets and cuts matrices along them. ValidationFolds checks
 * the request and hands it to one of three helpers, for blocks, steps or class values; a refusal
 * sets the error text and leaves folds as they were. A caller then passes each fold to
 * TrainingRows for the rows to fit on and to FoldRows for the rows held back. Both rely on
 * positions counting the rows of the same matrix.
 */
#include "components/algservers/common/validation_folds.h"

#include <algorithm>
#include <map>

namespace {

bool Refuse(std::string& error, const char* text) {
  error = text;
  return false;
}

std::vector<Fold> Blocks(Eigen::Index n, Eigen::Index l) {
  std::vector<Fold> folds;
  // With n 7 and l 3 the blocks start at 0, 3 and 6, and the min cuts the last to {6}. l must be
  // above 0 or first would never advance.
  for (Eigen::Index first = 0; first < n; first += l) {
    Fold fold;
    for (Eigen::Index i = first; i < std::min(n, first + l); ++i) fold.push_back(i);
    folds.push_back(std::move(fold));
  }
  return folds;
}

std::vector<Fold> Steps(Eigen::Index n, Eigen::Index l) {
  // Ceiling division: n 10 and l 3 give 12 / 3 = 4. As l is at least 1, s never exceeds n and no
  // subset stays empty.
  const Eigen::Index s = (n + l - 1) / l;
  std::vector<Fold> folds(static_cast<size_t>(s));
  for (Eigen::Index i = 0; i < n; ++i) folds[static_cast<size_t>(i % s)].push_back(i);
  return folds;
}

bool Classes(const Eigen::VectorXd& classes, Eigen::Index n, std::vector<Fold>& folds, std::string& error) {
  if (classes.size() == 0) return Refuse(error, "Class validation needs an active class variable");
  if (classes.size() != n) return Refuse(error, "The class-validation values do not match the included samples.");
  // The map's order makes the folds ascend by class value, and pushing i in order makes each fold
  // ascend. Values group only when exactly equal as doubles.
  std::map<double, Fold> byValue;
  for (Eigen::Index i = 0; i < n; ++i) byValue[classes(i)].push_back(i);
  // Leaving out the one class would leave no training samples.
  if (byValue.size() < 2) return Refuse(error, "Class validation needs at least two class values.");
  folds.clear();
  for (auto& entry : byValue) folds.push_back(std::move(entry.second));
  return true;
}

}  // namespace

bool ValidationFolds(VALIDATING kind, Eigen::Index samples, unsigned leaveOut, const Eigen::VectorXd& classes,
                     std::vector<Fold>& folds, std::string& error) {
  // Class validation goes first because it ignores leaveOut, which may then be 0.
  if (kind == VALIDATING_CLASS) return Classes(classes, samples, folds, error);
  if (kind != VALIDATING_CROSS && kind != VALIDATING_STEP) return Refuse(error, "Unknown validation method.");
  // Zero would divide by zero in Steps, and a leave-out of all samples would empty the training
  // set. What passes gives at least two folds.
  if (leaveOut == 0 || Eigen::Index(leaveOut) >= samples)
    return Refuse(error, "The leave-out number must be at least 1 and below the number of samples.");
  folds = kind == VALIDATING_CROSS ? Blocks(samples, leaveOut) : Steps(samples, leaveOut);
  return true;
}

Eigen::MatrixXd TrainingRows(const Eigen::MatrixXd& x, const Fold& fold) {
  Eigen::MatrixXd out(x.rows() - Eigen::Index(fold.size()), x.cols());
  // f walks the fold in step with i, so the fold must be ascending, without repeats and within x:
  // the height of out is set beforehand from its size.
  size_t f = 0;
  Eigen::Index r = 0;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    if (f < fold.size() && fold[f] == i) {
      ++f;
      continue;
    }
    out.row(r++) = x.row(i);
  }
  return out;
}

Eigen::MatrixXd FoldRows(const Eigen::MatrixXd& x, const Fold& fold) {
  Eigen::MatrixXd out(Eigen::Index(fold.size()), x.cols());
  for (size_t f = 0; f < fold.size(); ++f) out.row(Eigen::Index(f)) = x.row(fold[f]);
  return out;
}
