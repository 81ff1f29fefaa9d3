#pragma once
// What every validated PLS1 fold hands back. With the fold's bidiagonal factors (X~V = U S, S
// upper bidiagonal) and a left-out row x~ preprocessed by the fold, z = S^-T V' x~' gives both
// answers for every factor count at once: the prediction at k is sum_{j<=k} z_j (U'y~)_j and
// the Mahalanobis distance (n_t - 1) sum_{j<=k} z_j^2, since S_k^-T is the leading block of S^-T.
#include <Eigen/Dense>

#include "components/algservers/common/validation_folds.h"

struct Pls1Validated {
  Eigen::MatrixXd predicted;    // n x count, in the units of y
  Eigen::MatrixXd mahalanobis;  // n x count
};

Pls1Validated EmptyValidated(Eigen::Index n, Eigen::Index count);
// g: the left-out rows times V (rows of the fold x K); s the fold's K x K S; uy its U'y~; the
// predictions are taken back to the units of y by yFactor and yOffset. Counts past K repeat K.
void StoreFold(const Fold& fold, const Eigen::MatrixXd& g, const Eigen::MatrixXd& s, const Eigen::VectorXd& uy,
               double trainingRows, double yOffset, double yFactor, Pls1Validated& out);
