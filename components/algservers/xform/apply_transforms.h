#pragma once
// The transform step of every server's preprocessing: the methods of a transform record applied
// in list order to the full-width X rows of the included samples, before columns are dropped
// and scaled.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/transform_options_tr.h"

struct TransformOutcome {
  // Align only: the positions found in each row (rows by anchors) and the positions the rows
  // were aligned to (the anchor sample's, or the record's role 12 when it held them).
  Eigen::MatrixXd found;
  Eigen::RowVectorXd targets;
  bool aligned = false;
};

// x: included samples by every X variable; y: the same samples' included Y values (Align's
// 1-based peak positions); samples: the rows' 1-based numbers in the data, named by refusals
// (row + 1 when empty). A refusal leaves x as it was, with the reason in error.
bool ApplyTransforms(const TransformOptionsTR& record, Eigen::MatrixXd& x, const Eigen::MatrixXd& y,
                     const std::vector<ULONG>& samples, TransformOutcome& outcome, std::string& error);
