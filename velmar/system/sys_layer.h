#pragma once
// The thin layer the rest of the system uses instead of the platform: memory, address ranges,
// message pumping while busy, delays, file copy and existence, the nested wait cursor and the
// open and save dialogs with a one-string filter.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

VELMAR_API ULONG SysGetCurrentTask();
VELMAR_API void* SysAllocate(ULONG n);
VELMAR_API bool SysFree(void* block);
VELMAR_API ULONG SysGetFreeSpace();
VELMAR_API ULONG SysAdjustToPageMultiple(ULONG n);
VELMAR_API void* SysReserveAddressRange(void* at, ULONG n);
VELMAR_API void* SysCommitAddressRange(void* at, ULONG n);
VELMAR_API bool SysDecommitAddressRange(void* at, ULONG n);
VELMAR_API bool SysDestroyAddressRange(void* at);

// Runtime heap checks: 4 heap correct, 3 empty, 2 fill changed, 1 corrupt, 0 otherwise. The
// runtime here has no such checks, so they answer 4.
VELMAR_API int SysHeapFill(unsigned fill);
VELMAR_API int SysHeapCheckFill(unsigned fill);
VELMAR_API int SysHeapCheck();

VELMAR_API int SysReleaseControl();
VELMAR_API int SysReleaseControl(unsigned message);
VELMAR_API unsigned SysCountReleaseControl(unsigned n);
VELMAR_API ULONG SysDelay(ULONG ms, int pump);

VELMAR_API bool SysFileCopy(const char* from, const char* to);
VELMAR_API bool SysFileExists(const char* path);
VELMAR_API void SysBeginWait();
VELMAR_API void SysEndWait();

// filter: descriptions and patterns, each followed by the separator that ends the text.
VELMAR_API bool SysOpenFileDlg(char* file, unsigned maxFile, const char* title, const char* initialDir, char* filter,
                               HWND owner, int help, unsigned* filterIndex);
VELMAR_API bool SysSaveFileAsDlg(char* file, unsigned maxFile, const char* title, const char* initialDir,
                                 char* filter, const char* defExt, HWND owner, int help, int noReadOnlyReturn,
                                 unsigned* filterIndex);
VELMAR_API void SysSplitFilter(char* filter);
VELMAR_API void SysSetFilterAndIndex(char* filter, unsigned* index, unsigned n);
// There are no connected network drives here, so no path has a network form.
VELMAR_API bool SysGetUniversalName(const char* path, char* out, unsigned outSize);

VELMAR_API bool RunningUnderWinNT();
VELMAR_API bool RunningUnderWin95();
// Never reboots the machine: no program of the suite may, and nothing calls it.
VELMAR_API bool ForceReboot();
