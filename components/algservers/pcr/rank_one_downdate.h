#pragma once
// The leading eigenpairs of a diagonal matrix less a rank-one term, diag(d) - rho z z', from its
// secular equation: what leaving one sample out does to the eigenpairs of a cross-product whose
// eigenvalues are d and in whose eigenbasis the sample is z. Each root costs a few passes over d,
// so a fold costs O(count x rank) instead of the products of an iterative solver.
#include <Eigen/Dense>

struct Downdated {
  Eigen::VectorXd values;   // descending, count
  Eigen::MatrixXd vectors;  // in d's basis: d.size() x count, orthonormal
};

// d descending and non-negative, z of d's size, rho > 0, 1 <= count <= d.size(). False when the
// equation cannot be solved as posed (two eigenvalues too close to tell apart where z does not
// vanish, or a root that fails the residual check); the caller then solves the fold otherwise.
bool LeadingDowndated(const Eigen::VectorXd& d, const Eigen::VectorXd& z, double rho, Eigen::Index count,
                      Downdated& out);
