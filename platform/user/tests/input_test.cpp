/*
 * Injects mouse and key events and compares the messages that come out of the queue with the ones
 * expected. The tests call InjectMouse or InjectKey, then drain() takes, records, translates and
 * dispatches what was queued, while inputProc notes the Ctrl state at each dispatch. Time comes
 * from a fake clock that moves only when a test moves it, which makes the double-click cases
 * repeatable. Key and button state outlives a test, so presses are paired with releases even where
 * the message is dropped.
 */
#include "platform/user/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/user/window.h"

namespace {

// lParam is cut to 32 bits so that key data with bit 31 set, such as 0xC01E0001, compares equal to
// its literal whatever the width and sign of LPARAM.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  uint32_t lParam;
  bool operator==(const Seen& o) const {
    return hwnd == o.hwnd && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << std::hex << "{" << s.hwnd << ", 0x" << s.message << ", 0x" << s.wParam << ", 0x" << s.lParam << "}";
}

// Gets one entry per call of inputProc and is cleared by drain(). An index here matches the same
// index in drain()'s result only while each message taken leads to just one call.
std::vector<bool> ctrlAtDispatch;

LRESULT inputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A negative result has the high bit set, which means the key is down.
  ctrlAtDispatch.push_back(GetKeyState(VK_CONTROL) < 0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

DWORD ticks = 0;
DWORD fakeTicks() { return ticks; }

// Packs x into the low word and y into the high word, each cut to 16 bits: at(-15, -25) is
// 0xFFE7FFF1. The tests also use it for the hit code and mouse message that share an lParam.
uint32_t at(int x, int y) { return static_cast<uint32_t>(MAKELPARAM(x, y)); }

// A top level at (20, 30) holding a child at (100, 50): the child's client origin is the
// screen point (120, 80).
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS dbl{CS_DBLCLKS, inputProc, 0, 0, 0, "InputDblClass"};
    WNDCLASS plain{0, inputProc, 0, 0, 0, "InputPlainClass"};
    RegisterClass(&dbl);
    RegisterClass(&plain);
    ticks = 5000;
    platform::SetTickSource(fakeTicks);
    top = CreateWindowEx(0, "InputDblClass", "top", WS_VISIBLE, 20, 30, 300, 200, 0, 0, 0, nullptr);
    child = CreateWindowEx(0, "InputDblClass", "child", WS_CHILD | WS_VISIBLE, 100, 50, 50, 50, top, 0, 0, nullptr);
    // Creating the windows may queue messages in the range drain() takes; they are thrown away so
    // that a test sees only its own.
    drain();
  }
  void TearDown() override {
    // The capture test ends with top still holding the capture, so it is released before the
    // window goes. Destroying top takes the child with it.
    ReleaseCapture();
    DestroyWindow(top);
    platform::SetTickSource(nullptr);
  }
  // Takes and dispatches the input messages queued, characters made on the way included.
  std::vector<Seen> drain() {
    std::vector<Seen> out;
    ctrlAtDispatch.clear();
    MSG m;
    // The range leaves paint and focus messages in the queue, as their numbers lie below
    // WM_SETCURSOR. It does span WM_TIMER, which is taken but neither recorded nor dispatched.
    while (PeekMessage(&m, 0, WM_SETCURSOR, WM_RBUTTONDBLCLK, PM_REMOVE)) {
      if (m.message == WM_TIMER) continue;
      out.push_back(Seen{m.hwnd, m.message, m.wParam, static_cast<uint32_t>(m.lParam)});
      // The character message is posted here, before the next PeekMessage, so it is recorded after
      // the key press that made it.
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return out;
  }
  // The clock stands still between press and release and after them, so two calls in a row at one
  // point make a double click.
  void click(POINT p) {
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Release);
  }
  HWND top = 0, child = 0;
};

