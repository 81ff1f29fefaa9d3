// The program as a child on an Xvfb of the test's own, watched through a connection of its own,
// and without any display.
#include <gtest/gtest.h>
// After gtest, whose None and Bool the X headers' macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nudgebox/nudgebox_dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/user/window.h"
#include "testing/x_server.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Pixels are stored row by row from the top, as 24-bit colours. The size is part of equality, so a
// 2 by 3 picture never equals a 3 by 2 one with the same values. A default image is empty and
// stands for a window that could not be read.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const Image& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
};

// The environment with DISPLAY replaced (or dropped when display is empty).
std::vector<std::string> environment(const std::string& display) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) out.emplace_back(*e);
  // Added only after the inherited entry was left out, because with two DISPLAY entries the child
  // could find the old one first.
  if (!display.empty()) out.push_back("DISPLAY=" + display);
  return out;
}

pid_t start(const std::vector<const char*>& arguments, const std::string& display) {
  std::vector<const char*> argv{NUDGEBOX_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  // Must stay alive until the spawn below: envp holds only pointers into these strings.
  const std::vector<std::string> env = environment(display);
  std::vector<const char*> envp;
  for (const std::string& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // Spawning with an explicit environment gives the child its own DISPLAY and leaves that of the
  // test process unchanged.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                  const_cast<char* const*>(envp.data())) != 0)
    return -1;
  return pid;
}

// The exit status once the child ended within the bound, or -1 after killing it.
int finish(pid_t pid, std::chrono::milliseconds bound) {
  // A steady clock, so a change of the system time neither shortens nor stretches the bound.
  const auto deadline = Clock::now() + bound;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Waits again after the kill, so that the ended child does not remain as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child ended by a signal gives -3, which no exit status can equal, as those run from 0 to
  // 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// A mapped top level of the screen with that name, waited for.
::Window findTopLevel(::Display* d, const char* name) {
  // The child needs time to start, connect and map its window, so the tree is read again every 20
  // ms for up to 10 seconds; 0 means it never appeared.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XSync(d, False);
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      ::Window found = 0;
      for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes a;
        // A window may have no name, in which case there is nothing to compare or free.
        if (XFetchName(d, children[i], &title) && title) {
          // The name can be set before the window is mapped, so a match counts only once the
          // window is viewable and its pixels can be read.
          if (std::strcmp(title, name) == 0 && XGetWindowAttributes(d, children[i], &a) &&
              a.map_state == IsViewable)
            found = children[i];
          XFree(title);
        }
      }
      // Xlib allocated the list, so it is freed on each round, found or not; the window id was
      // copied out before.
      if (children) XFree(children);
      if (found) return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// Reads the window's _NET_WM_STATE list and looks for the "above" atom in it. A missing property
// leaves the answer false.
bool keptAbove(::Display* d, ::Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
  bool found = false;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success && data) {
    // Xlib hands over 32-bit property items as an array of long, whatever the size of long, and
    // Atom has that same width; reading them as uint32_t would go wrong where long has 64 bits.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == above;
    XFree(data);
  }
  return found;
}

Image shown(::Display* d, ::Window w) {
  Image out;
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  // Reads what the server really holds for the window, not what the child meant to draw.
  XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
  if (!image) return out;
  out.width = a.width;
  out.height = a.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// Copies a window's bitmap into the image with its corner at (left, top). What would pass the
// right or bottom edge is clipped; left and top must not be negative, as only the far edges are
// tested.
void putSurface(Image* into, HWND hwnd, int left, int top) {
  HDC dc = GetWindowDC(hwnd);
  int width = 0, height = 0;
  const uint32_t* p = BitmapPixels(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)), &width, &height);
  for (int y = 0; y < height && top + y < into->height; ++y)
    for (int x = 0; x < width && left + x < into->width; ++x)
      into->pixels[static_cast<size_t>(top + y) * into->width + left + x] = p[static_cast<size_t>(y) * width + x];
  ReleaseDC(hwnd, dc);
}

// The same box drawn headless in this process: the dialog's surface under its text's.
Image headlessRendering(const char* title, const char* message) {
  nudgebox::CNudgeboxDlg dialog(title, message);
  Image out;
  if (!dialog.Create()) return out;
  // Handles what is already queued and then goes on; RunModal would wait here for a close that
  // never comes.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  RECT frame, text;
  GetWindowRect(dialog.Window(), &frame);
  GetWindowRect(dialog.Item(nudgebox::kMessageControl), &text);
  out.width = frame.right - frame.left;
  out.height = frame.bottom - frame.top;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  // The order matters: the text's surface covers part of the dialog's and must be copied second.
  putSurface(&out, dialog.Window(), 0, 0);
  // Both rectangles are in screen coordinates, so the difference gives the text's place inside the
  // dialog.
  putSurface(&out, dialog.Item(nudgebox::kMessageControl), text.left - frame.left, text.top - frame.top);
  return out;
}

class NudgeboxOnADisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a server display_ stays null and the test skips itself in its first line.
    if (!server_.Available()) return;
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }
  testkit::XServer server_;
  ::Display* display_ = nullptr;
};

