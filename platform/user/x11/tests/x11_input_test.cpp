// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/user/cursor.h"
#include "platform/user/display.h"
#include "platform/user/input.h"
#include "platform/user/timer.h"
#include "platform/user/x11/cursors.h"
#include "platform/user/x11/input.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace {

using x11test::Ours;

// A message as drain took it from the queue. The tests compare whole lists of these, so a missing,
// extra or reordered message fails as surely as a wrong parameter.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  // Narrowed to 32 bits, so that a value with the top bit set, such as 0xC02C0001, compares equal
  // whether or not LPARAM extends the sign.
  uint32_t lParam;
  bool operator==(const Seen& o) const {
    return hwnd == o.hwnd && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// gtest prints failed comparisons through this operator.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << std::hex << "{" << s.hwnd << ", 0x" << s.message << ", 0x" << s.wParam << ", 0x" << s.lParam << "}";
}

// Filled by plainProc, as WM_ACTIVATE lies outside the range of messages that drain collects.
std::vector<std::pair<HWND, WPARAM>> activations;

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE) activations.push_back({hwnd, wParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// One step of input, given both as the X server's and as the window layer's injection.
struct Step {
  enum Kind { Move, Press, Release, KeyDown, KeyUp } kind;
  int x = 0, y = 0;      // a pointer step's screen point
  unsigned button = 1;   // 1 left, 3 right
  KeySym keysym = 0;     // a key step's key
  // Read by inject alone, like text. On the other path fake sends the keysym's key, and the code
  // and character have to come out of the server's event.
  int vk = 0;
  const char* text = "";  // what the key types
};

class X11Input : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    WNDCLASS wc{0, plainProc, 0, 0, 0, "X11InputPlain"};
    RegisterClass(&wc);
    // The child's origin on the screen is (20 + 100, 30 + 50) = (120, 80), and it reaches to (170,
    // 130). The client coordinates expected in the tests are counted from there.
    top = CreateWindowEx(0, "X11InputPlain", "top", WS_VISIBLE, 20, 30, 300, 200, 0, 0, 0, nullptr);
    child = CreateWindowEx(0, "X11InputPlain", "child", WS_CHILD | WS_VISIBLE, 100, 50, 50, 50, top, 0, 0, nullptr);
    x11test::Settle();
    // The server sends faked keys to the window with its input focus, so the top-level window must
    // have it before any key step.
    XSetInputFocus(Ours(), platform::x11::XWindowOf(top), RevertToParent, CurrentTime);
    x11test::Settle();
    // Messages caused by creating and focusing the windows are thrown away here, so that a test's
    // first drain shows its own input.
    drain();
  }
  void TearDown() override {
    // After a skipped SetUp there is no window to take down.
    if (!top) return;
    ReleaseCapture();
    DestroyWindow(top);
    x11test::Settle();
  }
  std::vector<Seen> drain() {
    std::vector<Seen> out;
    MSG m;
    // The range holds the key and mouse button messages but ends at WM_RBUTTONDBLCLK, below the
    // wheel message.
    while (PeekMessage(&m, 0, WM_SETCURSOR, WM_RBUTTONDBLCLK, PM_REMOVE)) {
      // WM_TIMER falls between the key and the mouse messages and would make the lists depend on
      // timing.
      if (m.message == WM_TIMER) continue;
      out.push_back(Seen{m.hwnd, m.message, m.wParam, static_cast<uint32_t>(m.lParam)});
      // Translating a key-down queues its character message, which the same loop then picks up.
      // The character therefore follows its key in the list.
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return out;
  }
  void inject(const Step& s) {
    switch (s.kind) {
      case Step::Move: platform::InjectMouse(POINT{s.x, s.y}, 0, platform::MouseKind::Move); break;
      case Step::Press:
      case Step::Release:
        platform::InjectMouse(POINT{s.x, s.y}, s.button == 1 ? MK_LBUTTON : MK_RBUTTON,
                              s.kind == Step::Press ? platform::MouseKind::Press : platform::MouseKind::Release);
        break;
      default: platform::InjectKey(s.vk, s.kind == Step::KeyDown, s.text);
    }
  }
  // Button events carry no position of their own: the server uses the place of its pointer. A
  // press must therefore follow a move to the same point, as in the steps of the comparison test.
  void fake(const Step& s) {
    ::Display* d = Ours();
    switch (s.kind) {
      case Step::Move: XTestFakeMotionEvent(d, DefaultScreen(d), s.x, s.y, CurrentTime); break;
      case Step::Press:
      case Step::Release: XTestFakeButtonEvent(d, s.button, s.kind == Step::Press, CurrentTime); break;
      default: XTestFakeKeyEvent(d, XKeysymToKeycode(d, s.keysym), s.kind == Step::KeyDown, CurrentTime);
    }
    // XSync returns once the server has worked through the requests, so their events are there for
    // ReadEvents to turn into messages.
    XSync(d, False);
    platform::x11::ReadEvents();
  }
  HWND top = 0, child = 0;
};

// Packs a point as a mouse message does, x in the low word and y in the high one. Negative values
// wrap to 16 bits, so at(-115, -73) is 0xFFB7FF8D.
uint32_t at(int x, int y) { return static_cast<uint32_t>(MAKELPARAM(x, y)); }

TEST_F(X11Input, TheServersInputGivesTheMessagesOfInjectedInput) {
  SetFocus(child);
  // (130, 90) is on the child, at its client point (10, 10), while (60, 60) is on the top-level
  // window beside it. The keys cover a shifted letter, function and arrow keys, a letter under
  // Alt, and Return with its character.
  const std::vector<Step> steps = {
      {Step::Move, 130, 90},
      {Step::Press, 130, 90, 1},
      {Step::Move, 135, 95},
      {Step::Release, 135, 95, 1},
      {Step::Move, 60, 60},
      {Step::Press, 60, 60, 3},
      {Step::Release, 60, 60, 3},
      {Step::KeyDown, 0, 0, 1, XK_Shift_L, VK_SHIFT, ""},
      {Step::KeyDown, 0, 0, 1, XK_a, 'A', "A"},
      {Step::KeyUp, 0, 0, 1, XK_a, 'A', ""},
      {Step::KeyUp, 0, 0, 1, XK_Shift_L, VK_SHIFT, ""},
      {Step::KeyDown, 0, 0, 1, XK_F5, VK_F5, ""},
      {Step::KeyUp, 0, 0, 1, XK_F5, VK_F5, ""},
      {Step::KeyDown, 0, 0, 1, XK_Left, VK_LEFT, ""},
      {Step::KeyUp, 0, 0, 1, XK_Left, VK_LEFT, ""},
      {Step::KeyDown, 0, 0, 1, XK_Alt_L, VK_MENU, ""},
      {Step::KeyDown, 0, 0, 1, XK_x, 'X', "x"},
      {Step::KeyUp, 0, 0, 1, XK_x, 'X', ""},
      {Step::KeyUp, 0, 0, 1, XK_Alt_L, VK_MENU, ""},
      {Step::KeyDown, 0, 0, 1, XK_Return, VK_RETURN, "\r"},
      {Step::KeyUp, 0, 0, 1, XK_Return, VK_RETURN, ""},
  };
  // Each run starts from the same pointer, and all keys and buttons are up between the runs.
  auto run = [&](bool served) {
    // The point (10, 10) is outside both windows. The server's pointer and the window layer's are
    // each put there, so the first step is a real move in both runs.
    XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 10, 10, CurrentTime);
    x11test::Settle();
    platform::InjectMouse(POINT{10, 10}, 0, platform::MouseKind::Move);
    drain();
    std::vector<std::vector<Seen>> out;
    for (const Step& s : steps) {
      if (served) fake(s);
      else inject(s);
      // Draining after each step ties a difference to the step that caused it.
      out.push_back(drain());
    }
    return out;
  };
  std::vector<std::vector<Seen>> injected = run(false), served = run(true);
  ASSERT_EQ(served.size(), injected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(served[i], injected[i]) << "step " << i;
    // Two empty lists would compare equal and prove nothing, so each step must also have produced
    // a message.
    EXPECT_FALSE(injected[i].empty()) << "step " << i;
  }
}

