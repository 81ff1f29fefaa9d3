/*
 * Emits the BDCSVD code that units including the header link against.
 */
#include "components/algservers/common/bdc_svd.h"

template class Eigen::BDCSVD<Eigen::MatrixXd>;
