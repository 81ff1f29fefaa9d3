#pragma once
// Two-source self-modeling curve resolution on Eigen. The first two factors of X are rotated so
// that both loadings have the same positive sum c; a sample's rotated scores over its
// reconstructed intensity then lie on the line z1 + z2 = 1/c, and so does every unit-area
// profile W g of the plane (g1 + g2 = 1/c). Along that line, written by its first coordinate u,
// the samples lie between the two sources: the extreme samples are the inner bounds and the
// limits where a profile stays non-negative the outer ones.
#include <string>

#include <Eigen/Dense>

namespace mcr {

struct Resolution {
  Eigen::MatrixXd eigenvalues;         // s x 3
  Eigen::MatrixXd scores, loadings;    // n x s, m x s
  Eigen::MatrixXd nScores, nLoadings;  // n x s, m x s
  Eigen::MatrixXd bounds;              // 4 x 2: outer, inner, inner, outer
};

// The share of a profile's largest value it may dip below zero at its outer bound: 1% at
// most, less when the two-factor fit leaves less noise (relative residual root times three),
// so exact data keep their outer bounds on the true profiles.
double NegativeTolerance(double residualSS, double totalSS);

// Resolves x (n x m, already preprocessed). Refused with a text: fewer than two samples or
// variables, missing values, a rank below two, loadings that sum to zero, or fewer than two
// samples of positive intensity.
bool Resolve(const Eigen::MatrixXd& x, Resolution& out, std::string& error);

// The unit-area profiles (m x 2) at the fraction t of the way from the inner to the outer bounds.
Eigen::MatrixXd ProfilesAt(const Eigen::MatrixXd& nLoadings, const Eigen::MatrixXd& bounds, double t);
// Least-squares amounts (n x 2) of x on two profiles; 1e38 everywhere when they are collinear.
Eigen::MatrixXd AmountsOn(const Eigen::MatrixXd& x, const Eigen::MatrixXd& profiles);
// Normalized scores (n x 2) of rows x against normalized loadings: their coordinates in the
// loadings over the reconstructed intensity; NaN for a row of no positive intensity.
Eigen::MatrixXd NormalizedScores(const Eigen::MatrixXd& x, const Eigen::MatrixXd& nLoadings);
// The fraction of the way of position q (1..21).
double PositionFraction(unsigned q);

}  // namespace mcr
