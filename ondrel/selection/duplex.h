#pragma once
// Duplex selection of a calibration and a validation set by alternating max-min distances.
#include "ondrel/ondrel_api.h"

class Matrix;

namespace ondrel {

// A new matrix of 2 columns and n rows: the calibration samples in column 1 and the validation
// samples in column 2, in the order chosen, zeros below. Fewer than 4 samples, or fewer than 2
// of either set, declare 20000 and give null; more wanted than there are samples ends the
// selection when none is left.
ONDREL_API Matrix* SelectDuplex(Matrix* X, unsigned a, unsigned b);

}  // namespace ondrel
