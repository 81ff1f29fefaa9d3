#pragma once
// Reserved address ranges whose pages are committed and decommitted on demand.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_DECOMMIT = 0x00004000;
constexpr DWORD MEM_RELEASE = 0x00008000;
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READWRITE = 0x04;

struct SYSTEM_INFO {
  DWORD dwPageSize;
  DWORD dwAllocationGranularity;
  DWORD dwNumberOfProcessors;
};

void GetSystemInfo(SYSTEM_INFO* info);
// MEM_RESERVE makes a new range (address null); MEM_COMMIT makes pages of a range readable and
// writable, zero on their first commit; both together reserve and commit at once.
LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect);
// MEM_DECOMMIT gives pages back (they read as zero when committed again); MEM_RELEASE with size 0
// releases a whole reservation, named by its start.
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);

#pragma GCC visibility pop
