#pragma once
// Variable (column) rankings: by the neighbour-pair method and by standard deviation.
#include "ondrel/ondrel_api.h"

class Matrix;
class Vector;

namespace ondrel {

// min(c, p) variable numbers by ascending neighbour-pair score (the higher number first on a
// tie), over the range-scaled data; pairs nearer than a and farther than b count. Fewer than 2
// samples declare 20000; a column without range fails. New vector or null.
ONDREL_API Vector* SelectSlatz(Matrix* X, float a, float b, unsigned c);
// min(a, p) variable numbers by descending standard deviation, the higher number first on a tie.
ONDREL_API Vector* SelectStdDevRank(Matrix* X, unsigned a);

}  // namespace ondrel
