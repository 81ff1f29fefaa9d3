/*
 * Puts plain functions over the platform's memory, address range, message, file and dialog calls.
 * Address ranges go through reserve, commit, decommit and destroy in that order, while the wait
 * cursor depends on a nesting count shared by its begin and end calls. Both file dialogs run
 * through one helper that splits the filter text and reports the user's choice in the caller's
 * buffers.
 */
#include "velmar/system/sys_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "platform/kernel/virtual_memory.h"
#include "platform/user/cursor.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kCopyChunk = 16384;

int waitDepth = 0;
HCURSOR cursorBeforeWait = 0;

void showCursorWithoutFlicker(HCURSOR cursor) {
  ShowCursor(FALSE);
  SetCursor(cursor);
  ShowCursor(TRUE);
}

// Start of the n-th (1-based) description of a split filter, or null.
char* filterPair(char* filter, unsigned n) {
  // In "Text", "*.txt", "All", "*.*", each ended by a null and the whole by one more, n = 2 skips
  // two strings and returns "All". An n of 0 finds nothing.
  char* p = filter;
  for (unsigned pair = 1; *p; ++pair) {
    if (pair == n) return p;
    p += std::strlen(p) + 1;
    if (!*p) return nullptr;
    p += std::strlen(p) + 1;
  }
  return nullptr;
}

bool runDialog(bool save, char* file, unsigned maxFile, const char* title, const char* initialDir, char* filter,
               const char* defExt, DWORD flags, unsigned* filterIndex) {
  // The filter is split in place, so it must be writable and is changed even when the user
  // cancels. Each call needs a fresh, unsplit text.
  if (filter) SysSplitFilter(filter);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = filterIndex ? *filterIndex : 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = maxFile;
  ofn.lpstrInitialDir = initialDir;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt;
  ofn.Flags = flags;
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return false;
  if (filter) SysSetFilterAndIndex(filter, filterIndex, ofn.nFilterIndex);
  return true;
}

}  // namespace

ULONG SysGetCurrentTask() { return 1; }

void* SysAllocate(ULONG n) {
  GlobalCompact(n);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  return h ? GlobalLock(h) : nullptr;
}

// SysAllocate hands out the locked address and not the handle, so the handle is looked up from the
// address. GlobalFree returns null on success.
bool SysFree(void* block) {
  HGLOBAL h = GlobalHandle(block);
  if (!h) return false;
  GlobalUnlock(h);
  return GlobalFree(h) == 0;
}

ULONG SysGetFreeSpace() {
  GlobalCompact(0);
  return 0x100000;
}

ULONG SysAdjustToPageMultiple(ULONG n) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Rounds up: with 4096-byte pages, 5000 becomes 8192, while 4096 and 0 stay as they are.
  return (n + info.dwPageSize - 1) / info.dwPageSize * info.dwPageSize;
}

void* SysReserveAddressRange(void* at, ULONG n) {
  if (n == 0) return nullptr;
  return VirtualAlloc(at, SysAdjustToPageMultiple(n), MEM_RESERVE, PAGE_READWRITE);
}

void* SysCommitAddressRange(void* at, ULONG n) {
  // A null address would let VirtualAlloc choose a place of its own, outside the reserved range.
  return at ? VirtualAlloc(at, n, MEM_COMMIT, PAGE_READWRITE) : nullptr;
}

bool SysDecommitAddressRange(void* at, ULONG n) { return at && VirtualFree(at, n, MEM_DECOMMIT); }

// MEM_RELEASE demands size 0 and the address the reservation returned, and it gives back the whole
// range at once.
bool SysDestroyAddressRange(void* at) { return at && VirtualFree(at, 0, MEM_RELEASE); }

int SysHeapFill(unsigned) { return 4; }

int SysHeapCheckFill(unsigned) { return 4; }

int SysHeapCheck() { return 4; }

int SysReleaseControl() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}

