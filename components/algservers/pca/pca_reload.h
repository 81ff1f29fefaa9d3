#pragma once
// Rebinding stored PCA results to the data they were made on: the arrays a result kept are
// checked against the data's shape and taken as they are, nothing refitted. X is rebuilt from
// the data with the given offset and factor, so the residual-based answers match the run's.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/pca/pca_model.h"
#include "platform/com/safearray.h"

namespace pca {

// Any of them may be null. Matrices come column after column: eigenvalues F x 3, loadings m x F,
// scores n x F, the first error column F, offset and factor m, theta F x 3.
struct StoredArrays {
  SAFEARRAY* eigenvalues = nullptr;
  SAFEARRAY* loadings = nullptr;
  SAFEARRAY* scores = nullptr;
  SAFEARRAY* error = nullptr;
  SAFEARRAY* offset = nullptr;
  SAFEARRAY* factor = nullptr;
  SAFEARRAY* theta = nullptr;
};

// transformed: the node's included samples by included variables after the run's transforms.
// F is read from the arrays (every given one must hold the same count, at most what the data
// allow); count is the chosen number of factors, at most F (0 is taken as 1). Refused with a
// text, out unchanged: an array that is not one-dimensional single precision, that is short or
// long for the data, a missing value in X, no included variable, fewer than two samples.
bool ReloadPca(Eigen::MatrixXd transformed, const Settings& settings, const StoredArrays& arrays,
               unsigned count, PcaModel& out, std::string& error);

}  // namespace pca