// The server repeats a held key: key-downs with the previous-state bit and no key-up between.
TEST_F(X11Input, AHeldKeyRepeatsWithoutKeyUpsBetween) {
  SetFocus(child);
  // Repeats start after 100 ms and come every 20 ms. The 300 ms hold below leaves room for about
  // ten, yet the test asks for just one, so a slow machine does not fail it.
  XkbSetAutoRepeatRate(Ours(), XkbUseCoreKbd, 100, 20);
  KeyCode z = XKeysymToKeycode(Ours(), XK_z);
  XTestFakeKeyEvent(Ours(), z, True, CurrentTime);
  // Without this the press could wait in Xlib's output buffer through the sleep, and the server
  // would see no held key.
  XSync(Ours(), False);
  usleep(300000);
  XTestFakeKeyEvent(Ours(), z, False, CurrentTime);
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  std::vector<Seen> got = drain();
  ASSERT_GE(got.size(), 4u) << "a press, its character and at least one repeat";
  // The low word is the repeat count 1 and 0x2C is the scan code. Bit 30 tells that the key was
  // down before and bit 31 that it is going up: a first press has neither, a repeat has bit 30
  // (0x402C0001), and the release has both (0xC02C0001).
  EXPECT_EQ(got.front(), (Seen{child, WM_KEYDOWN, 'Z', 0x002C0001}));
  EXPECT_EQ(got.back(), (Seen{child, WM_KEYUP, 'Z', 0xC02C0001}));
  size_t repeats = 0;
  // The first and last messages were checked above, so the loop looks only at those between.
  for (size_t i = 1; i + 1 < got.size(); ++i) {
    EXPECT_NE(got[i].message, static_cast<UINT>(WM_KEYUP)) << i;
    if (got[i].message == WM_KEYDOWN) {
      EXPECT_EQ(got[i].lParam, 0x402C0001u);
      ++repeats;
    }
  }
  EXPECT_GE(repeats, 1u);
}