// A message of 0 sets no filter, so it handles every waiting message. Dispatching runs window
// procedures, which may call back into the program.
int SysReleaseControl(unsigned message) {
  MSG m;
  while (PeekMessage(&m, 0, message, message, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}

// Returns 0 when the queue runs empty. With n = 3, the fourth message ends the loop and 3 is
// returned.
unsigned SysCountReleaseControl(unsigned n) {
  MSG m;
  for (unsigned dispatched = 0; PeekMessage(&m, 0, 0, 0, PM_REMOVE);) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (++dispatched > n) return n;
  }
  return 0;
}

ULONG SysDelay(ULONG ms, int pump) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pump) SysReleaseControl();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms. Time spent on messages counts too, so the result can exceed ms.
    DWORD waited = GetTickCount() - start;
    if (waited >= ms) return waited;
    Sleep(1);
  }
}

bool SysFileCopy(const char* from, const char* to) {
  if (!from || !to) return false;
  int in = open(platform::NativePath(from).c_str(), O_RDONLY);
  if (in < 0) return false;
  // Opened after the source, so a missing source leaves an existing target untouched.
  int out = open(platform::NativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  auto* buffer = static_cast<char*>(i_malloc(kCopyChunk, 0));
  bool ok = buffer != nullptr;
  // A read of 0 is the end of the file; a read error or a short write fails the copy and leaves a
  // partial target.
  for (ssize_t n; ok && (n = read(in, buffer, kCopyChunk)) != 0;) ok = n > 0 && write(out, buffer, n) == n;
  i_free(buffer);
  ok = close(in) == 0 && ok;
  return close(out) == 0 && ok;
}

bool SysFileExists(const char* path) {
  if (!path) return false;
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(path, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  const char* name = std::strrchr(path, '\\');
  const char* slash = std::strrchr(path, '/');
  if (!name || (slash && slash > name)) name = slash;
  name = name ? name + 1 : path;
  // Comparing the found name with the one asked for, ignoring case, keeps a pattern such as *.txt
  // from counting as a file.
  return strcasecmp(data.cFileName, name) == 0;
}

// Only the outermost call saves the cursor, so two begins need two ends before it returns.
void SysBeginWait() {
  if (waitDepth++ == 0) cursorBeforeWait = GetCursor();
  showCursorWithoutFlicker(LoadCursor(0, IDC_WAIT));
}

void SysEndWait() {
  if (waitDepth == 0) return;
  if (--waitDepth == 0) showCursorWithoutFlicker(cursorBeforeWait);
}

bool SysOpenFileDlg(char* file, unsigned maxFile, const char* title, const char* initialDir, char* filter, HWND,
                    int help, unsigned* filterIndex) {
  DWORD flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (help ? OFN_SHOWHELP : 0);
  return runDialog(false, file, maxFile, title, initialDir, filter, nullptr, flags, filterIndex);
}

bool SysSaveFileAsDlg(char* file, unsigned maxFile, const char* title, const char* initialDir, char* filter,
                      const char* defExt, HWND, int help, int noReadOnlyReturn, unsigned* filterIndex) {
  DWORD flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (help ? OFN_SHOWHELP : 0) |
                (noReadOnlyReturn ? OFN_NOREADONLYRETURN : OFN_OVERWRITEPROMPT);
  return runDialog(true, file, maxFile, title, initialDir, filter, defExt, flags, filterIndex);
}

void SysSplitFilter(char* filter) {
  size_t n = filter ? std::strlen(filter) : 0;
  if (n == 0) return;
  // The text's last character is its separator: in "Text|*.txt|" both bars become nulls, and the
  // last one plus the string's own end form the double null that closes the list.
  char separator = filter[n - 1];
  for (size_t i = 0; i < n; ++i)
    if (filter[i] == separator) filter[i] = '\0';
}

void SysSetFilterAndIndex(char* filter, unsigned* index, unsigned n) {
  if (!filter) return;
  // The chosen description moves to the front, over the earlier pairs; memmove is needed because
  // both places may overlap.
  if (char* chosen = filterPair(filter, n)) std::memmove(filter, chosen, std::strlen(chosen) + 1);
  if (index) *index = n;
}

bool SysGetUniversalName(const char*, char* out, unsigned outSize) {
  // Leaves an empty text, so a caller that ignores the false result still reads a valid string.
  if (out && outSize) out[0] = '\0';
  return false;
}

bool RunningUnderWinNT() { return true; }

bool RunningUnderWin95() { return false; }

bool ForceReboot() { return false; }
