#pragma once
// The clipboard of the process. It owns what it is given: emptying it deletes the bitmaps and
// frees the memory blocks. The window that empties it becomes its owner; the owner before
// receives WM_DESTROYCLIPBOARD. An enhanced metafile is held as its handle, deleted with the rest.
// A plain metafile comes as a METAFILEPICT block: the clipboard takes its own copy of the metafile
// the block names (the giver keeps and deletes its own) and deletes that copy with the block.
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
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

// Other programs' clipboard as the display has it (X11); headless there is none.
class ClipboardPeer {
 public:
  virtual ~ClipboardPeer() = default;
  // A window of ours emptied the clipboard: what is put on it now is offered to the others.
  virtual void Emptied() = 0;
  // On open: true when another program holds the clipboard, whose formats are then read.
  virtual bool Opened() = 0;
  virtual std::vector<UINT> Formats() = 0;
  // Converted on demand and kept until Closed; 0 when it does not come.
  virtual HANDLE Fetch(UINT format) = 0;
  virtual void Closed() = 0;
};
void SetClipboardPeer(ClipboardPeer* peer);
// What we hold, in the order it was put.
std::vector<UINT> ClipboardFormatsHeld();
// Another program took the clipboard: the owner is told and our blocks are freed.
void ClipboardTaken();
// For tests: the next calls to open, empty or put data on the clipboard fail while set.
struct ClipboardFailures {
  bool open = false;
  bool empty = false;
  bool set = false;
};
void SetClipboardFailures(const ClipboardFailures& failures);

}  // namespace platform

#pragma GCC visibility pop
