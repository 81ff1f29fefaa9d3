#pragma once
// The system colours the drawing code asks for: the classic three-dimensional scheme until a
// caller (a test, a theme) sets others.
#include "platform/kernel/types.h"

constexpr int COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20;

DWORD GetSysColor(int index);  // 0 for an index the system does not keep
BOOL SetSysColors(int count, const int* indices, const COLORREF* colours);
