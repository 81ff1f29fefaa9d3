#pragma once
// Model adjustment (calibration transfer) of the prediction servers, in double precision. The
// rows of both blocks are in transformed units over the model's columns, before column
// preprocessing: the model's adjustment spectra on one side, the transfer rows measured on the
// new instrument on the other. The fitted correction maps new rows onto the model's conditions:
//   1 additive        x + (mean(model) - mean(new)), per variable
//   2 multiplicative  x * (mean(model) / mean(new)), per variable
//   3 direct          x * F with F = pinv(new, tol) * model
//   4 piecewise       model variable j from the new variables j-W .. j+W, each window by its own
//                     pseudo-inverse
// Direct and piecewise pair the rows in order, or the class means (classes ascending) when both
// class vectors are given. The tolerance drops the singular values at or below tol times the
// largest, so a transfer block with repeated or nearly repeated rows still gives a finite
// correction.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

struct AdjustmentInput {
  MvADJUST type = MvADJUST_NONE;
  const Eigen::MatrixXd* model = nullptr;     // adjustment spectra, rows by model columns
  const Eigen::MatrixXd* transfer = nullptr;  // transfer rows, rows by the same columns
  unsigned window = 0;                        // W of the piecewise kind
  double tolerance = 1e-4;
  // Both given: direct and piecewise pair the class means instead of the rows.
  const Eigen::VectorXd* modelClasses = nullptr;
  const Eigen::VectorXd* transferClasses = nullptr;
};

class Adjustment {
 public:
  // Fits the correction and corrects the transfer rows. Refused with a text, the object left as
  // it was: an unknown kind, empty or misshapen blocks, a non-finite or missing value, a zero
  // mean for the multiplicative kind, unequal row counts (or class sets) for direct and
  // piecewise.
  bool Fit(const AdjustmentInput& input, std::string& error);
  // Corrects x (rows by the model's columns); refused with a text, x unchanged, when nothing is
  // fitted or the column count differs.
  bool Apply(Eigen::MatrixXd& x, std::string& error) const;

  MvADJUST Type() const { return type_; }
  bool IsFitted() const { return fitted_; }
  // The transfer rows as corrected: the "adjusted X" a prediction shows.
  const Eigen::MatrixXd& Corrected() const { return corrected_; }
  // Direct: the m by m transfer matrix. Piecewise: the same matrix written out from its bands.
  Eigen::MatrixXd TransferMatrix() const;
  // Additive: the bias; multiplicative: the ratio; empty for the others.
  const Eigen::RowVectorXd& PerVariable() const { return perVariable_; }

 private:
  struct Band {
    Eigen::Index first = 0;
    Eigen::VectorXd coefficients;
  };

  MvADJUST type_ = MvADJUST_NONE;
  bool fitted_ = false;
  Eigen::Index columns_ = 0;
  Eigen::RowVectorXd perVariable_;
  Eigen::MatrixXd f_;
  std::vector<Band> bands_;
  Eigen::MatrixXd corrected_;
};

// pinv(a, tol) * b, the minimum-norm least-squares solution of a x = b with singular values at
// or below tol times the largest treated as zero.
Eigen::MatrixXd PseudoInverseSolve(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tolerance);
