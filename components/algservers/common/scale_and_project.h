#pragma once
// The one pass over the rows to predict that the PCA and regression predictions share: each
// column centred and scaled in place by the model, a missing value looked for, and the rows'
// products with the loadings and their squared norms summed while each block of rows is in
// cache. A separate check, scaling pass and general product would read the whole table two or
// three times, and the general product packs all of a tall table for a few columns.
#include <Eigen/Dense>

// How a model's scaling is applied: by dividing by the factor, or by multiplying with its
// reciprocal (each server keeps the rounding its stored results were made with), and the
// magnitude from which a value counts as missing.
struct ScaleRule {
  bool divide;
  double missingFrom;
};

// rows = (rows - offset) / factor column by column; scores = the scaled rows times v (rows by
// v's columns); squares = each scaled row's squared norm. False when a value is missing
// (non-finite or of magnitude missingFrom and above), with bad the first such row from 0; the
// rows are then partly scaled and scores and squares undefined.
bool ScaleAndProject(Eigen::MatrixXd& rows, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                     const Eigen::MatrixXd& v, const ScaleRule& rule, Eigen::MatrixXd& scores,
                     Eigen::VectorXd& squares, Eigen::Index& bad);
