#pragma once
// The failure every stand-in for a function not built yet declares.
#include "platform/kernel/types.h"

constexpr ULONG kQemNotBuiltError = 20000;
