#pragma once
// Direct orthogonal signal correction of a preprocessed X against one y: the leading principal
// components of the part of X orthogonal to the projection of y on X, expressed as weights on X
// so that new rows are corrected the same way.
//   y^ = X X+ y; A = X - y^ (y^'y^)^-1 y^'X; T0 the first c principal-component scores of A;
//   W = X+ T0; T = X W; P = X'T (T'T)^-1; X_osc = X - T P'.
// X+ is the pseudo-inverse that drops singular values below tolerance times the largest one.
#include <Eigen/Dense>

struct DirectOsc {
  Eigen::MatrixXd weights;   // m x c
  Eigen::MatrixXd loadings;  // m x c
  Eigen::MatrixXd scores;    // n x c
};

// c components (fewer when A has fewer directions); each weight column has its largest-magnitude
// entry positive.
DirectOsc FitDirectOsc(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index components,
                       double tolerance);
// x less its orthogonal part: x - (x W) P'.
Eigen::MatrixXd ApplyDirectOsc(const DirectOsc& osc, const Eigen::MatrixXd& x);
