#pragma once
// The clipboard of the process. It owns what it is given: emptying it deletes the bitmaps and
// frees the memory blocks. The window that empties it becomes its owner; the owner before
// receives WM_DESTROYCLIPBOARD. An enhanced metafile is held as its handle, deleted with the rest.
#include "platform/kernel/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_DSPTEXT = 0x0081;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Fails while another window has it open.
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // only while open
HANDLE SetClipboardData(UINT format, HANDLE data);  // only while open; 0 when refused
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();  // 0 when the owner is gone or none emptied it
// While open: the format held after format (0: the first), in the order they were put; 0 after
// the last, with the last error ERROR_SUCCESS.
UINT EnumClipboardFormats(UINT format);

namespace platform {
// For tests: the next calls to open, empty or put data on the clipboard fail while set.
struct ClipboardFailures {
  bool open = false;
  bool empty = false;
  bool set = false;
};
void SetClipboardFailures(const ClipboardFailures& failures);
}  // namespace platform
