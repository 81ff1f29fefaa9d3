/*
 * Holds the one instantiation the header's extern declarations leave to the linker.
 */
#include "qem/tests/reference_svd.h"

template class Eigen::JacobiSVD<Eigen::MatrixXd>;
template class Eigen::BDCSVD<Eigen::MatrixXd>;
