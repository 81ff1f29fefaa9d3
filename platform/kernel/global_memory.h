#pragma once
// Global memory blocks: a handle, a lock count and the bytes, as the clipboard and the system
// services hand them around.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// Blocks handed to the clipboard; every block of the process can be shared, so it changes nothing.
constexpr UINT GMEM_DDESHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked after this unlock.
BOOL GlobalUnlock(HGLOBAL block);
// 0 on success, the handle when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL block);
HGLOBAL GlobalHandle(LPCVOID data);
SIZE_T GlobalSize(HGLOBAL block);
// The largest block that could be had; blocks never move here, so there is nothing to compact.
SIZE_T GlobalCompact(DWORD minFree);

#pragma GCC visibility pop
