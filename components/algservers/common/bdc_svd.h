#pragma once
// Eigen's divide-and-conquer SVD for dynamic double matrices, instantiated once in bdc_svd.cpp.
// Instantiating it costs about half a minute per unit (a minute under the sanitizers), and the
// servers and their tests use it in a dozen units; include this instead of <Eigen/SVD>.
#include <Eigen/Core>
#include <Eigen/SVD>

extern template class Eigen::BDCSVD<Eigen::MatrixXd>;
