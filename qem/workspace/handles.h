#pragma once
// Data-node and exclusion-set handles are 32-bit ids of the platform's handle table, never 0 and
// never reused within a run; this is the one that means none.
#include "platform/kernel/types.h"

constexpr ULONG kNoHandle = 0xFFFFFFFFu;
