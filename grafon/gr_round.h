#pragma once
// Rounding to the nearest integer with halves away from zero, the rule of velmar's Round; it
// stands here until that lands, and then every call becomes Round.
#include <cmath>

#include "platform/kernel/types.h"

inline LONG GrRound(double v) { return static_cast<LONG>(std::lround(v)); }