TEST_F(X11Input, CaptureKeepsThePointerComingFromOutsideTheWindow) {
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 130, 90, CurrentTime);
  XTestFakeButtonEvent(Ours(), 1, True, CurrentTime);
  x11test::Settle();
  drain();
  SetCapture(child);
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 5, 7, CurrentTime);
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  // (5, 7) is left of and above the child's origin (120, 80), so the captured move arrives with
  // the negative client point (-115, -73).
  EXPECT_EQ(drain(), (std::vector<Seen>{{child, WM_MOUSEMOVE, MK_LBUTTON, at(5 - 120, 7 - 80)}}));
  // X itself grabs the pointer from a button press to its release. Only after this release do the
  // moves depend on the grab made by SetCapture.
  XTestFakeButtonEvent(Ours(), 1, False, CurrentTime);
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  EXPECT_EQ(drain(), (std::vector<Seen>{{child, WM_LBUTTONUP, 0, at(5 - 120, 7 - 80)}}));
  // Without a button held the grab alone brings the pointer.
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 3, 4, CurrentTime);
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  EXPECT_EQ(drain(), (std::vector<Seen>{{child, WM_MOUSEMOVE, 0, at(3 - 120, 4 - 80)}}));
  ReleaseCapture();
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 2, 2, CurrentTime);
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  EXPECT_TRUE(drain().empty()) << "released, the pointer outside reaches no window";
}

TEST_F(X11Input, ALoopThatOnlyPeeksStillGetsTheServersInput) {
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 133, 93, CurrentTime);
  // ReadEvents is deliberately not called: the PeekMessage below has to fetch the event from the
  // server by itself.
  XSync(Ours(), False);
  MSG m{};
  bool moved = false;
  while (PeekMessage(&m, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) moved = m.hwnd == child;
  EXPECT_TRUE(moved);
}

// The server's descriptor is polled beside the wake-up one, so input wakes a waiting loop.
TEST_F(X11Input, AWaitingLoopWakesForTheServersInput) {
  // Parks the pointer outside the windows and empties the queue, so the WM_MOUSEMOVE that ends the
  // wait can only come from the thread.
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 10, 10, CurrentTime);
  x11test::Settle();
  drain();
  std::string name = x11test::Server().Name();
  // The thread opens a connection of its own, so the main thread's Display is not used from two
  // threads at once. The delay gives the main loop time to be waiting already.
  std::thread mover([name] {
    usleep(100000);
    ::Display* d = XOpenDisplay(name.c_str());
    if (!d) return;
    XTestFakeMotionEvent(d, DefaultScreen(d), 131, 91, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
  });
  SetTimer(top, 9, 3000, nullptr);  // a guard, should the wake-up never come
  MSG m{};
  while (GetMessage(&m, 0, 0, 0) && m.message != WM_MOUSEMOVE && m.message != WM_TIMER) DispatchMessage(&m);
  KillTimer(top, 9);
  // The thread must be joined before its object goes out of scope, or the program would be
  // terminated.
  mover.join();
  EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(m.hwnd, child);
}

