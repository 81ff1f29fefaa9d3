#pragma once
// Column preprocessing of the servers, in double precision: 0 none, 1 autoscale, 2 mean-centre,
// 3 range scale, 4 variance scale (the same kinds and divisors as the numerics' ColScaleData),
// 5 Pareto (mean-centre, divide by the square root of the standard deviation). A column becomes
// (x - offset) / factor. Standard deviations divide by n - 1.
#include <string>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

// Fits offset and factor (one entry per column) to x and scales x. Refused with a text, x
// unchanged: an unknown kind, fewer than two rows for a kind that needs a spread, or a column
// whose divisor is zero (a constant column).
bool FitColumnScaling(SCALING kind, Eigen::MatrixXd& x, Eigen::RowVectorXd& offset, Eigen::RowVectorXd& factor,
                      std::string& error);
// Scales x with a fitted offset and factor; refused when their sizes do not match x's columns.
bool ApplyColumnScaling(const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor, Eigen::MatrixXd& x,
                        std::string& error);

// The largest factor count a model may ask of n samples and p variables with l left out:
// min(n - l, p) less the rank mean-centring costs, at most 255, never below 0.
ULONG FactorLimit(SCALING kind, ULONG samples, ULONG variables, ULONG leaveOut);