TEST_F(InputTest, APressActivatesSetsTheCursorAndArrivesInClientCoordinates) {
  ASSERT_TRUE(platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Press));
  uint32_t hit = at(HTCLIENT, WM_LBUTTONDOWN);
  // The child is asked about activation before its top level, and both get top in wParam. The
  // press at (130, 90) less the child's origin (120, 80) gives (10, 10).
  EXPECT_EQ(drain(), (std::vector<Seen>{{child, WM_MOUSEACTIVATE, top, hit},
                                        {top, WM_MOUSEACTIVATE, top, hit},
                                        {child, WM_SETCURSOR, child, hit},
                                        {child, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10)}}));
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 130);
  EXPECT_EQ(p.y, 90);
  // The move is injected with no button, yet arrives with MK_LBUTTON because the press before it
  // still holds. The release carries 0, as its own button is already up.
  platform::InjectMouse(POINT{131, 91}, 0, platform::MouseKind::Move);
  platform::InjectMouse(POINT{131, 91}, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(drain(), (std::vector<Seen>{{child, WM_SETCURSOR, child, at(HTCLIENT, WM_MOUSEMOVE)},
                                        {child, WM_MOUSEMOVE, MK_LBUTTON, at(11, 11)},
                                        {child, WM_SETCURSOR, child, at(HTCLIENT, WM_LBUTTONUP)},
                                        {child, WM_LBUTTONUP, 0, at(11, 11)}}));
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(InputTest, CaptureTakesThePointerInItsOwnCoordinates) {
  SetCapture(top);
  platform::InjectMouse(POINT{130, 90}, MK_RBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(POINT{5, 5}, MK_RBUTTON, platform::MouseKind::Release);
  // The pointer is over the child, but top has the capture: (130, 90) less (20, 30) is (110, 60),
  // and (5, 5) outside the window goes negative. Under capture neither activation nor cursor
  // messages come.
  EXPECT_EQ(drain(), (std::vector<Seen>{{top, WM_RBUTTONDOWN, MK_RBUTTON, at(110, 60)},
                                        {top, WM_RBUTTONUP, 0, at(-15, -25)}}));
}

TEST_F(InputTest, ModifiersGoWithTheMessageAndGetKeyStateAnswersAsItWasMade) {
  platform::InjectKey(VK_CONTROL, true);  // no focus: dropped, but the key is down
  platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectKey(VK_CONTROL, false);
  platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Release);
  std::vector<Seen> got = drain();
  // Two activation messages and a cursor message come first, so the press is at 3, the release's
  // cursor message at 4 and the release at 5.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[3], (Seen{child, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(10, 10)}));
  EXPECT_TRUE(ctrlAtDispatch[3]) << "Ctrl was up again before the press was dispatched";
  EXPECT_EQ(got[5], (Seen{child, WM_LBUTTONUP, 0, at(10, 10)}));
  EXPECT_FALSE(ctrlAtDispatch[5]);
}

TEST_F(InputTest, ASecondPressSoonAndNearOnADoubleClickClassIsADoubleClick) {
  // The second press comes later ticks after the first click and dx pixels to its right. The
  // limits show in the pairs: 500 ticks still counts and 501 does not, 3 pixels count and 10 do
  // not.
  struct Case {
    DWORD later;
    int dx;
    bool plainClass;
    UINT second;
  } cases[] = {
      {100, 0, false, WM_LBUTTONDBLCLK},
      {500, 3, false, WM_LBUTTONDBLCLK},
      {501, 0, false, WM_LBUTTONDOWN},   // past the double-click time
      {100, 10, false, WM_LBUTTONDOWN},  // too far
      {100, 0, true, WM_LBUTTONDOWN},    // the class asks for none
  };
  CreateWindowEx(0, "InputPlainClass", "p", WS_CHILD | WS_VISIBLE, 200, 50, 50, 50, top, 0, 0, nullptr);
  for (const Case& c : cases) {
    // The plain child starts at screen x 20 + 200 = 220, so 230 lies 10 pixels inside it, as 130
    // does in the other child.
    int x = c.plainClass ? 230 : 130;
    // The long gap keeps the first click of this case from pairing with the last press of the case
    // before.
    ticks += 10000;
    click(POINT{x, 90});
    ticks += c.later;
    platform::InjectMouse(POINT{x + c.dx, 90}, MK_LBUTTON, platform::MouseKind::Press);
    // The second press is the last event injected so far, so it is the last message. Its release
    // is injected after this and is taken by the next drain().
    std::vector<Seen> got = drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, c.second) << c.later << " " << c.dx << " " << c.plainClass;
    platform::InjectMouse(POINT{x, 90}, MK_LBUTTON, platform::MouseKind::Release);
  }
  ticks += 10000;
  click(POINT{130, 90});
  click(POINT{130, 90});
  platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Press);
  std::vector<Seen> got = drain();
  EXPECT_EQ(got.back().message, WM_LBUTTONDOWN) << "the press after a double click starts anew";
  platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Release);
  drain();
}

TEST_F(InputTest, DisabledChildrenPassThePointerOnAndDisabledTopLevelsDropIt) {
  // EnableWindow returns whether the window was disabled before, so FALSE says that the child was
  // enabled.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  click(POINT{130, 90});
  std::vector<Seen> got = drain();
  // With the child passed over only top is asked about activation, which leaves one activation
  // message, then cursor and press, cursor and release.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], (Seen{top, WM_MOUSEACTIVATE, top, at(HTCLIENT, WM_LBUTTONDOWN)}));
  EXPECT_EQ(got[2], (Seen{top, WM_LBUTTONDOWN, MK_LBUTTON, at(110, 60)}));
  EnableWindow(top, FALSE);
  EXPECT_FALSE(platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Press));
  EXPECT_FALSE(platform::InjectMouse(POINT{130, 90}, MK_LBUTTON, platform::MouseKind::Release));
  SetFocus(top);
  EXPECT_FALSE(platform::InjectKey(VK_F5, true));
  EXPECT_FALSE(platform::InjectKey(VK_F5, false));
  EXPECT_TRUE(drain().empty());
}