TEST_F(X11Input, TheWheelGoesToTheFocusInStepsOf120) {
  SetFocus(child);
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 130, 90, CurrentTime);
  x11test::Settle();
  drain();
  // X reports the wheel as buttons: 4 is a step up and 5 a step down.
  for (unsigned button : {4u, 5u}) {
    XTestFakeButtonEvent(Ours(), button, True, CurrentTime);
    XTestFakeButtonEvent(Ours(), button, False, CurrentTime);
  }
  XSync(Ours(), False);
  platform::x11::ReadEvents();
  std::vector<Seen> got;
  MSG m;
  // drain stops below this message, so the test collects it here.
  while (PeekMessage(&m, 0, 0x020A, 0x020A, PM_REMOVE))
    got.push_back(Seen{m.hwnd, m.message, m.wParam, static_cast<uint32_t>(m.lParam)});
  // The high word of wParam holds the signed step. The point is in screen coordinates, unlike that
  // of the other mouse messages: (130, 90), not the child's (10, 10).
  EXPECT_EQ(got, (std::vector<Seen>{{child, 0x020A, MAKEWPARAM(0, 120), at(130, 90)},
                                    {child, 0x020A, MAKEWPARAM(0, -120), at(130, 90)}}));
}

TEST_F(X11Input, TheServersFocusActivatesTheTopLevelAndKeepsTheFocusInside) {
  SetFocus(child);
  ::Window other = XCreateSimpleWindow(Ours(), DefaultRootWindow(Ours()), 600, 600, 10, 10, 0, 0, 0);
  XMapWindow(Ours(), other);
  // The server refuses the focus to a window that is not viewable, so the mapping has to be
  // complete first.
  x11test::Settle();
  activations.clear();
  XSetInputFocus(Ours(), other, RevertToParent, CurrentTime);
  x11test::Settle();
  EXPECT_EQ(GetFocus(), 0u);
  XSetInputFocus(Ours(), platform::x11::XWindowOf(top), RevertToParent, CurrentTime);
  x11test::Settle();
  EXPECT_EQ(GetFocus(), child);
  // One deactivation and one activation, both at the top-level window. The child gets its focus
  // back without being activated itself.
  EXPECT_EQ(activations, (std::vector<std::pair<HWND, WPARAM>>{{top, 0}, {top, 1}}));
  XDestroyWindow(Ours(), other);
}

