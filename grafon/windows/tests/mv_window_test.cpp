/*
 * Drives MvWindow with window messages and checks which handler runs and which messages go on to
 * default processing. Probe overrides the handlers, records their calls and returns answers a test
 * can set. Messages that fall through are collected by a hook in the shared list defaults. The
 * fixture sets up an application, a frame and an MDI client, and Make then creates the window
 * under test and empties the list, so that messages from its creation do not count.
 */
#include "grafon/windows/mv_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "grafon/windows/window_descriptor.h"
#include "platform/owl/application.h"
#include "platform/user/clipboard.h"
#include "platform/user/scroll_bar.h"
#include "velmar/data/mv_name.h"

namespace {

// The hook receives just a window and a message, with no way to pass the fixture along, so the
// list it fills has to be global. It outlives each test and must be cleared between them.
std::vector<UINT>* defaults = new std::vector<UINT>;
void noteDefault(HWND, UINT message) { defaults->push_back(message); }

class Probe : public MvWindow {
 public:
  explicit Probe(MvWindow* parent = nullptr) : MvWindow(parent) {}
  int PointerEvt(MvPointerEvent& e) override {
    pointers.push_back(e);
    // The same answer serves pointer and text events. For some messages it decides whether default
    // processing follows, so a test sets it before sending.
    return answer;
  }
  int TextEvt(MvTextEvent& e) override {
    texts.push_back(e.kind);
    return answer;
  }
  void ScrollEvt(MvScrollEvent& e) override { scrolls.push_back(e.horizontal); }
  void Timer(MvDC&) override { ++timers; }
  void Activated() override { activations.push_back(1); }
  void Deactivated() override { activations.push_back(0); }
  void WindowClosing() override { ++closings; }
  // The extent is copied at once, so a test can look at it after the paint is over.
  void Paint(MvDC& dc) override { paints.push_back(dc.GetExtent()); }
  void SetSize(MvSize& s) override { sizes.push_back(s); }
  int CanClose() override { return canClose; }

  struct Pointer {
    // Not explicit, so that pointers.push_back(e) can build a record straight from the event. The
    // fields are copied because the event itself need not last beyond the handler.
    Pointer(const MvPointerEvent& e)
        : kind(e.kind), x(e.x), y(e.y), keys(e.keyFlags), hit(e.hitTest), mouse(e.mouseMessage) {}
    ULONG kind;
    LONG x, y;
    ULONG keys;
    uint16_t hit, mouse;
  };
  int answer = 0;
  int canClose = 1;
  int closings = 0;
  int timers = 0;
  std::vector<Pointer> pointers;
  // The scrolls list holds the horizontal flag of each event: 1 for the horizontal bar, 0 for the
  // vertical one.
  std::vector<ULONG> texts, scrolls;
  std::vector<int> activations;
  std::vector<RECT> paints;
  std::vector<MvSize> sizes;
};

class MvWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame comes before the client, which was constructed with it as parent. The hook goes in
    // last, after the list is cleared, so the set-up messages of both windows are not recorded.
    frame.Create();
    frame.SetClientWindow(&client);
    client.Create();
    app.SetMainWindow(&frame);
    defaults->clear();
    platform::SetDefaultProcessingHook(noteDefault);
  }
  // Runs after the test's own windows are gone but before the fixture's members are destroyed, so
  // the teardown of frame and client is not recorded.
  void TearDown() override { platform::SetDefaultProcessingHook(nullptr); }
  void Make(MvWindow& w, MvWndType type = kMvWndChild, int width = 50, int height = 40) {
    WindowDescriptor d;
    d.Init(5, 6, width, height, &app, type);
    w.CreateClassWindow(&d, nullptr);
    // Drops whatever creation sent to default processing. Making a second window in a test also
    // wipes what the first one recorded.
    defaults->clear();
  }
  bool ReachedDefault(UINT message) {
    for (UINT m : *defaults)
      if (m == message) return true;
    return false;
  }

  // The application owns its main window until that window goes: the frame, destroyed first,
  // takes itself back.
  TApplication app;
  TFrameWindow frame{nullptr, "main"};
  TMDIClient client{&frame};
};

