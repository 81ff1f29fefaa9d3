#pragma once
// Stratified sample selection over a grid of blocks in the space of the principal-component
// scores.
#include "ondrel/ondrel_api.h"

class Matrix;
class Vector;

namespace ondrel {

// A new vector of min(c, n) sample numbers in selection order: passes over the blocks in
// ascending number, each taking the sample nearest its block's centre. Null when the
// decomposition fails. A factor whose scores have no range puts every sample in its block 0.
ONDREL_API Vector* SelectPCA_hyperblock(Matrix* X, unsigned c);

}  // namespace ondrel
