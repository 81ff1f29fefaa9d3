#pragma once
// The order of a sort, shared by vectors and name lists.
#include "platform/kernel/types.h"

enum SortOrder : ULONG { SortAscending = 0, SortDescending = 1 };
// Name lists call it their sort type.
using SortType = SortOrder;
