#include "platform/user/x11/connection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdio>

#include "platform/kernel/process.h"
#include "platform/user/message.h"
#include "platform/user/x11/events.h"
#include "platform/user/x11/pixels.h"

namespace platform::x11 {
namespace {

Connection connection;
bool open = false;
std::atomic<unsigned long> errors{0};
std::atomic<int> lastCode{0};
std::atomic<XID> lastResource{0};
// A probe of MIT-SHM watches for its own error instead of logging it.
bool probing = false;
bool probeFailed = false;

int onError(::Display* d, XErrorEvent* e) {
  if (probing) {
    probeFailed = true;
    return 0;
  }
  char text[128] = "";
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "platform: X error %d (%s), request %d.%d, resource 0x%lx\n", e->error_code, text,
               e->request_code, e->minor_code, e->resourceid);
  errors.fetch_add(1);
  lastCode = e->error_code;
  lastResource = e->resourceid;
  return 0;
}

// A lost connection cannot be answered; the message names it before the process ends.
int onIoError(::Display* d) {
  std::fprintf(stderr, "platform: the connection to X display \"%s\" was lost\n", DisplayString(d));
  return 0;
}

// A server may announce MIT-SHM and still refuse it (another host, another namespace), so a
// one-byte segment is attached for real.
bool probeShm(Connection& c) {
  int major, minor;
  Bool pixmaps;
  if (!XShmQueryVersion(c.display, &major, &minor, &pixmaps)) return false;
  XShmSegmentInfo info{};
  info.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
  if (info.shmid < 0) return false;
  info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (info.shmaddr == reinterpret_cast<char*>(-1)) return false;
  probing = true;
  probeFailed = false;
  XShmAttach(c.display, &info);
  XSync(c.display, False);
  bool ok = !probeFailed;
  if (ok) XShmDetach(c.display, &info);
  XSync(c.display, False);
  probing = false;
  shmdt(info.shmaddr);
  c.shmPixmaps = pixmaps;
  return ok;
}

bool visualFits(const Connection& c) {
  const Visual* v = c.visual;
  return v->c_class == TrueColor && (c.depth == 24 || c.depth == 32) && v->red_mask == 0xFF0000 &&
         v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
}

void internAtoms(Connection& c) {
  c.wmProtocols = XInternAtom(c.display, "WM_PROTOCOLS", False);
  c.wmDeleteWindow = XInternAtom(c.display, "WM_DELETE_WINDOW", False);
  c.netWmName = XInternAtom(c.display, "_NET_WM_NAME", False);
  c.utf8String = XInternAtom(c.display, "UTF8_STRING", False);
}

bool reading = false;
DWORD uiThread = 0;  // the thread that opened the connection: the only one that talks to the server

void plainWait(int wakeFd, int timeoutMs) {
  pollfd p{wakeFd, POLLIN, 0};
  poll(&p, 1, timeoutMs);
}

void pollServer() {
  if (GetCurrentThreadId() == uiThread) ReadEvents();
}

// Before the thread sleeps, what was drawn goes to the server; the server's descriptor is then
// polled beside the wake-up descriptor.
void waitWithServer(int wakeFd, int timeoutMs) {
  if (GetCurrentThreadId() != uiThread) {
    plainWait(wakeFd, timeoutMs);
    return;
  }
  PutAllSurfaces();
  XFlush(connection.display);
  if (XPending(connection.display)) {
    ReadEvents();
    return;
  }
  pollfd p[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(connection.display), POLLIN, 0}};
  poll(p, 2, timeoutMs);
  ReadEvents();
}

}  // namespace

bool Open(const char* name, std::string* error) {
  XSetErrorHandler(onError);
  XSetIOErrorHandler(onIoError);
  ::Display* d = XOpenDisplay(name);
  std::string shown = name ? name : XDisplayName(nullptr);
  if (!d) {
    if (error) *error = "Cannot open X display \"" + shown + "\"";
    return false;
  }
  Connection c;
  c.display = d;
  c.screen = DefaultScreen(d);
  c.root = RootWindow(d, c.screen);
  c.visual = DefaultVisual(d, c.screen);
  c.depth = DefaultDepth(d, c.screen);
  c.colormap = DefaultColormap(d, c.screen);
  if (!visualFits(c)) {
    if (error)
      *error = "X display \"" + shown + "\" has no TrueColor visual of depth 24 or 32 with masks 0xFF0000, 0xFF00, 0xFF";
    XCloseDisplay(d);
    return false;
  }
  internAtoms(c);
  c.shm = probeShm(c);
  c.gc = XCreateGC(d, c.root, 0, nullptr);
  connection = c;
  open = true;
  uiThread = GetCurrentThreadId();
  platform::SetMessageWait(waitWithServer);
  platform::SetDisplayPoll(pollServer);
  return true;
}

Connection& Conn() { return connection; }
bool IsOpen() { return open; }
unsigned long ErrorCount() { return errors.load(); }
int LastErrorCode() { return lastCode.load(); }
XID LastErrorResource() { return lastResource.load(); }

void ReadEvents() {
  if (!open || reading) return;
  reading = true;
  while (XPending(connection.display)) {
    XEvent e;
    XNextEvent(connection.display, &e);
    // Only the last of a run of pointer moves counts.
    if (e.type == MotionNotify && XPending(connection.display)) {
      XEvent next;
      XPeekEvent(connection.display, &next);
      if (next.type == MotionNotify) continue;
    }
    HandleEvent(e);
  }
  reading = false;
}

}  // namespace platform::x11
