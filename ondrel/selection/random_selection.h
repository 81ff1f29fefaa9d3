#pragma once
// Random sample selection over a 15-bit generator (0..32767) of this library's own. The
// generator can be replaced, so that callers and tests can fix the sequence.
#include "ondrel/ondrel_api.h"

class Matrix;
class Vector;

namespace ondrel {

using Random15 = unsigned (*)();

// Null puts back the library's own generator.
ONDREL_API void SetRandomGenerator(Random15 generator);
ONDREL_API void SeedRandomGenerator(unsigned seed);
ONDREL_API unsigned NextRandom15();

// floor((m - 1) / 32767 * r + 1.5) in single precision: 1..m, the ends half as likely.
ONDREL_API unsigned RandomPositiveInteger(unsigned m);
// c distinct sample numbers of X's rows, the own generator seeded from the calendar time. More
// samples wanted than X has declares 20000 and gives null.
ONDREL_API Vector* SelectRandom(Matrix* X, unsigned c);

}  // namespace ondrel
