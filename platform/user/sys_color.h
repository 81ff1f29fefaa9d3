#pragma once
// The system colours the drawing code, the standard controls and dialogs paint with: the classic
// three-dimensional scheme until a caller (a test, a theme) sets others.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

constexpr int COLOR_SCROLLBAR = 0, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_CAPTIONTEXT = 9,
              COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_WINDOWTEXT = 8,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21,
              COLOR_3DLIGHT = 22;
constexpr int COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW, COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;

DWORD GetSysColor(int index);  // 0 for an index the system does not keep
BOOL SetSysColors(int count, const int* indices, const COLORREF* colours);
// A brush of that colour owned by the system: never deleted by the caller; 0 for an unknown index.
HBRUSH GetSysColorBrush(int index);

#pragma GCC visibility pop
