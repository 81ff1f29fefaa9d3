#pragma once
// Validated PLS1 predictions for scaling none or mean-centring without refitting from the data.
// With n <= p the sample-space kernel X X' is formed once, each fold's centring is applied to it
// implicitly, and the bidiagonalisation runs on the fold's kernel with its right vectors kept as
// combinations of the training rows. With n > p the p x p cross-product X'X is formed once and
// each fold's is that less the left-out rows and, centring, a rank-one term for its mean; PLS1
// is then the Lanczos process of that cross-product started from the fold's X'y. Either way the
// folds step together, one matrix product per factor for a batch of folds, and the answers are
// those of a refit of each fold.
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/validation_folds.h"
#include "components/algservers/regression/pls1_fold_scores.h"

// Left-out predictions (in the units of y) and Mahalanobis distances for 1..count factors from
// x (transformed X, n x m); centre says whether each fold is mean-centred by its training rows
// (X and y). Chooses the smaller of the two spaces.
Pls1Validated Pls1KernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                  const std::vector<Fold>& folds, Eigen::Index count);
// The two spaces, each usable on any shape.
Pls1Validated Pls1SampleKernelValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                        const std::vector<Fold>& folds, Eigen::Index count);
Pls1Validated Pls1CrossProductValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre,
                                        const std::vector<Fold>& folds, Eigen::Index count);
