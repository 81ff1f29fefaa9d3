// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/user/drop_files.h"
#include "platform/user/x11/drops.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace {

using x11test::Settle;

// What one WM_DROPFILES message carried. dropProc fills it in, and the drop tests compare it with
// what Source sent from its own connection.
struct Dropped {
  HWND hwnd;
  std::vector<std::string> names;
  POINT point;
};
// Kept outside the fixture because a window procedure has no access to it. SetUp empties the list,
// so each test counts its own drops alone.
std::vector<Dropped> drops;

LRESULT dropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DROPFILES) return DefWindowProc(hwnd, message, wParam, lParam);
  HDROP drop = static_cast<HDROP>(wParam);
  Dropped d{hwnd, {}, {}};
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  for (UINT i = 0, n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
    char name[256];
    DragQueryFile(drop, i, name, sizeof name);
    d.names.push_back(name);
  }
  // The point has to be read before DragFinish, which ends the life of the handle. It is in client
  // coordinates of the receiving window.
  DragQueryPoint(drop, &d.point);
  DragFinish(drop);
  drops.push_back(d);
  return 0;
}

// The cases cover both line endings, a last line without one, and an empty list. %20 becomes a
// space and %C3%A9 the two UTF-8 bytes of one letter. A localhost URI counts as local while
// another host's is skipped, and so is a path with a broken escape or an encoded NUL.
TEST(X11UriList, FileUrisBecomeDecodedPathsAndEverythingElseIsSkipped) {
  const struct {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///tmp/a%20b.csv\r\nhttp://x/y\r\n", {"/tmp/a b.csv"}},
      {"# a comment\nfile://localhost/d/%C3%A9.txt\nfile://elsewhere/e.txt\n", {"/d/\xc3\xa9.txt"}},
      {"file:///bad%zz\nfile:///nul%00\nfile:///cut%2\nfile:///ok", {"/ok"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::x11::FilePathsOfUriList(c.list), c.paths) << c.list;
}

// A drag source on a connection of its own, driven one step at a time.
class Source {
 public:
  explicit Source(::Display* d) : d_(d) {
    // The window is never mapped. It exists to own the selection and to give the target an address
    // for its replies.
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atom("XdndSelection"), window_, CurrentTime);
  }
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }
  void send(::Window to, const char* type, long l1, long l2, long l3, long l4) {
    // In every message sent here l[0] names the source window, so callers pass only the other four
    // values.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(window_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected.
    XSendEvent(d_, to, False, NoEventMask, &e);
    XSync(d_, False);
  }
  // Enters the target and moves to a screen point; the target's XdndStatus.
  XClientMessageEvent moveTo(::Window target, int x, int y) {
    // The protocol version sits in the top byte. The low bit stays clear, which says that the
    // offered types all fit in the message itself.
    send(target, "XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
    // The screen point is packed with x in the high 16 bits, so (130, 135) travels as 130 * 65536
    // + 135 = 8519815.
    send(target, "XdndPosition", 0, (x << 16) | y, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
    return next(ClientMessage).xclient;
  }
  // Drops, answers the request for the names, and gives the target's XdndFinished.
  XClientMessageEvent drop(::Window target, const std::string& uris, bool expectRequest) {
    send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    // A target that refused has no use for the names and finishes without asking. Expecting a
    // request there would only run into the time limit of next.
    if (expectRequest) {
      XSelectionRequestEvent r = next(SelectionRequest).xselectionrequest;
      // The data must be on the requestor's property before the SelectionNotify goes out, as that
      // event announces it as ready.
      XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.property = r.property;
      reply.xselection.time = r.time;
      XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
      XSync(d_, False);
    }
    return next(ClientMessage).xclient;
  }

 private:
  // The next event of the type, ours served meanwhile; type 0 when none came.
  XEvent next(int type) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    XEvent e{};
    while (std::chrono::steady_clock::now() < until) {
      // Source and target share this thread, so a blocking wait for the reply would keep the
      // target from ever producing it.
      Settle(1);
      // XNextEvent blocks on an empty queue, so it is called only while events are pending. Events
      // of other types are discarded.
      while (XPending(d_)) {
        XNextEvent(d_, &e);
        if (e.type == type) return e;
      }
    }
    // The last event read may be one of another type, so its type is cleared to mark the timeout.
    e.type = 0;
    return e;
  }
  ::Display* d_;
  ::Window window_;
};

class X11Drops : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    WNDCLASS wc{0, dropProc, 0, 0, 0, "X11DropTarget"};
    RegisterClass(&wc);
    frame = CreateWindowEx(WS_EX_ACCEPTFILES, "X11DropTarget", "frame", WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0,
                           nullptr);
    // The child covers screen points from (120, 120) up to (220, 200) and does not accept files
    // itself.
    CreateWindowEx(0, "X11DropTarget", "child", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, frame, 0, 0, nullptr);
    refusing = CreateWindowEx(0, "X11DropTarget", "refusing", WS_VISIBLE, 500, 100, 100, 100, 0, 0, 0, nullptr);
    other = XOpenDisplay(x11test::Server().Name().c_str());
    drops.clear();
    Settle();
  }
  void TearDown() override {
    if (other) XCloseDisplay(other);
    // TearDown also runs after a skipped SetUp, when both handles are still 0. The child goes with
    // its frame.
    for (HWND w : {frame, refusing})
      if (IsWindow(w)) DestroyWindow(w);
    Settle();
  }
  HWND frame = 0, refusing = 0;
  ::Display* other = nullptr;
};

