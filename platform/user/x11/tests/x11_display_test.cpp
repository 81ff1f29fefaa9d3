// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/user/display.h"
#include "platform/user/input.h"
#include "platform/user/timer.h"
#include "platform/user/x11/pixels.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace {

using x11test::Ours;
using x11test::Settle;

// Checks that the X server shows what the window layer composed and that changes made on the
// server reach the windows. Tests build windows of one painted class, act through our own calls or
// through a second connection that plays another client, let events run with Settle, and then
// compare the shown image with the composed one or look at the recorded messages. The window
// procedure fills the shared records, and tests clear them after building the scene so that only
// later work counts.
struct Paint {
  HWND hwnd;
  RECT rect;
};
std::vector<Paint> paints;
std::vector<UINT> seen;  // every message the test windows got
std::map<HWND, COLORREF> colours;
// The width is in the low word and the height in the high word, as WM_SIZE brings them.
LPARAM lastSize = 0;

// Made on first use and shared by all paints, so no paint may delete it.
HFONT testFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    lf.lfHeight = 12;
    // The structure starts zeroed and the copy leaves its last character alone, so the name stays
    // terminated.
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

// Fills its client area with its colour and writes its text in the fixed test face.
LRESULT paintedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back(message);
  if (message == WM_SIZE) lastSize = lParam;
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // The update rectangle is what tests examine. The fill below names the whole client area, but
  // BeginPaint's DC clips it to the part that needs painting.
  paints.push_back(Paint{hwnd, ps.rcPaint});
  HBRUSH brush = CreateSolidBrush(colours[hwnd]);
  RECT all;
  GetClientRect(hwnd, &all);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  HGDIOBJ old = SelectObject(dc, testFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  char text[64];
  int n = GetWindowText(hwnd, text, sizeof text);
  TextOutA(dc, 6, 4, text, n);
  // The shared font is taken out of the DC before EndPaint gives the DC back.
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

class X11Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{0, paintedProc, 0, 0, 0, "X11Painted"};
    RegisterClass(&wc);
  }
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    paints.clear();
    seen.clear();
  }
  void TearDown() override {
    // Destroying a top level takes its children along, and made lists them too, so each handle is
    // checked first.
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    // Both switches outlive the test, and TearDown also runs after a failed ASSERT, so the next
    // test starts from the defaults.
    platform::ForceXPutImage(false);
    platform::x11::RecordPuts(false);
    Settle();
  }
  HWND window(const char* text, DWORD style, int x, int y, int w, int h, HWND parent, COLORREF colour) {
    HWND hwnd = CreateWindowEx(0, "X11Painted", text, style, x, y, w, h, parent, 0, 0, nullptr);
    colours[hwnd] = colour;
    // The colour can be stored only once the handle exists. Invalidating afterwards makes sure
    // that the window is painted with it, even if it was painted during creation.
    InvalidateRect(hwnd, nullptr, TRUE);
    made.push_back(hwnd);
    return hwnd;
  }
  // A 400 x 300 top level at (20, 30) holding two overlapping children.
  HWND scene() {
    HWND top = window("top", WS_VISIBLE, 20, 30, 400, 300, 0, 0xC0C0C0);
    // COLORREF is 0x00BBGGRR, so this child shows as 0xE04020 in the images. The two children
    // overlap from (150, 100) to (240, 160).
    window("first", WS_CHILD | WS_VISIBLE, 40, 40, 200, 120, top, 0x2040E0);
    window("second", WS_CHILD | WS_VISIBLE, 150, 100, 180, 150, top, 0x30C060);
    Settle();
    return top;
  }
  // A second client, as another program or a window manager would be.
  ::Display* other() {
    // Opened on first use and kept until the fixture is destroyed, after TearDown; tests must not
    // close it.
    if (!second) second = XOpenDisplay(x11test::Server().Name().c_str());
    return second;
  }
  ~X11Display() override {
    if (second) XCloseDisplay(second);
  }
  std::vector<HWND> made;
  ::Display* second = nullptr;
};