TEST_F(NudgeboxOnADisplay, ShowsTheHeadlessPixelsAboveOthersAndEndsAfterItsLifetime) {
  SKIP_WITHOUT_X_SERVER(server_);
  // Taken before the child starts, so the measured time includes its whole life and cannot fall
  // short of the 3000 ms it was given.
  const auto started = Clock::now();
  const pid_t child = start({"/t\"Run finished\"", "/m\"All models saved\"", "/w3000"}, server_.Name());
  ASSERT_GT(child, 0);
  const ::Window box = findTopLevel(display_, "Run finished");
  ASSERT_NE(box, 0u);
  EXPECT_TRUE(keptAbove(display_, box));

  const Image want = headlessRendering("Run finished", "All models saved");
  ASSERT_GT(want.width, 0);
  // Guards the comparison below, which two blank boxes would also pass.
  EXPECT_GT(std::count(want.pixels.begin(), want.pixels.end(), 0x000000u), 20) << "the message is drawn in black";
  // Starts empty and therefore unequal, so the loop reads the screen at least once. Its waits add
  // up to 2 seconds, after which the last picture read is judged.
  Image got;
  // The child puts its pixels once it has painted; give it a moment.
  for (int i = 0; i < 100 && !(got == want); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = shown(display_, box);
  }
  EXPECT_TRUE(got == want) << "shown " << got.width << "x" << got.height << ", drawn " << want.width << "x"
                           << want.height;

  EXPECT_EQ(finish(child, std::chrono::seconds(20)), 0);
  const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  EXPECT_GE(lived.count(), 3000);
}

TEST_F(NudgeboxOnADisplay, TheWindowManagersCloseEndsItAtOnceWithZero) {
  SKIP_WITHOUT_X_SERVER(server_);
  // The lifetime of 60 seconds lies far beyond the 5 allowed below, so an exit in time must come
  // from the close request.
  const pid_t child = start({"/t\"Closing\"", "/m\"Close me\"", "/w60000"}, server_.Name());
  ASSERT_GT(child, 0);
  const ::Window box = findTopLevel(display_, "Closing");
  ASSERT_NE(box, 0u);
  // Builds the client message a window manager sends for its close button: type WM_PROTOCOLS, with
  // WM_DELETE_WINDOW as the first data item.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = box;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, here the child.
  XSendEvent(display_, box, False, NoEventMask, &e);
  // Xlib buffers requests, and finish() makes no X call that would push this one out, so without
  // the flush the child would never get it.
  XFlush(display_);
  EXPECT_EQ(finish(child, std::chrono::seconds(5)), 0);
}

TEST(NudgeboxWithoutADisplay, ABoxWithoutALifetimeEndsAtOnceWithZero) {
  for (const char* display : {"", ":987"}) {  // none, and one that does not open
    // No /w is given, so with no display either the program must return before it opens the
    // dialog, whose loop nobody could end.
    const pid_t child = start({"/t\"Nobody\"", "/m\"can close this\""}, display);
    ASSERT_GT(child, 0);
    EXPECT_EQ(finish(child, std::chrono::seconds(5)), 0) << "DISPLAY=" << display;
  }
}

}  // namespace
