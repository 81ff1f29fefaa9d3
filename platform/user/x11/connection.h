#pragma once
// The connection to the X server: opening it, the visual our surfaces need, the atoms, whether
// MIT-SHM works, the error handler, and the wait that polls the server beside the loop's wake-up.
#include <X11/Xlib.h>

#include <string>

#pragma GCC visibility push(default)

namespace platform::x11 {

struct Connection {
  ::Display* display = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool shm = false;        // MIT-SHM attached a segment on this server
  bool shmPixmaps = false;
  GC gc = nullptr;
  Atom wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0;
};

// Opens the display and checks the visual; on failure error holds the declared text.
bool Open(const char* name, std::string* error);
// The open connection; only valid after Open succeeded.
Connection& Conn();
bool IsOpen();

// X errors are logged on stderr and counted, never fatal.
unsigned long ErrorCount();
// The code of the last error (0 for none) and the resource it named.
int LastErrorCode();
XID LastErrorResource();

// Reads every event the server has sent and hands it on; safe to call from inside a handler.
void ReadEvents();

}  // namespace platform::x11

#pragma GCC visibility pop