TEST_F(X11Display, TheServerShowsTheComposedSurfacesPixelForPixelThroughEitherPut) {
  for (bool plain : {false, true}) {
    // Switched before the scene exists, so its windows live under one way of putting from the
    // start.
    platform::ForceXPutImage(plain);
    HWND top = scene();
    EXPECT_EQ(platform::x11::SurfaceUsesShm(top), !plain && platform::x11::Conn().shm) << plain;
    x11test::Image want = x11test::Composed(top);
    // (45, 45) lies in the first child and (5, 5) on the bare top level. Without this check two
    // blank images would also compare as equal.
    EXPECT_NE(want.at(45, 45), want.at(5, 5)) << "the children are painted";
    EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), want)) << (plain ? "XPutImage" : "MIT-SHM");
    DestroyWindow(top);
    Settle();
  }
}

TEST_F(X11Display, AnExposeIsPutFromTheSurfaceWithoutAPaint) {
  HWND top = scene();
  x11test::Image want = x11test::Composed(top);
  paints.clear();
  ::Display* d = other();
  ASSERT_NE(d, nullptr);
  ::Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 500, 400, 0, 0, 0xFFFFFF);
  XSetWindowAttributes a{};
  // Override-redirect keeps a window manager from placing or framing the cover. At 500 x 400 from
  // the origin it hides the whole top level, which ends at (420, 330).
  a.override_redirect = True;
  XChangeWindowAttributes(d, cover, CWOverrideRedirect, &a);
  XMapRaised(d, cover);
  // The cover is mapped on the server before it is removed again, and its removal exposes the
  // window.
  XSync(d, False);
  XUnmapWindow(d, cover);
  XDestroyWindow(d, cover);
  XSync(d, False);
  Settle();
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), want));
  EXPECT_TRUE(paints.empty());
}

TEST_F(X11Display, PaintingOneRectanglePutsThatRectangleAndAnIdleLoopPutsNothing) {
  HWND top = scene();
  platform::x11::RecordPuts(true);
  HDC dc = GetDC(top);
  RECT r{10, 20, 74, 38};
  HBRUSH brush = CreateSolidBrush(0x0000FF);
  FillRect(dc, &r, brush);
  ReleaseDC(top, dc);
  // The log is taken without running the message loop, so the put must have happened by the time
  // ReleaseDC returned.
  std::vector<platform::x11::PutRecord> log = platform::x11::TakePutLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].hwnd, top);
  EXPECT_EQ((std::vector<LONG>{log[0].rect.left, log[0].rect.top, log[0].rect.right, log[0].rect.bottom}),
            (std::vector<LONG>{10, 20, 74, 38}));

  // A DC still held: what it drew goes out when the loop waits, and only once.
  auto idle = [top] {
    // The 5 ms timer makes GetMessage really wait and then return. The filter takes only this
    // timer message, so others are left in the queue.
    SetTimer(top, 7, 5, nullptr);
    MSG m;
    GetMessage(&m, top, WM_TIMER, WM_TIMER);
    KillTimer(top, 7);
  };
  idle();
  EXPECT_TRUE(platform::x11::TakePutLog().empty());
  dc = GetDC(top);
  RECT small{100, 100, 110, 105};
  FillRect(dc, &small, brush);
  idle();
  log = platform::x11::TakePutLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rect.left, 100);
  EXPECT_EQ(log[0].rect.bottom, 105);
  ReleaseDC(top, dc);
  idle();
  EXPECT_TRUE(platform::x11::TakePutLog().empty());
  DeleteObject(brush);
  Settle();
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), x11test::Composed(top)));
}

TEST_F(X11Display, ScatteredDrawingIsPutAsAtMostSixteenRectanglesCoveringIt) {
  HWND top = scene();
  platform::x11::RecordPuts(true);
  HDC dc = GetDC(top);
  HBRUSH brush = CreateSolidBrush(0x804020);
  std::vector<RECT> drawn;
  // A 5 x 5 grid of 20 x 10 rectangles, 70 apart across and 55 down; the last one is (285, 225) to
  // (305, 235). None touch, so 25 areas have to be merged to fit into sixteen puts.
  for (int i = 0; i < 25; ++i) {
    RECT r{(i % 5) * 70 + 5, (i / 5) * 55 + 5, (i % 5) * 70 + 25, (i / 5) * 55 + 15};
    FillRect(dc, &r, brush);
    drawn.push_back(r);
  }
  ReleaseDC(top, dc);
  DeleteObject(brush);
  std::vector<platform::x11::PutRecord> log = platform::x11::TakePutLog();
  EXPECT_LE(log.size(), 16u);
  for (const RECT& r : drawn) {
    // A single put has to contain the drawn rectangle; two that cover it only together do not
    // count.
    bool covered = false;
    for (const auto& p : log)
      covered |= p.rect.left <= r.left && p.rect.top <= r.top && p.rect.right >= r.right && p.rect.bottom >= r.bottom;
    EXPECT_TRUE(covered) << r.left << "," << r.top;
  }
  Settle();
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), x11test::Composed(top)));
}

