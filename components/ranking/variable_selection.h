#pragma once
// Variable (column) ranking in double precision: samples are the rows of X, variables its columns.
// Answers are 1-based column numbers in rank or pick order.
#include <Eigen/Core>
#include <string>

#include "components/ranking/ranking_result.h"

namespace ranking {

// Columns by descending standard deviation; among equal ones the higher number comes first.
Ranking SelectStdDevRank(const Eigen::MatrixXd& X, int count);

// Stepwise class separation: the column of the largest Fisher (kind 0) or variance (other kinds)
// weight is taken and every column is orthogonalised against it; ends early once nothing is left.
Ranking SelectFeatureWeight(Eigen::MatrixXd X, const Eigen::VectorXd& classes, int count, int kind);

// The 1-based column of the largest weight (first on a tie), or 0 with the reason in failure.
int FisherWeightMaxIdx(const Eigen::MatrixXd& X, const Eigen::VectorXd& classes, std::string& failure);
int VarianceWeightMaxIdx(const Eigen::MatrixXd& X, const Eigen::VectorXd& classes, std::string& failure);

// Neighbour-pair ranking on range-scaled columns: near threshold a, far threshold b; ascending
// score, among equal scores the higher number first.
Ranking SelectSlatz(const Eigen::MatrixXd& X, double nearThreshold, double farThreshold, int count);

}  // namespace ranking
