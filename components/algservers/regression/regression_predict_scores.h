#pragma once
// The one pass over the rows to predict that every regression prediction needs: each column
// centred and scaled in place by the model, a missing value looked for, and the rows' products
// with the loadings and their squared norms summed while each block of rows is in cache. A
// separate scaling pass and a general product would read the whole table two or three times.
#include <Eigen/Dense>

// rows = (rows - offset) / factor column by column (as rows times the divisor's reciprocal);
// scores = the scaled rows times v (rows x v's columns); squares = each scaled row's squared
// norm. False when a value is missing (non-finite or of magnitude 1e38 and above); the rows are
// then partly scaled and scores and squares undefined.
bool ScaleAndProject(Eigen::MatrixXd& rows, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                     const Eigen::MatrixXd& v, Eigen::MatrixXd& scores, Eigen::VectorXd& squares);