TEST_F(X11Display, TheCloseOfAnotherClientBecomesWmClose) {
  HWND top = scene();
  ::Display* d = other();
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = platform::x11::XWindowOf(top);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is how a window manager's close request arrives.
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XSync(d, False);
  // Our connection has not read the request yet, so clearing here loses nothing that the test
  // looks for.
  seen.clear();
  Settle();
  // The request first comes as a system command, and default processing of that leads to WM_CLOSE.
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SYSCOMMAND), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_CLOSE), seen.end());
  EXPECT_FALSE(IsWindow(top)) << "default processing of WM_CLOSE destroys the window";
}

TEST_F(X11Display, AResizeFromOutsideSendsWmSizeAndPaintsOnlyWhatItUncovered) {
  HWND top = scene();
  paints.clear();
  seen.clear();
  ::Display* d = other();
  ASSERT_NE(d, nullptr);
  XMoveResizeWindow(d, platform::x11::XWindowOf(top), 20, 30, 500, 400);
  XSync(d, False);
  Settle();
  EXPECT_EQ(lastSize, MAKELPARAM(500, 400));
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 500);
  EXPECT_EQ(client.bottom, 400);
  std::vector<std::vector<LONG>> painted;
  for (const Paint& p : paints)
    if (p.hwnd == top) painted.push_back({p.rect.left, p.rect.top, p.rect.right, p.rect.bottom});
  // Growing from 400 x 300 to 500 x 400 uncovers an L shape, painted as the right strip at full
  // height and the bottom strip up to the old width. They do not overlap, and the old area is not
  // painted again.
  EXPECT_EQ(painted, (std::vector<std::vector<LONG>>{{400, 0, 500, 400}, {0, 300, 400, 400}}));
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), x11test::Composed(top)));
}

TEST_F(X11Display, AMoveFromOutsideMovesTheWindowWithoutAPaint) {
  HWND top = scene();
  paints.clear();
  seen.clear();
  ::Display* d = other();
  ASSERT_NE(d, nullptr);
  XMoveWindow(d, platform::x11::XWindowOf(top), 70, 80);
  XSync(d, False);
  x11test::Settle();
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 80);
  // A move must keep the size, so neither the width nor WM_SIZE may change.
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_MOVE), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());
  EXPECT_TRUE(paints.empty());
  // Our own moves are not taken back as the server's.
  MoveWindow(top, 90, 95, 400, 300, TRUE);
  // The server's report of the first move can arrive when the window is already at its second
  // place. Taken as a move from outside, it would put the window back to (90, 95).
  MoveWindow(top, 100, 105, 400, 300, TRUE);
  x11test::Settle();
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 105);
}

TEST_F(X11Display, AWindowTheServerDestroyedAnswersFailureAndNeverCrashes) {
  HWND top = scene();
  ::Display* d = other();
  ASSERT_NE(d, nullptr);
  XDestroyWindow(d, platform::x11::XWindowOf(top));
  XSync(d, False);
  unsigned long before = platform::x11::ErrorCount();
  // A request before the news arrives meets an X error, which is logged and counted.
  XMoveWindow(Ours(), platform::x11::XWindowOf(top), 5, 5);
  // XSync waits until the server has handled the request, so its error has arrived before the
  // counter is read.
  XSync(Ours(), False);
  EXPECT_GT(platform::x11::ErrorCount(), before);
  Settle();
  // After Settle the destruction is known and the X window reads as 0, while the handle itself
  // still exists until DestroyWindow, which succeeds.
  EXPECT_EQ(platform::x11::XWindowOf(top), 0u);
  EXPECT_FALSE(MoveWindow(top, 30, 30, 200, 200, TRUE));
  InvalidateRect(top, nullptr, TRUE);
  EXPECT_FALSE(UpdateWindow(top));
  EXPECT_FALSE(SetWindowText(top, "gone"));
  EXPECT_TRUE(DestroyWindow(top));
}