TEST_F(MvWindowTest, PaintArrivesOnlyWithAnInvalidRectangle) {
  Probe w;
  Make(w);
  UpdateWindow(w.GetWindowHandle());
  ASSERT_EQ(w.paints.size(), 1u) << "made fully invalid";
  EXPECT_EQ(w.paints[0].right, 50);
  // The first paint used up the invalid area, so this message finds an empty rectangle.
  SendMessage(w.GetWindowHandle(), WM_PAINT, 0, 0);
  EXPECT_EQ(w.paints.size(), 1u) << "a zero rectangle never reaches Paint";
}

TEST_F(MvWindowTest, PointerMessagesBecomeKindsWithClientPositions) {
  Probe w;
  Make(w);
  // The order matters: each message's index is the kind expected of it, from 0 for the left press
  // to 6 for the move.
  const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                           WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MOUSEMOVE};
  // A negative position checks that the coordinates are read as signed 16-bit words; unsigned, -3
  // would arrive as 65533.
  for (UINT m : messages) SendMessage(w.GetWindowHandle(), m, MK_SHIFT, MAKELPARAM(-3, 7));
  ASSERT_EQ(w.pointers.size(), 7u);
  for (ULONG k = 0; k < 7; ++k) {
    EXPECT_EQ(w.pointers[k].kind, k);
    EXPECT_EQ(w.pointers[k].x, -3);
    EXPECT_EQ(w.pointers[k].y, 7);
    EXPECT_EQ(w.pointers[k].keys, MK_SHIFT);
  }
  // The probe answered 0 each time, yet none of these messages goes on to default processing.
  EXPECT_TRUE(defaults->empty());
}

// A press on the window's scroll bar pages it; only presses in the client reach the view.
TEST_F(MvWindowTest, PressesOnTheWindowsScrollBarWorkTheBarNotThePointer) {
  Probe w;
  Make(w, kMvWndChild, 80, 120);
  HWND h = w.GetWindowHandle();
  SetScrollRange(h, SB_VERT, 1, 100, FALSE);
  ShowScrollBar(h, SB_VERT, TRUE);
  platform::ScrollBarParts parts{};
  ASSERT_TRUE(platform::GetScrollBarParts(h, SB_VERT, &parts));
  // Aims at the middle of the bar's width, halfway between the thumb's lower edge and the lower
  // arrow. That is the empty track, where a press pages instead of dragging or stepping.
  const LPARAM track = MAKELPARAM((parts.bar.left + parts.bar.right) / 2, (parts.thumb.bottom + parts.moreArrow.top) / 2);
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, track);
  SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, track);
  SendMessage(h, WM_LBUTTONUP, 0, track);
  EXPECT_TRUE(w.pointers.empty());
  ASSERT_FALSE(w.scrolls.empty());
  EXPECT_EQ(w.scrolls[0], 0u) << "the vertical bar";
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(w.pointers.size(), 2u);
}

TEST_F(MvWindowTest, KeysReachDefaultProcessingByTable) {
  // WM_CHAR stays away from default processing with either answer, while WM_SYSKEYDOWN goes on
  // after 0 and is held back by 1. The other messages go on although the handler answers 1.
  const struct {
    UINT message;
    int answer;
    ULONG kind;
    bool toDefault;
  } cases[] = {
      {WM_KEYDOWN, 1, 0, true},     {WM_KEYUP, 1, 1, true},       {WM_CHAR, 0, 2, false},
      {WM_CHAR, 1, 2, false},       {WM_SYSKEYDOWN, 0, 3, true},  {WM_SYSKEYDOWN, 1, 3, false},
      {WM_SYSKEYUP, 1, 4, true},    {WM_SYSCHAR, 1, 5, true},
  };
  for (const auto& c : cases) {
    Probe w;
    Make(w);
    w.answer = c.answer;
    SendMessage(w.GetWindowHandle(), c.message, 'A', 0x001E0001);
    ASSERT_EQ(w.texts.size(), 1u);
    EXPECT_EQ(w.texts[0], c.kind);
    EXPECT_EQ(ReachedDefault(c.message), c.toDefault) << c.message << " answer " << c.answer;
  }
}

