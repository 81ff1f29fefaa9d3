#pragma once
// Sample (row) selection in double precision: samples are the rows of X, variables its columns.
// Every routine leaves X as it was and answers 1-based row numbers in the order they were chosen.
#include <Eigen/Core>
#include <cstdint>

#include "components/ranking/ranking_result.h"

namespace ranking {

// Kennard-Stone: one pick is the row nearest the column means; more start with the lower row of
// the most distant pair and add, each time, the row farthest from its nearest chosen row.
Ranking SelectKS(const Eigen::MatrixXd& X, int count);

// Leverage with orthogonalisation on the centred rows; stops at the rank of the centred data.
Ranking SelectLEV(const Eigen::MatrixXd& X, int count);

// One sample per hyperblock of the principal-component score ranges, in passes over the blocks.
Ranking SelectPCA_hyperblock(const Eigen::MatrixXd& X, int count);

// Distinct rows drawn uniformly; a count above the row count gives a permutation of all rows.
Ranking SelectRandom(const Eigen::MatrixXd& X, int count, std::uint64_t seed);

// Duplex: the calibration rows, then the validation rows, each list zero-padded to the row count.
Ranking SelectDuplex(const Eigen::MatrixXd& X, int calibration, int validation);

}  // namespace ranking
