#pragma once
// The leading factors of a data matrix, computing only the count asked: Lanczos on the implicit
// cross-product of the smaller side when few factors of a large matrix are wanted, a full
// divide-and-conquer SVD for small matrices, for counts near the rank and when Lanczos does not
// converge. Scores always come from the data (X V), so they are exactly the projection.
#include <string>

#include <Eigen/Dense>

struct LeadingFactors {
  // Squared singular values, descending; the count asked.
  Eigen::VectorXd lambda;
  // Orthonormal columns, one per factor (variables by factors), and X times them.
  Eigen::MatrixXd loadings;
  Eigen::MatrixXd scores;
  // Every squared singular value, when the method had them all; empty after Lanczos.
  Eigen::VectorXd spectrum;
};

// Counts above this share of min(rows, cols), or matrices whose smaller side is at most
// kDenseSide, go to the full decomposition.
constexpr double kLanczosShare = 0.25;
constexpr Eigen::Index kDenseSide = 200;

// x v and x^T u for a thin v or u (a few columns), by blocks of rows of x: the general product
// packs all of a tall x for a few columns and was several times slower.
Eigen::MatrixXd ThinProduct(const Eigen::MatrixXd& x, const Eigen::MatrixXd& v);
Eigen::MatrixXd ThinTransposedProduct(const Eigen::MatrixXd& x, const Eigen::MatrixXd& u);

// The first count factors of x; refused with a text for a count of 0 or above min(rows, cols).
// Each factor's sign is fixed so that its largest loading is positive.
bool FitLeadingFactors(const Eigen::MatrixXd& x, Eigen::Index count, LeadingFactors& out, std::string& error);
// The same by the full SVD alone (the fallback, and what the tests hold the fast path to).
bool FitLeadingFactorsDense(const Eigen::MatrixXd& x, Eigen::Index count, LeadingFactors& out, std::string& error);
