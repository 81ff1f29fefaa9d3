#pragma once
// The clipboard as the CLIPBOARD selection: ours offered to other X clients from our own blocks
// (INCR above the server's request limit), and another client's read when it owns it, every
// wait bounded by two seconds while our own events are still served.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/clipboard.h"

#pragma GCC visibility push(default)

namespace platform::x11 {

// Makes the hidden selection window and joins the process clipboard to the selection.
void StartSelection();

void OnSelectionRequest(const XSelectionRequestEvent& e);
void OnSelectionClear(const XSelectionClearEvent& e);
void OnSelectionNotify(const XSelectionEvent& e);
void OnPropertyNotify(const XPropertyEvent& e);

// The hidden window that owns and receives the selection for us.
::Window SelectionWindow();
// A window of ours takes the selection at the server's time now.
void TakeSelection();
// Another client owns the selection (none, or ours, is not that).
bool OtherOwnsSelection();

struct SelectionReply {
  Atom type = 0;
  int format = 0;     // 8, 16 or 32 as the owner wrote it; 32-bit items are longs here
  std::string bytes;
};
// A target of the selection's owner, INCR answers read whole; false when the owner refuses,
// answers badly or not within the limit.
bool ReadSelection(Atom target, SelectionReply* reply);
Atom AtomOf(const char* name);
std::vector<Atom> AtomList(const std::string& bytes);

// The process clipboard's view of another client's selection.
ClipboardPeer& SelectionPeer();

// A bitmap's pixels as PNG bytes and back; empty or 0 on failure.
std::string EncodePng(HBITMAP bitmap);
HBITMAP DecodePng(const std::string& bytes);

}  // namespace platform::x11

#pragma GCC visibility pop
