#pragma once
// What every prediction server reads of a stored model the same way: its float members as
// matrices and the model columns among the X variables of new data.
#include <vector>

#include <Eigen/Dense>

#include "shared/model_base.h"
#include "shared/n_vector_float.h"

// A member as rows by columns (a one-dimensional record is one column); false without one or
// with more than two dimensions.
bool FloatMember(const NVectorFloat* member, Eigen::MatrixXd& out);
// One entry per X variable of the data the model was made on, true for a model column (the
// record's column bitmap marks an excluded one); without a bitmap all m columns. False when the
// bitmap does not cover the record's X variables.
bool ModelColumnMap(const ModelBase& record, Eigen::Index m, std::vector<bool>& columns);
// The model columns of full-width rows.
Eigen::MatrixXd ModelColumns(const Eigen::MatrixXd& full, const std::vector<bool>& columns);
