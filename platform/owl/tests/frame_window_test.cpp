/*
 * Runs frames and MDI children with real windows and checks the state they leave in handles,
 * menus, messages and pixels. A frame may get its menu bar and decorations before or after its
 * window exists, and both orders must end alike. In the MDI tests the children go through the
 * client, which keeps the active child and the maximised state, while the frame's menu bar shows
 * that state as an extra first item. The menu bars are made by the tests and destroyed by them at
 * the end.
 */
#include "platform/owl/decorated_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/owl/gadget_window.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message.h"
#include "platform/user/non_client.h"
#include "platform/user/window.h"

namespace {

// Reads by position because a system item put first shifts the others, and the tests check exactly
// that shift.
std::string label(HMENU menu, int position) {
  char text[64];
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(FrameTest, TheMenuBarSetBeforeTheWindowIsAttachedWhenItIsMade) {
  TApplication app("app", 0x99);
  EXPECT_EQ(app.GetInstance(), 0x99u);
  EXPECT_STREQ(app.GetName(), "app");
  TDecoratedFrame frame(nullptr, "frame", nullptr, false, &app);
  HMENU bar = CreateMenu();
  // There is no window yet, so the frame itself has to remember the handle; Create then passes it
  // on to the window.
  frame.SetMenu(bar);
  EXPECT_EQ(frame.GetMenu(), bar);
  ASSERT_TRUE(frame.Create());
  EXPECT_EQ(GetMenu(frame.GetHandle()), bar);
  DestroyMenu(bar);
}

TEST(FrameTest, DecorationsAreMadeAndDeletedWithTheFrame) {
  // The test deletes neither bar itself, so an equal count at the end shows that deleting the
  // frame took both bars' windows along.
  size_t before = platform::WindowCount();
  {
    auto* frame = new TDecoratedFrame(nullptr, "frame", nullptr);
    auto* early = new TControlBar(frame);
    // Inserted before Create, this bar gets its window together with the frame; the late one gets
    // its window during Insert, as the frame already has one.
    frame->Insert(*early, TDecoratedFrame::Top);
    ASSERT_TRUE(frame->Create());
    EXPECT_TRUE(IsWindow(early->GetHandle()));
    EXPECT_EQ(GetParent(early->GetHandle()), frame->GetHandle());
    auto* late = new TControlBar(frame);
    frame->Insert(*late, TDecoratedFrame::Bottom);
    EXPECT_TRUE(IsWindow(late->GetHandle()));
    delete frame;
  }
  EXPECT_EQ(platform::WindowCount(), before);
}

// A bar given once the frame and its client exist takes the top of the frame's client area; the
// WM_SIZE it brings lays the client out in what is left.
TEST(FrameTest, AMenuBarGivenLaterLeavesTheClientTheAreaBelowIt) {
  TApplication app("app", 0x99);
  auto* frame = new TDecoratedFrame(nullptr, "frame", nullptr, false, &app);
  frame->Attr.W = 400;
  frame->Attr.H = 300;
  ASSERT_TRUE(frame->Create());
  auto* client = new TMDIClient(frame);
  ASSERT_TRUE(client->Create());
  frame->SetClientWindow(client);
  app.SetMainWindow(frame);
  RECT whole{};
  // Measured before the menu bar exists, to have the full height to compare with.
  GetClientRect(frame->GetHandle(), &whole);
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "File");
  frame->SetMenu(bar);
  const int barHeight = platform::MenuBarHeight(frame->GetHandle());
  // With a height of zero the comparisons below would hold even if nothing had moved.
  ASSERT_GT(barHeight, 0);
  RECT area{}, placed{};
  GetClientRect(frame->GetHandle(), &area);
  EXPECT_EQ(area.bottom, whole.bottom - barHeight);
  // A client rectangle starts at 0,0, so right and bottom are the client window's inner width and
  // height.
  GetClientRect(client->GetHandle(), &placed);
  EXPECT_EQ(placed.right, whole.right);
  EXPECT_EQ(placed.bottom, area.bottom);
  delete client;
  delete frame;
  DestroyMenu(bar);
}

// Gives each test a frame, an MDI client and a bar with two items. An item count of 2 therefore
// means that no child is maximised, and 3 that one is.
class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new TDecoratedFrame(nullptr, "frame", nullptr);
    ASSERT_TRUE(frame->Create());
    client = new TMDIClient(frame);
    ASSERT_TRUE(client->Create());
    frame->SetClientWindow(client);
    bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 1, "File");
    AppendMenu(bar, MF_STRING, 2, "Help");
    frame->SetMenu(bar);
  }
  void TearDown() override {
    delete client;
    delete frame;
    DestroyMenu(bar);
  }
  TDecoratedFrame* frame = nullptr;
  TMDIClient* client = nullptr;
  HMENU bar = 0;
};

