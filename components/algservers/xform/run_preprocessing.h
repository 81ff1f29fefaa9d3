#pragma once
// The preprocessing every server applies to a run's X block, in this order: the run's transforms
// on the full-width rows of the included samples, then the excluded columns dropped, then the
// column preprocessing.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/common/run_input.h"
#include "components/algservers/xform/apply_transforms.h"

struct PreprocessedX {
  Eigen::MatrixXd transformed;  // included samples by included X variables, before the scaling
  Eigen::MatrixXd scaled;       // the same after it
  Eigen::RowVectorXd offset, factor;
  TransformOutcome transforms;
};

// A refusal of a transform or of the scaling leaves out as it was, with the reason in error.
bool PreprocessRunX(const RunInput& input, SCALING scaling, PreprocessedX& out, std::string& error);
