#pragma once
// A sound header.
#include <cstdint>

#pragma GCC visibility push(default)

int32_t Marked();

#pragma GCC visibility pop