TEST_F(X11Drops, AFileUriDroppedOnAChildReachesTheAcceptingFrameAtItsClientPoint) {
  Source source(other);
  ::Window target = platform::x11::XWindowOf(frame);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* aware = nullptr;
  XGetWindowProperty(other, target, source.atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                     &aware);
  ASSERT_NE(aware, nullptr);
  // Xlib hands out format 32 properties as an array of long, even where a long has 64 bits.
  EXPECT_EQ(*reinterpret_cast<long*>(aware), 5) << "XDND version 5";
  XFree(aware);
  // The point lies on the child. Relative to the frame at (100, 100) it is (30, 35), the point
  // expected below.
  XClientMessageEvent status = source.moveTo(target, 130, 135);
  ASSERT_EQ(status.message_type, source.atom("XdndStatus"));
  EXPECT_EQ(static_cast<::Window>(status.data.l[0]), target);
  EXPECT_EQ(status.data.l[1] & 1, 1) << "accepted";
  EXPECT_EQ(static_cast<Atom>(status.data.l[4]), source.atom("XdndActionCopy"));

  XClientMessageEvent finished = source.drop(target, "file:///tmp/a%20b.csv\r\nhttp://x/y\r\n", true);
  ASSERT_EQ(finished.message_type, source.atom("XdndFinished"));
  EXPECT_EQ(finished.data.l[1] & 1, 1);
  Settle();
  // The child has the same window procedure, so a second delivery to it would show up here.
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].hwnd, frame);
  EXPECT_EQ(drops[0].names, std::vector<std::string>{"/tmp/a b.csv"});
  EXPECT_EQ(drops[0].point.x, 30);
  EXPECT_EQ(drops[0].point.y, 35);
}

TEST_F(X11Drops, OverAWindowThatDoesNotAcceptTheStatusRefusesAndNothingArrives) {
  Source source(other);
  ::Window target = platform::x11::XWindowOf(refusing);
  XClientMessageEvent status = source.moveTo(target, 550, 150);
  ASSERT_EQ(status.message_type, source.atom("XdndStatus"));
  EXPECT_EQ(status.data.l[1] & 1, 0);
  // A refusal names no action, which is atom 0.
  EXPECT_EQ(status.data.l[4], 0);
  XClientMessageEvent finished = source.drop(target, "file:///tmp/x", false);
  ASSERT_EQ(finished.message_type, source.atom("XdndFinished"));
  EXPECT_EQ(finished.data.l[1] & 1, 0);
  // Any message still under way gets its chance to arrive before the list is checked for being
  // empty.
  Settle();
  EXPECT_TRUE(drops.empty());
}

}  // namespace
