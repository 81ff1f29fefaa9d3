#pragma once
// The left-out sets of a validated run, the same in every server. Over the n included samples in
// order with leave-out l: cross validation leaves out ceil(n / l) contiguous blocks of l (the
// last shorter); step validation leaves out s = ceil(n / l) subsets, subset j holding samples j,
// j + s, j + 2s, ...; class validation leaves out one class value at a time (ascending).
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

using Fold = std::vector<Eigen::Index>;

// The left-out positions of each fold, ascending in each. Refused with a text: no validation, a
// leave-out of 0 or of every sample, class validation without one class value per sample, or
// with a single class.
bool ValidationFolds(VALIDATING kind, Eigen::Index samples, unsigned leaveOut, const Eigen::VectorXd& classes,
                     std::vector<Fold>& folds, std::string& error);
// The rows of x not in fold (fold ascending).
Eigen::MatrixXd TrainingRows(const Eigen::MatrixXd& x, const Fold& fold);
// The rows of x in fold.
Eigen::MatrixXd FoldRows(const Eigen::MatrixXd& x, const Fold& fold);