// Title and class as a window manager reads them; a popup with a caption is its owner's
// transient, one without is override-redirect.
TEST_F(X11Display, TopLevelsCarryTheirNamesAndPopupsTheirKind) {
  HWND top = scene();
  SetWindowText(top, "Ein Fenster \xC3\xA4");
  HWND dialog = window("dialog", WS_POPUP | 0x00C00000 | WS_VISIBLE, 60, 60, 120, 80, top, 0xFFFFFF);
  HWND menu = window("menu", WS_POPUP | WS_VISIBLE, 80, 80, 60, 90, top, 0xFFFFFF);
  Settle();
  ::Window xid = platform::x11::XWindowOf(top);
  char* name = nullptr;
  XFetchName(Ours(), xid, &name);
  EXPECT_STREQ(name, "Ein Fenster \xC3\xA4");
  XFree(name);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 64 allows 256 bytes, while count is in bytes for 8-bit
  // data. Asking for UTF8_STRING means that a title stored under another type brings no text.
  XGetWindowProperty(Ours(), xid, XInternAtom(Ours(), "_NET_WM_NAME", False), 0, 64, False,
                     XInternAtom(Ours(), "UTF8_STRING", False), &type, &format, &count, &after, &data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Ein Fenster \xC3\xA4");
  XFree(data);
  XClassHint hint{};
  XGetClassHint(Ours(), xid, &hint);
  EXPECT_STREQ(hint.res_class, "solvarine");
  XFree(hint.res_name);
  XFree(hint.res_class);
  ::Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(Ours(), platform::x11::XWindowOf(dialog), &owner));
  EXPECT_EQ(owner, xid);
  XWindowAttributes a;
  XGetWindowAttributes(Ours(), platform::x11::XWindowOf(menu), &a);
  EXPECT_TRUE(a.override_redirect);
  XGetWindowAttributes(Ours(), platform::x11::XWindowOf(dialog), &a);
  EXPECT_FALSE(a.override_redirect);
  ShowWindow(menu, SW_HIDE);
  // Hiding takes effect on the server only once the request is handled, so the state is read after
  // Settle.
  Settle();
  XGetWindowAttributes(Ours(), platform::x11::XWindowOf(menu), &a);
  EXPECT_EQ(a.map_state, IsUnmapped);
}

// Children stack on the server as they stack in the window layer.
TEST_F(X11Display, RestackedChildrenShowInTheirNewOrder) {
  HWND top = scene();
  // GW_CHILD gives the topmost child, here the one made second, so the next one down is the first
  // child.
  HWND first = GetWindow(GetWindow(top, GW_CHILD), GW_HWNDNEXT);
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Settle();
  x11test::Image want = x11test::Composed(top);
  // The point lies in the area where both children overlap, so its colour tells which one is on
  // top.
  EXPECT_EQ(want.at(200, 130), 0xE04020u) << "the first child is on top now";
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), want));
}

// A child's caption and frame are drawn into its surface, and its own children sit in its client
// area, on the server as in the composed surfaces.
TEST_F(X11Display, ACaptionedChildShowsItsCaptionAndFrameWithItsChildrenInItsClientArea) {
  HWND top = window("top", WS_VISIBLE, 20, 30, 400, 300, 0, 0xC0C0C0);
  HWND framed = window("framed", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 30, 20, 200, 150, top, 0xFFFFFF);
  window("inner", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, framed, 0x2040E0);
  // Makes the caption draw in its active colour without activating the window.
  SendMessage(framed, WM_NCACTIVATE, TRUE, 0);
  Settle();
  x11test::Image shown = x11test::Shown(top);
  EXPECT_TRUE(x11test::SameImage(shown, x11test::Composed(top)));
  constexpr int kFrame = 4, kCaption = 18;
  // The client area starts at (30 + 4, 20 + 4 + 18) = (34, 42), so row 41 is the last of the
  // caption.
  EXPECT_EQ(shown.at(30 + kFrame + 1, 20 + kFrame + kCaption - 1), 0x000080u) << "the active caption's last row";
  EXPECT_EQ(shown.at(30 + kFrame, 20 + kFrame + kCaption), 0xE04020u) << "the inner child at the client's corner";
  // The inner child covers 50 x 40 from (34, 42), so (84, 82) is the first point diagonally past
  // its corner, where the framed window's white shows.
  EXPECT_EQ(shown.at(30 + kFrame + 50, 20 + kFrame + kCaption + 40), 0xFFFFFFu) << "the framed child's client";
}

}  // namespace
