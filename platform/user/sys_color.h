#pragma once
// The system colours the standard controls and dialogs paint with, in the classic 3-D scheme.
#include "platform/gdi/gdi.h"

constexpr int COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;

// 0 for an index this display has no colour for.
COLORREF GetSysColor(int index);
// A brush of that colour owned by the system: never deleted by the caller; 0 for an unknown index.
HBRUSH GetSysColorBrush(int index);
