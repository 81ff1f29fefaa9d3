#pragma once
// The one pass over the rows to predict: each column centred and scaled in place by the model,
// a missing value looked for, and the rows' scores and squared norms summed while each block of
// rows is in cache. A separate check, scaling pass and general product would read the whole
// table three times, and the general product packs all of a tall table for a few columns.
#include <Eigen/Dense>

namespace pca {

// rows = (rows - offset) / factor column by column; scores = the scaled rows times v (rows by
// v's columns); squares = each scaled row's squared norm. False when a value is missing
// (non-finite or of magnitude 1e37 and above), with bad the first such row from 0; the rows are
// then partly scaled and scores and squares undefined.
bool ScaleAndProject(Eigen::MatrixXd& rows, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                     const Eigen::MatrixXd& v, Eigen::MatrixXd& scores, Eigen::VectorXd& squares, Eigen::Index& bad);

}  // namespace pca
