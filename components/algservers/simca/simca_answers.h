#pragma once
// The numbered items and vectors a SIMCA run answers, as double matrices (rows by columns).
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/simca/simca_numerics.h"

namespace simca {

// Item of the contract for class (0 the whole set) with the parameter vector given or none.
// Refused with a text: an unknown item, a class out of range or not the one the item asks, a bad
// parameter vector, or nothing run.
bool ItemMatrix(const Run& run, unsigned item, unsigned classIndex, const std::vector<float>* counts,
                Eigen::MatrixXd& out, std::string& error);
// Offset (0) or factor (1) of a class, or of the run (class 0) under global scope.
bool ItemVector(const Run& run, unsigned classIndex, unsigned which, Eigen::VectorXd& out, std::string& error);

}  // namespace simca