// Letters of either case give the capital's code, and left and right modifiers share one code.
// Function keys count up from VK_F1, so F24 is 0x70 + 23 = 0x87. The keypad gives different codes
// for a digit and for the navigation key in its place, and a keysym without a virtual key gives 0.
TEST(X11Keys, KeysymsBecomeVirtualKeys) {
  const std::vector<std::pair<KeySym, int>> cases = {
      {XK_a, 'A'},           {XK_Z, 'Z'},          {XK_7, '7'},           {XK_F1, VK_F1},
      {XK_F24, 0x87},        {XK_Home, VK_HOME},   {XK_Next, VK_NEXT},    {XK_Delete, VK_DELETE},
      {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Shift_R, VK_SHIFT}, {XK_KP_5, 0x65},
      {XK_KP_Add, 0x6B},     {XK_KP_Home, VK_HOME}, {XK_KP_Enter, VK_RETURN}, {XK_Return, VK_RETURN},
      {XK_Escape, VK_ESCAPE}, {XK_BackSpace, VK_BACK}, {XK_eacute, 0},     {XK_VoidSymbol, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::x11::VirtualKeyOf(c.first), c.second) << std::hex << c.first;
}

TEST_F(X11Input, CursorsAreDefinedUnderThePointerAndHiddenBelowZero) {
  XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), 130, 90, CurrentTime);
  x11test::Settle();
  HCURSOR beam = LoadCursor(0, IDC_IBEAM);
  SetCursor(beam);
  ::Cursor x = platform::x11::XCursorOf(beam);
  EXPECT_NE(x, 0u);
  EXPECT_EQ(platform::x11::DefinedCursor(), x);
  EXPECT_NE(platform::x11::XCursorOf(LoadCursor(0, IDC_WAIT)), x);
  // The show count drops from 0 to -1, which hides the cursor. The later TRUE brings it back to 0,
  // and the same cursor must return.
  ShowCursor(FALSE);
  EXPECT_NE(platform::x11::DefinedCursor(), x) << "the empty cursor";
  ShowCursor(TRUE);
  EXPECT_EQ(platform::x11::DefinedCursor(), x);

  CursorImage image{};
  std::memset(image.andMask, 0xFF, sizeof image.andMask);
  // A row takes 4 bytes, so this changes bytes 41 to 77, the second of each row. By the mask rules
  // of Windows a clear AND bit makes a pixel opaque and the XOR bit picks white or black: columns
  // 8 to 11 become white and 12 to 15 black. All else stays transparent.
  for (int row = 10; row < 20; ++row) {
    image.andMask[row * 4 + 1] = 0;
    image.xorMask[row * 4 + 1] = 0xF0;
  }
  image.hotSpot = POINT{12, 15};
  ASSERT_TRUE(RegisterCursorResource(0, "X11TEST_PLUS", image));
  HCURSOR plus = LoadCursor(0, "X11TEST_PLUS");
  CursorImage kept{};
  ASSERT_TRUE(platform::CursorImageOf(plus, &kept));
  EXPECT_EQ(std::memcmp(&kept, &image, sizeof image), 0);
  unsigned long errors = platform::x11::ErrorCount();
  SetCursor(plus);
  // X errors arrive asynchronously, so the error count means something only after this round trip.
  XSync(Ours(), False);
  EXPECT_NE(platform::x11::DefinedCursor(), 0u);
  EXPECT_NE(platform::x11::DefinedCursor(), x);
  EXPECT_EQ(platform::x11::ErrorCount(), errors);
  // Puts the ordinary arrow back, so that the test's own cursor does not stay set.
  SetCursor(LoadCursor(0, IDC_ARROW));
}

// In a process of its own, as a display is chosen once per process.
void selectUnanswered() {
  std::string error;
  bool ok = platform::SelectDisplay(platform::DisplayKind::X11, ":4711", &error);
  bool named = error.find(":4711") != std::string::npos;
  std::string again;
  // Even a failed first choice counts: a second call must be refused with a message, though it
  // asks for another kind of display.
  bool second = platform::SelectDisplay(platform::DisplayKind::Headless, nullptr, &again);
  // EXPECT_EXIT matches its pattern against stderr, so the messages have to be printed there.
  std::fprintf(stderr, "[%s] [%s]\n", error.c_str(), again.c_str());
  _exit(!ok && named && !second && !again.empty() && !platform::DisplayIsInteractive() ? 0 : 1);
}

// The result is returned, not passed to _exit here, because _exit runs no destructors and the
// server object has to be cleaned up first.
int selectOnSixteenBits() {
  testkit::XServer server(320, 200, 16);
  if (!server.Available()) {
    // Without Xvfb the case cannot be tried. This text and exit code 0 satisfy the other half of
    // the test's pattern, so the test still passes.
    std::fprintf(stderr, "no Xvfb\n");
    return 0;
  }
  std::string error;
  bool ok = platform::SelectDisplay(platform::DisplayKind::X11, server.Name().c_str(), &error);
  std::fprintf(stderr, "[%s]\n", error.c_str());
  return !ok && error.find(server.Name()) != std::string::npos && !platform::DisplayIsInteractive() ? 0 : 1;
}

void selectSixteenBits() { _exit(selectOnSixteenBits()); }

TEST(X11Select, AServerWithoutOurVisualFailsNamingTheVisual) {
  // The threadsafe style runs the test binary anew for the child, which therefore starts with no
  // display chosen by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(selectSixteenBits(), ::testing::ExitedWithCode(0), "has no TrueColor visual of depth 24 or 32|no Xvfb");
}

TEST(X11Select, ADisplayThatDoesNotAnswerFailsNamingItAndASecondCallIsRefused) {
  struct stat st;
  // The socket's presence means that a server may answer under this number, and then the failure
  // could not be provoked.
  if (stat("/tmp/.X11-unix/X4711", &st) == 0) GTEST_SKIP() << "display :4711 exists here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(selectUnanswered(), ::testing::ExitedWithCode(0), "Cannot open X display \":4711\"");
}

}  // namespace
