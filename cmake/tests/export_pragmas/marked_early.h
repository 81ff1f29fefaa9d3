#pragma once
// A header that opens the pair before one of its includes.
#pragma GCC visibility push(default)
#include <cstdint>

int32_t MarkedEarly();

#pragma GCC visibility pop
