#pragma once
// The tables every factor regression reports for one Y from its fitted and validated
// predictions, and its optimal factor count.
#include <Eigen/Dense>

#include "velmar/numerics/model_statistics.h"

// K x 6: RMSEV when validated else RMSEC, PRESS val, r val, RMSEC, PRESS cal, r cal. Without
// validation (validated empty) columns 2 and 3 are 1e38. fitted and validated are n x K in
// the units of y.
Eigen::MatrixXd ErrorsTable(const Eigen::VectorXd& y, const Eigen::MatrixXd& fitted, const Eigen::MatrixXd& validated);
// K x 3 from the X variance each factor captures: the variance, its percent of total, the
// cumulative percent (0 for a zero total).
Eigen::MatrixXd VarianceTable(const Eigen::VectorXd& captured, double total);
// The optimal count, 1..K: the F test of the validated PRESS with validation, else the
// indicator function of the captured variances.
unsigned OptimalFactors(unsigned samples, unsigned variables, SCALING scaling, float probability,
                        const Eigen::MatrixXd& errors, bool validated, const Eigen::VectorXd& captured, double total);
