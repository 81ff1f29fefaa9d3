#pragma once
// Classical least squares: spectra X (n samples by m variables) modelled as X = C K + baseline
// + E, C the concentrations (n by p) and K the pure-component spectra (p by m). K is fitted free
// of baseline, K = (C'C)^-1 C'X; baseline order d (0 none .. 4 cubic) removes the first d
// polynomials in the variable positions, orthonormalised over the included variables. A
// spectrum x is resolved by the pseudo-inverse of the augmented [K; B_d'], whose first p columns
// are the regression vectors.
#include <array>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace cls {

constexpr int kBaselines = 5;

// The m by d orthonormal basis of the polynomials of degree below d in the positions.
Eigen::MatrixXd BaselineBasis(const Eigen::VectorXd& positions, int d);

// [K; B'] with its pseudo-inverse at a tolerance relative to its largest singular value.
struct Augmented {
  Eigen::MatrixXd a;     // (p + d) by m
  Eigen::MatrixXd pinv;  // m by (p + d)
  Eigen::Index pures = 0;
  // The regression vectors, m by p.
  auto Regression() const { return pinv.leftCols(pures); }
};
Augmented Augment(const Eigen::MatrixXd& k, const Eigen::MatrixXd& basis, double tolerance);

// The concentrations of rows x and what of each row the augmented spectra leave unexplained.
struct Resolved {
  Eigen::MatrixXd c;         // rows by p
  Eigen::MatrixXd residual;  // rows by m
};
Resolved Resolve(const Augmented& aug, const Eigen::MatrixXd& x);

// n by 4: the Mahalanobis distance of each estimate from the Y means under the Y covariance,
// the sample residual sqrt(|e_i|^2 / (m - p)), the F ratio n |e_i|^2 / sum, the F(1, n - p)
// distribution function at it. Distances are 1e38 when the covariance is singular, the ratios
// when no degree of freedom is left.
Eigen::MatrixXd Diagnostics(const Eigen::MatrixXd& c, const Eigen::MatrixXd& residual, const Eigen::RowVectorXd& yMeans,
                            const Eigen::MatrixXd& yCovariance, double trainingSum, Eigen::Index trainingSamples);
// 4 at probability prob: the chi-square quantile with p degrees of freedom, the sample-residual
// cutoff sqrt(F(1, n - p)) sqrt(ess / ((m - p)(n - p))) (products of 1 or less taken as 1), F(1,
// n - p), prob; one degree of freedom when n - p is 1 or less.
Eigen::Vector4d Thresholds(Eigen::Index n, Eigen::Index m, Eigen::Index p, double ess, float prob);

// A fitted calibration with every baseline's answers.
struct ClsFit {
  Eigen::MatrixXd x;  // n by m, transformed
  Eigen::MatrixXd c;  // n by p
  Eigen::MatrixXd k;  // p by m
  Eigen::MatrixXd e0;  // X - C K
  std::array<Eigen::MatrixXd, kBaselines> basis;
  std::array<Augmented, kBaselines> aug;
  Eigen::VectorXd ess;  // per baseline
  bool validated = false;
  std::array<Eigen::MatrixXd, kBaselines> cVal, xResVal;  // n by p and n by m when validated
  Eigen::RowVectorXd yMeans;
  Eigen::MatrixXd yCovariance;
  float prob = 0.95f;

  Eigen::Index Samples() const { return x.rows(); }
  Eigen::Index Variables() const { return x.cols(); }
  Eigen::Index Pures() const { return c.cols(); }
  // E_d = (X - C K) with the baseline polynomials removed.
  Eigen::MatrixXd ModelResidual(int order) const;
};

// The concentrations must be complete and give a full-rank C'C; at least p + 1 samples and p
// variables. Refused with a text, fit unchanged.
bool FitCalibration(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob, ClsFit& fit,
                    std::string& error);
// The same from a stored K, answers refitted around it.
bool FitAround(Eigen::MatrixXd x, Eigen::MatrixXd c, Eigen::MatrixXd k, const Eigen::VectorXd& positions, float prob,
               ClsFit& fit, std::string& error);
// Validated predictions and X residuals of every baseline over the folds, K refitted without
// each fold.
bool Validate(ClsFit& fit, VALIDATING kind, unsigned leaveOut, const Eigen::VectorXd& classes, std::string& error);

// Per Y: sum of squared errors, root mean square and the correlation of measured and estimated.
struct ErrorFigures {
  Eigen::VectorXd press, rms, r;
};
ErrorFigures Errors(const Eigen::MatrixXd& measured, const Eigen::MatrixXd& estimated);

// 1 .. 5: with validation the smallest validated sum of squared errors over the Ys, else the
// smallest ESS_d / ((n - p)(m - d)); within 1e-9 of the total sum of squares the lower order
// wins.
unsigned BestBaseline(const ClsFit& fit);

}  // namespace cls
