#pragma once
// Eigen's two SVDs for dynamic double matrices, the references qem's tests check against,
// instantiated once in reference_svd.cpp: each costs tens of seconds per unit that instantiates it
// (a minute under the sanitizers). Include this instead of <Eigen/SVD>.
#include <Eigen/Core>
#include <Eigen/SVD>

extern template class Eigen::JacobiSVD<Eigen::MatrixXd>;
extern template class Eigen::BDCSVD<Eigen::MatrixXd>;
