#pragma once
// A header that forgets to export what it declares.
#include <cstdint>

int32_t Unmarked();
