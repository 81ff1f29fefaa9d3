#pragma once
// The numbered results of a PCA model, as the run server hands them out.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/pca/pca_model.h"

namespace pca {

// Matrix which at count (0: the optimal count; above the factors computed: refused). Refused
// with a text: an unknown number, or a result whose pieces the run or the reload did not give.
bool ResultMatrix(const PcaModel& model, unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error);
// Vector 0 the offsets, 1 the factors, one per included variable.
bool ResultVector(const PcaModel& model, unsigned which, Eigen::VectorXd& out, std::string& error);

}  // namespace pca