TEST_F(InputTest, KeysCarryTheirKeyDataAndTranslateToCharacters) {
  SetFocus(child);
  // text is the UTF-8 the press types, empty where it types nothing. The character message comes
  // from it and not from the key, so Z can type 0xE9.
  struct Step {
    int key;
    bool down;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Seen> expected;
  };
  // Key data as the window system writes it: repeat 1, scan code, bit 24 extended, bit 29 Alt,
  // bit 30 the previous state, bit 31 the transition.
  const std::vector<Case> cases = {
      {"Shift+A",
       {{VK_SHIFT, true, ""}, {'A', true, "A"}, {'A', false, ""}, {VK_SHIFT, false, ""}},
       {{child, WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {child, WM_KEYDOWN, 'A', 0x001E0001},
        {child, WM_CHAR, 'A', 0x001E0001},
        {child, WM_KEYUP, 'A', 0xC01E0001},
        {child, WM_KEYUP, VK_SHIFT, 0xC02A0001}}},
      {"F5", {{VK_F5, true, ""}, {VK_F5, false, ""}},
       {{child, WM_KEYDOWN, VK_F5, 0x003F0001}, {child, WM_KEYUP, VK_F5, 0xC03F0001}}},
      {"Left", {{VK_LEFT, true, ""}, {VK_LEFT, false, ""}},
       {{child, WM_KEYDOWN, VK_LEFT, 0x014B0001}, {child, WM_KEYUP, VK_LEFT, 0xC14B0001}}},
      {"Alt+F4",
       {{VK_MENU, true, ""}, {VK_F4, true, ""}, {VK_F4, false, ""}, {VK_MENU, false, ""}},
       {{child, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {child, WM_SYSKEYDOWN, VK_F4, 0x203E0001},
        {child, WM_SYSKEYUP, VK_F4, 0xE03E0001},
        {child, WM_SYSKEYUP, VK_MENU, 0xC0380001}}},
      {"F10", {{VK_F10, true, ""}, {VK_F10, false, ""}},
       {{child, WM_SYSKEYDOWN, VK_F10, 0x00440001}, {child, WM_SYSKEYUP, VK_F10, 0xC0440001}}},
      {"Alt+x",
       {{VK_MENU, true, ""}, {'X', true, "x"}, {'X', false, ""}, {VK_MENU, false, ""}},
       {{child, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {child, WM_SYSKEYDOWN, 'X', 0x202D0001},
        {child, WM_SYSCHAR, 'x', 0x202D0001},
        {child, WM_SYSKEYUP, 'X', 0xE02D0001},
        {child, WM_SYSKEYUP, VK_MENU, 0xC0380001}}},
      {"held Z repeats, typing e acute",
       {{'Z', true, "\xC3\xA9"}, {'Z', true, ""}, {'Z', false, ""}},
       {{child, WM_KEYDOWN, 'Z', 0x002C0001},
        {child, WM_CHAR, 0xE9, 0x002C0001},
        {child, WM_KEYDOWN, 'Z', 0x402C0001},
        {child, WM_KEYUP, 'Z', 0xC02C0001}}},
  };
  for (const Case& c : cases) {
    // The steps are injected in full before any message is taken, so the key data has to record
    // the state at injection; by the drain the modifiers are up again.
    for (const Step& s : c.steps) EXPECT_TRUE(platform::InjectKey(s.key, s.down, s.text)) << c.name;
    EXPECT_EQ(drain(), c.expected) << c.name;
  }
  SetFocus(0);
  EXPECT_FALSE(platform::InjectKey(VK_F5, true)) << "no focus, no key message";
  platform::InjectKey(VK_F5, false);
}

TEST(TypedText, DecodesUtf8AndKeepsMalformedBytes) {
  EXPECT_EQ(platform::DecodeTypedText("a\xC3\xA9\xE2\x82\xAC"), (std::u32string{U'a', 0xE9, 0x20AC}));
  // 0xC3 opens a two-byte sequence, but z cannot continue it. The byte is kept as the code 0xC3
  // and z is decoded by itself.
  EXPECT_EQ(platform::DecodeTypedText("\xC3z\xFF"), (std::u32string{0xC3, U'z', 0xFF}));
}

}  // namespace

TEST(AsyncKeyState, AnswersTheKeysAsTheyAreNowNotAsTheLastMessageWasMade) {
  // Holds only because the tests before this one let go of VK_LEFT; for the same reason the keys
  // pressed below are released again.
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  platform::InjectKey(VK_LEFT, true);  // no focus: dropped, but the key is down
  EXPECT_LT(GetAsyncKeyState(VK_LEFT), 0);
  EXPECT_EQ(GetKeyState(VK_LEFT), 0) << "no message was taken";
  platform::InjectKey(VK_LEFT, false);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  // SetKeyDown changes the key's state directly, and the asynchronous state answers to it just as
  // it does to InjectKey.
  platform::SetKeyDown(VK_RIGHT, true);
  EXPECT_LT(GetAsyncKeyState(VK_RIGHT), 0);
  platform::SetKeyDown(VK_RIGHT, false);
}
