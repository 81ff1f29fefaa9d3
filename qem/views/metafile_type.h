#pragma once
// The picture kinds a view copies itself as.
#include "platform/kernel/types.h"

enum MvMetafileType : ULONG { MFT_Windows = 1, MFT_Enhanced = 2 };
