#pragma once
// Files dropped from other X clients by XDND version 5: every top level is aware, a position is
// accepted, with the copy action, only over a window that accepts files, and a drop's
// text/uri-list becomes the file names of a WM_DROPFILES.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform::x11 {

// Marks a top-level X window as a drop target.
void MarkDropTarget(::Window xid);
// True when the message was an XDND one.
bool OnDndMessage(const XClientMessageEvent& e);
// The source's answer with the dropped names.
void OnDropData(const XSelectionEvent& e);

// The local paths of the file:// URIs of a text/uri-list, percent-decoded; other schemes and
// comment lines are skipped.
std::vector<std::string> FilePathsOfUriList(const std::string& list);

}  // namespace platform::x11

#pragma GCC visibility pop
