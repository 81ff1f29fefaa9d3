#pragma once
// The clipboard of the process. It owns what it is given: emptying it deletes the bitmaps.
#include "platform/kernel/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // only while open
HANDLE SetClipboardData(UINT format, HANDLE data);  // only while open; 0 when refused
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
