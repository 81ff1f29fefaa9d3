#pragma once
// What the ranking servers read from a subset node of the data store: the included samples by the
// included X variables, and for the class-weight methods the one class column its mark selects.
#include <Eigen/Core>
#include <string>

#include "interfaces/storvane.h"

namespace ranking {

struct SubsetData {
  Eigen::MatrixXd X;        // samples as rows
  Eigen::VectorXd classes;  // one value per row of X, when asked for
};

// False, with the reason in failure, when the node holds no usable data subset.
bool ReadSubset(IShareData* store, STOR_VANE_ID node, bool withClasses, SubsetData& data, std::string& failure);

}  // namespace ranking
