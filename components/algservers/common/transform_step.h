#pragma once
// The run's transforms on the full-width rows of the included samples, before excluded columns
// are dropped. The transform library does the work; until it is linked here a run that asks for
// any transform is refused, so no server ever answers on untransformed data as if transformed.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/common/run_input.h"

// rows: included samples by every X variable, transformed in place. Refused with a text, rows
// unchanged.
bool TransformRuns(const RunInput& input, Eigen::MatrixXd& rows, std::string& error);
// The included X of input after its transforms, the columns of excluded variables dropped. The
// rows are transformed in place and, with every variable included, moved into x: input.x is
// then left empty.
bool TransformedIncludedX(RunInput& input, Eigen::MatrixXd& x, std::string& error);