TEST_F(MvWindowTest, CursorQueriesReachThePointerOnlyInTheClientArea) {
  const struct {
    int hit;
    int answer;
    bool toPointer;
    bool toDefault;
  } cases[] = {{HTCAPTION, 1, false, true}, {HTCLIENT, 1, true, false}, {HTCLIENT, 0, true, true}};
  for (const auto& c : cases) {
    Probe w;
    Make(w);
    w.answer = c.answer;
    HWND h = w.GetWindowHandle();
    // The low word carries the hit code and the high word the mouse message behind the query. The
    // result is 0 in each case, even when the handler answers 1, so the answer shows only in
    // whether default processing follows.
    EXPECT_EQ(SendMessage(h, WM_SETCURSOR, h, MAKELPARAM(c.hit, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(w.pointers.size(), c.toPointer ? 1u : 0u);
    if (c.toPointer) {
      EXPECT_EQ(w.pointers[0].kind, kPointerCursorQuery);
      EXPECT_EQ(w.pointers[0].hit, HTCLIENT);
      EXPECT_EQ(w.pointers[0].mouse, WM_MOUSEMOVE);
    }
    EXPECT_EQ(ReachedDefault(WM_SETCURSOR), c.toDefault);
  }
}

TEST_F(MvWindowTest, ClosingCallsWindowClosingOnceAndNothingAfter) {
  Probe w;
  Make(w);
  // Kept aside because the object forgets its handle on closing, and the test still needs the old
  // one to show that messages to it reach nobody.
  HWND h = w.GetWindowHandle();
  w.CloseWindow();
  EXPECT_EQ(w.closings, 1);
  EXPECT_EQ(w.GetWindowHandle(), 0u);
  EXPECT_FALSE(IsWindow(h));
  SendMessage(h, WM_LBUTTONDOWN, 0, 0);
  w.CloseWindow();
  EXPECT_EQ(w.closings, 1);
  EXPECT_TRUE(w.pointers.empty());
  // Without its window the caption and icon calls do nothing rather than reach a freed window.
  w.SetCaption("gone");
  EXPECT_EQ(w.GetCaption(), nullptr);
  w.SetIcon(0, "icon");
}

TEST_F(MvWindowTest, ACloseRequestClosesLikeCloseWindow) {
  for (MvWndType type : {kMvWndChild, kMvWndMDIChild}) {
    Probe w;
    Make(w, type);
    HWND h = w.GetWindowHandle();
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(w.closings, 1);
    EXPECT_EQ(w.GetWindowHandle(), 0u) << "the window it had is gone and forgotten";
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST_F(MvWindowTest, AWindowThatRefusesToCloseStaysOwned) {
  Probe w;
  Make(w);
  w.canClose = 0;
  w.CloseWindow();
  EXPECT_EQ(w.closings, 0);
  ASSERT_NE(w.GetWindowHandle(), 0u);
  // A live handle alone would not prove much; the timer message shows that the window still
  // reaches its object.
  SendMessage(w.GetWindowHandle(), WM_TIMER, 1, 0);
  EXPECT_EQ(w.timers, 1);
}

TEST_F(MvWindowTest, ResizeRemakesAnExistingMemoryDCAtTheNewSize) {
  Probe w;
  Make(w);
  w.sizes.clear();  // hiding the window bars at setup gave the client its whole size
  w.MoveWindow(MvRect(0, 0, 70, 30));
  EXPECT_EQ(w.MemDCExists(), 0) << "none made without one";
  ASSERT_EQ(w.sizes.size(), 1u);
  EXPECT_EQ(w.sizes[0].right, 70);
  EXPECT_EQ(w.sizes[0].bottom, 30);
  w.CreateMemDC();
  // One dimension grows and the other shrinks, so a bitmap kept from the 70 by 30 size would fail
  // on both.
  w.MoveWindow(MvRect(0, 0, 90, 25));
  ASSERT_EQ(w.MemDCExists(), 1);
  BITMAP bm{};
  GetObjectA(GetCurrentObject(w.GetMemDC().GetHDC(), OBJ_BITMAP), sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 90);
  EXPECT_EQ(bm.bmHeight, 25);
}

TEST_F(MvWindowTest, DescriptorDefaultsToSixTenthsOfTheScreen) {
  WindowDescriptor d;
  EXPECT_EQ(d.GetType(), DT_WindowDescriptor);
  d.Init(&app, kMvWndChild);
  EXPECT_EQ(d.x, CW_USEDEFAULT);
  EXPECT_EQ(d.y, CW_USEDEFAULT);
  // On a screen of 1024 by 768, 1024 * 6 / 10 is 614 and 768 * 6 / 10 is 460, with fractions cut
  // off.
  EXPECT_EQ(d.width, 614);
  EXPECT_EQ(d.height, 460);
}

TEST_F(MvWindowTest, StyleModesKeepReplaceOrAdd) {
  // Keep ignores the descriptor's style word, so WS_CLIPSIBLINGS must be absent. Replace loses
  // WS_VISIBLE, which the word does not contain, and add ends up with both sources' bits.
  const struct {
    MvStyleMode mode;
    DWORD expectSet, expectClear;
  } cases[] = {{kStyleKeep, WS_CHILD, WS_CLIPSIBLINGS},
               {kStyleReplace, WS_CLIPSIBLINGS | WS_CHILD, WS_VISIBLE},
               {kStyleAdd, WS_CLIPSIBLINGS | WS_CHILD | WS_VISIBLE, 0}};
  for (const auto& c : cases) {
    Probe w;
    WindowDescriptor d;
    d.Init(0, 0, 10, 10, &app, kMvWndChild);
    // Must follow Init, which resets the style and its mode.
    d.style = WS_CLIPSIBLINGS | WS_CHILD;
    d.styleMode = c.mode;
    w.CreateClassWindow(&d, nullptr);
    EXPECT_EQ(w.GetStyle() & c.expectSet, c.expectSet) << c.mode;
    EXPECT_EQ(w.GetStyle() & c.expectClear, 0u) << c.mode;
    EXPECT_EQ(w.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u) << "set-up hides the scroll bars";
  }
}

TEST_F(MvWindowTest, ClipboardGetsTheClientOrWithShiftTheWholeParent) {
  Probe parent;
  Make(parent, kMvWndChild, 80, 60);
  Probe w(&parent);
  Make(w, kMvWndChild, 30, 20);
  const struct {
    bool shift;
    LONG width, height;
  } cases[] = {{false, 30, 20}, {true, 80, 60}};
  for (const auto& c : cases) {
    platform::SetKeyDown(VK_SHIFT, c.shift);
    w.XfrImageToClipboard();
    HBITMAP bmp = GetClipboardData(CF_BITMAP);
    BITMAP bm{};
    ASSERT_NE(GetObjectA(bmp, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
  }
  // The key state is not part of the fixture, so it is put back by hand.
  platform::SetKeyDown(VK_SHIFT, false);
}

TEST_F(MvWindowTest, ActivationFollowsTheKindOfWindow) {
  Probe plain, mdi;
  Make(plain);
  Make(mdi, kMvWndMDIChild);
  ASSERT_NE(mdi.GetWindowHandle(), 0u);
  EXPECT_EQ(GetParent(mdi.GetWindowHandle()), client.GetHandle());
  SendMessage(plain.GetWindowHandle(), WM_ACTIVATE, 1, 0);
  SendMessage(plain.GetWindowHandle(), WM_ACTIVATE, 0, 0);
  HWND m = mdi.GetWindowHandle();
  // WM_MDIACTIVATE names the window gaining activation in lParam and the one losing it in wParam.
  // The child compares both with its own handle: the first message activates it, the second
  // deactivates it.
  SendMessage(m, WM_MDIACTIVATE, 0, static_cast<LPARAM>(m));
  SendMessage(m, WM_MDIACTIVATE, m, 0);
  EXPECT_EQ(plain.activations, (std::vector<int>{1, 0}));
  EXPECT_EQ(mdi.activations, (std::vector<int>{1, 0}));
}

TEST_F(MvWindowTest, CaptionAndNoFrameworkWindowForwarders) {
  Probe none;
  EXPECT_EQ(none.GetWindowHandle(), 0u);
  none.MoveWindow(MvRect(0, 0, 5, 5));
  EXPECT_EQ(none.MemDCExists(), 0);
  Probe w;
  WindowDescriptor d;
  d.Init(0, 0, 10, 10, &app, kMvWndChild);
  MvName name("Scores", 0);
  w.CreateClassWindow(&d, &name);
  EXPECT_STREQ(w.GetCaption(), "Scores");
  w.SetCaption("Loadings");
  char text[16];
  GetWindowText(w.GetWindowHandle(), text, sizeof text);
  EXPECT_STREQ(text, "Loadings");
  Probe other;
  // The rest of the descriptor is unchanged, so the type alone keeps a window from being made.
  d.windowType = kMvWndNone;
  other.CreateClassWindow(&d, nullptr);
  EXPECT_EQ(other.GetWindowHandle(), 0u);
}

}  // namespace

namespace {

TEST_F(MvWindowTest, ScrollMoveTimerAndIconsReachTheirCalls) {
  Probe w;
  Make(w);
  HWND h = w.GetWindowHandle();
  SendMessage(h, WM_HSCROLL, 3, 0);
  SendMessage(h, WM_VSCROLL, 3, 0);
  EXPECT_EQ(w.scrolls, (std::vector<ULONG>{1, 0}));
  SendMessage(h, WM_TIMER, 7, 0);
  EXPECT_EQ(w.timers, 1);
  EXPECT_EQ(SendMessage(h, WM_QUERYDRAGICON, 0, 0), 0) << "no icon set";
  w.SetIcon(0, "APPICON");
  EXPECT_NE(SendMessage(h, WM_QUERYDRAGICON, 0, 0), 0);
}

TEST_F(MvWindowTest, InstalledAcceleratorTablesGoWithTheirReplacementOrTheWindow) {
  ACCEL entry{0, 'A', 1};
  HACCEL first = CreateAcceleratorTable(&entry, 1);
  HACCEL second = CreateAcceleratorTable(&entry, 1);
  {
    Probe w;
    Make(w);
    w.ReplaceAcceleratorTable(first);
    w.ReplaceAcceleratorTable(second);
    // With no destination, CopyAcceleratorTable returns the number of entries, so 0 means the
    // table no longer exists and 1 means it is still there.
    EXPECT_EQ(CopyAcceleratorTable(first, nullptr, 0), 0) << "replaced and destroyed";
    EXPECT_EQ(CopyAcceleratorTable(second, nullptr, 0), 1);
  }
  EXPECT_EQ(CopyAcceleratorTable(second, nullptr, 0), 0) << "the window took the current one with it";
}

TEST_F(MvWindowTest, AMinimisedMDIChildWithAnIconPaintsTheIconNotThePane) {
  Probe w;
  Make(w, kMvWndMDIChild);
  HWND h = w.GetWindowHandle();
  UpdateWindow(h);
  // Painting first and counting from here leaves the normal-size paint out of the comparison.
  size_t before = w.paints.size();
  ShowWindow(h, SW_SHOWMINIMIZED);
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(w.paints.size(), before + 1) << "minimised without an icon still paints";
  w.SetIcon(0, "APPICON");
  // Without a new invalid area there would be nothing to paint, and the unchanged count would
  // prove nothing.
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(w.paints.size(), before + 1) << "the icon instead";
}

}  // namespace
