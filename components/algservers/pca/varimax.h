#pragma once
// Varimax rotation of the first factors: raw, Kaiser-normalised (rows scaled to unit
// communality while rotating), weighted (loadings scaled by the square roots of their
// eigenvalues while rotating) or both. The rotation is orthogonal, so rotated scores times
// rotated loadings give the unrotated reconstruction.
#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace pca {

// The R x R orthogonal matrix maximising the varimax criterion of loadings (p x R).
Eigen::MatrixXd VarimaxRotation(const Eigen::MatrixXd& loadings, bool normalise);

struct Rotated {
  Eigen::MatrixXd scores, loadings;
  // Squared norms of the rotated score columns (the unrotated ones after the first R).
  Eigen::VectorXd lambda;
};
// The first count factors rotated by kind, the rest as they are; kind 0 or a count below 2
// leaves everything unrotated.
Rotated RotateFactors(const Eigen::MatrixXd& scores, const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lambda,
                      ROTATING kind, Eigen::Index count);

}  // namespace pca
