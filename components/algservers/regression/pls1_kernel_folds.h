#pragma once
// Validated PLS1 predictions for scaling none or mean-centring without refitting from the data:
// the sample-space kernel X X' is formed once, each fold's centring is applied to it
// implicitly, and the bidiagonalisation runs on the fold's kernel with its right vectors kept
// as combinations of the training rows. The predictions are those of a refit of each fold.
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/validation_folds.h"

// n x count left-out predictions of y from x (transformed X, n x m) in the units of y; centre
// says whether each fold is mean-centred by its training rows (X and y).
Eigen::MatrixXd Pls1KernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                    const std::vector<Fold>& folds, Eigen::Index count);