TEST_F(MdiTest, AMaximisedChildPutsItsSystemMenuFirstInTheBar) {
  auto* a = new TMDIChild(*client, "a");
  auto* b = new TMDIChild(*client, "b");
  ASSERT_TRUE(a->Create() && b->Create());
  // Making a child does not activate it; that takes a call to Activate.
  EXPECT_EQ(client->GetActiveMDIChild(), nullptr);
  client->Activate(a);
  EXPECT_EQ(client->GetActiveMDIChild(), a);
  EXPECT_EQ(GetMenuItemCount(bar), 2);

  client->Maximize(a);
  EXPECT_TRUE(IsZoomed(a->GetHandle()));
  // The system item sits at position 0, which moves File to 1 and Help to 2.
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_NE(GetSubMenu(bar, 0), 0u);
  EXPECT_EQ(label(bar, 1), "File");
  EXPECT_EQ(GetMenuItemID(bar, 2), 2u);

  // The next active child takes the maximised state over; the bar keeps one system item.
  client->Activate(b);
  EXPECT_FALSE(IsZoomed(a->GetHandle()));
  EXPECT_TRUE(IsZoomed(b->GetHandle()));
  EXPECT_EQ(GetMenuItemCount(bar), 3);

  client->Restore(b);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(label(bar, 0), "File");

  client->Maximize(b);
  // The other child is still open at this point, but it is not activated in place of the deleted
  // one.
  delete b;  // a maximised child that goes away takes its system item with it
  EXPECT_EQ(client->GetActiveMDIChild(), nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  delete a;
}

// A child that notes each WM_MDIACTIVATE it receives: (deactivated, activated).
class RecordingChild : public TMDIChild {
 public:
  using TMDIChild::TMDIChild;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message is noted first and then still handed to the base class, so that recording does
    // not change how the child handles it.
    if (message == WM_MDIACTIVATE) seen.push_back({static_cast<HWND>(wParam), static_cast<HWND>(lParam)});
    return TMDIChild::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<HWND, HWND>> seen;
};

TEST_F(MdiTest, ActivationTellsTheChildLosingItAndTheChildGainingIt) {
  auto* a = new RecordingChild(*client, "a");
  auto* b = new RecordingChild(*client, "b");
  ASSERT_TRUE(a->Create() && b->Create());
  const HWND ha = a->GetHandle(), hb = b->GetHandle();
  using Seen = std::vector<std::pair<HWND, HWND>>;
  client->Activate(a);
  // No child was active before, so the handle of the one losing activation is 0.
  EXPECT_EQ(a->seen, (Seen{{0, ha}}));
  client->Activate(a);  // already active: no message
  EXPECT_EQ(a->seen.size(), 1u);
  client->Activate(b);
  // Both children receive the same pair: a reads (ha, hb) as its loss and b reads it as its gain.
  EXPECT_EQ(a->seen, (Seen{{0, ha}, {ha, hb}}));
  EXPECT_EQ(b->seen, (Seen{{ha, hb}}));

  // A mouse activation, as a press posts it, activates the child in its client.
  PostMessage(ha, WM_MOUSEACTIVATE, static_cast<WPARAM>(frame->GetHandle()), 0);
  // A window of 0 takes messages for any window of the thread, so the posted activation is found
  // whatever else is queued.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(client->GetActiveMDIChild(), a);
  EXPECT_EQ(b->seen, (Seen{{ha, hb}, {hb, ha}}));
  EXPECT_EQ(a->seen.back(), (std::pair<HWND, HWND>{hb, ha}));
  delete b;
  delete a;
}

// The caption's colour at a point of its band (the frame is 4 pixels, the caption 18 rows).
COLORREF captionColour(HWND hwnd) {
  // A window DC counts from the window's outer corner, so the point (5, 21) is one pixel inside
  // the frame and on the last of the caption's 18 rows.
  HDC dc = GetWindowDC(hwnd);
  COLORREF c = GetPixel(dc, 4 + 1, 4 + 17);
  ReleaseDC(hwnd, dc);
  return c;
}

TEST_F(MdiTest, TheActiveChildsCaptionIsLitAndItsMaximiseButtonGoesThroughTheClient) {
  auto* a = new TMDIChild(*client, "a");
  auto* b = new TMDIChild(*client, "b");
  ASSERT_TRUE(a->Create() && b->Create());
  const HWND ha = a->GetHandle(), hb = b->GetHandle();
  client->Activate(a);
  // A COLORREF keeps blue in its high byte: 0x800000 is dark blue for the active caption, 0x808080
  // grey for the inactive one.
  EXPECT_EQ(captionColour(ha), 0x800000u);
  EXPECT_EQ(captionColour(hb), 0x808080u);
  client->Activate(b);
  EXPECT_EQ(captionColour(ha), 0x808080u);
  EXPECT_EQ(captionColour(hb), 0x800000u);

  // The button's press and release at the screen point maximise the child the client's way, with
  // the system menu first in the bar; pressed again it restores.
  MoveWindow(frame->GetHandle(), 0, 0, 800, 600, TRUE);
  MoveWindow(client->GetHandle(), 0, 0, 800, 560, TRUE);
  RECT button, whole;
  // The part's rectangle counts from the child's window corner, so the window's screen position is
  // added to get a point to click.
  ASSERT_TRUE(platform::CaptionPartRect(hb, HTMAXBUTTON, &button));
  GetWindowRect(hb, &whole);
  POINT at{whole.left + (button.left + button.right) / 2, whole.top + (button.top + button.bottom) / 2};
  // The point is copied into the lambda, so the second click lands on the same screen position
  // although the child has been maximised in between.
  auto click = [at] {
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Release);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  };
  // If another window lay over the point, the clicks would go there and the checks below would say
  // nothing about b.
  ASSERT_EQ(WindowFromPoint(at), hb);
  click();
  EXPECT_TRUE(IsZoomed(hb));
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  click();
  EXPECT_FALSE(IsZoomed(hb));
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  delete b;
  delete a;
}

}  // namespace
