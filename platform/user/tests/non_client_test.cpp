/*
 * Checks the non-client part of a window: how wide the frame, caption and scroll bar strips are,
 * how screen and client points map across them, what is drawn there and what presses there do. The
 * fixture puts a child window inside a top level, and both use childProc, which records a few
 * input messages and then lets DefWindowProc act on them. Mouse input is injected at screen points
 * and then drained from the queue, while colours are read back through a window DC, whose origin
 * is the window's own corner. Expected positions are built from kFrame and kCaption, which the
 * first test compares with the system metrics.
 */
#include "platform/user/non_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/menu_loop.h"
#include "platform/user/sys_color.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"

namespace {

// A COLORREF holds blue in the high byte and red in the low one, so 0x800000 is a dark blue and
// 0x0000FF is red.
constexpr COLORREF kActive = 0x800000, kInactive = 0x808080, kWhite = 0xFFFFFF, kFace = 0xC0C0C0, kBlack = 0,
                   kShadow = 0x808080, kRed = 0x0000FF;
constexpr int kFrame = 4, kCaption = 18;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
bool paintEverywhere = false;

// Recording does not swallow a message: it still reaches DefWindowProc, which the caption tests
// need to turn a press on a button into WM_SYSCOMMAND and carry it out.
LRESULT childProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN || message == WM_SYSCOMMAND ||
      message == WM_MOUSEACTIVATE)
    seen.push_back(Seen{hwnd, message, wParam, lParam});
  if (message == WM_PAINT && paintEverywhere) {  // a client that paints far past its edges
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The paint DC has to clip this to the client area; unclipped, it would cover the whole frame
    // and caption of a 200 x 150 child.
    RECT all{-100, -100, 1000, 1000};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Measured in a memory DC with the system font, so no window is needed. The old font goes back in
// before the DC is deleted.
int textWidth(const std::string& text) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  return s.cx;
}

// Pixels of the whole window, its frame and caption included.
COLORREF pixel(HWND hwnd, int x, int y) {
  HDC dc = GetWindowDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

// The rectangle is in whole-window coordinates with right and bottom excluded, as in area(). A
// count equal to area(r) therefore means that the rectangle holds nothing but that colour.
int countColour(HWND hwnd, RECT r, COLORREF colour) {
  HDC dc = GetWindowDC(hwnd);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
  ReleaseDC(hwnd, dc);
  return n;
}

int area(RECT r) { return (r.right - r.left) * (r.bottom - r.top); }

// A top level at (50, 40) holding a 200 x 150 child at (20, 10) of its client area, so the child's
// window starts at (70, 50) on the screen and its client area at (74, 72).
class NonClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, childProc, 0, 0, 0, "NonClientTestWindow"};
    RegisterClass(&wc);
    seen.clear();
    paintEverywhere = false;
    top = CreateWindowEx(0, "NonClientTestWindow", "top", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 50, 40, 400, 300, 0, 0, 0,
                         nullptr);
  }
  void TearDown() override { DestroyWindow(top); }
  // The parent is top whatever the style says, so a style without WS_CHILD still gives a window
  // inside a parent.
  HWND child(DWORD style, const char* title = "Chart 1") {
    return CreateWindowEx(0, "NonClientTestWindow", title, style, 20, 10, 200, 150, top, 0, 0, nullptr);
  }
  // Ends only when the queue is empty, paints included, so a window procedure used here must
  // validate its window on WM_PAINT or the loop would not stop.
  static void drain() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Both events are injected before anything is dispatched, so code that follows the button from
  // the press onwards finds the release already waiting.
  static void click(POINT p) {
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Release);
    drain();
  }
  // The centre of a caption part on the screen.
  static POINT screenCentre(HWND hwnd, int part) {
    // The part's rectangle is relative to the window's corner, so the window's screen position is
    // added. The close button of a 200 x 150 child spans 178 to 194 across and 6 to 20 down; its
    // centre (186, 13) becomes (256, 63) for a window at (70, 50).
    RECT r{0, 0, 0, 0}, whole;
    platform::CaptionPartRect(hwnd, part, &r);
    GetWindowRect(hwnd, &whole);
    return POINT{whole.left + (r.left + r.right) / 2, whole.top + (r.top + r.bottom) / 2};
  }
  HWND top = 0;
};

TEST_F(NonClientTest, AChildsFrameCaptionAndBarsTakeTheirStripsAndATopLevelKeepsNone) {
  struct Case {
    DWORD style;
    bool inParent;
    int left, top, right, bottom;  // the strips round the client area
  } cases[] = {
      {kChildStyle, true, kFrame, kFrame + kCaption, kFrame, kFrame},
      {WS_VISIBLE | WS_OVERLAPPEDWINDOW, true, kFrame, kFrame + kCaption, kFrame, kFrame},  // a parent, no WS_CHILD
      {WS_CHILD | WS_CAPTION, true, 1, 1 + kCaption, 1, 1},
      {WS_CHILD | WS_THICKFRAME, true, kFrame, kFrame, kFrame, kFrame},
      {WS_CHILD | WS_BORDER, true, 1, 1, 1, 1},
      {WS_CHILD | WS_BORDER | WS_VSCROLL, true, 1, 1, 1 + 16, 1},  // the bar inside the border
      {kChildStyle | WS_VSCROLL | WS_HSCROLL, true, kFrame, kFrame + kCaption, kFrame + 16, kFrame + 16},
      {WS_OVERLAPPEDWINDOW, false, 0, 0, 0, 0},
  };
  // Whatever the style, the outer rectangle must stay 200 x 150 at (70, 50) and only the client
  // area shrinks. For kChildStyle that leaves 200 - 4 - 4 = 192 by 150 - 22 - 4 = 124, with its
  // origin at (74, 72).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // The window without a parent is created at screen point (70, 50), where child() also ends up,
    // so one set of checks serves both.
    HWND w = c.inParent ? child(c.style) : CreateWindowEx(0, "NonClientTestWindow", "", c.style, 70, 50, 200, 150, 0,
                                                         0, 0, nullptr);
    RECT client, whole;
    ASSERT_TRUE(GetClientRect(w, &client));
    GetWindowRect(w, &whole);
    EXPECT_EQ(whole.left, 70);
    EXPECT_EQ(whole.top, 50);
    EXPECT_EQ(whole.right, 270);
    EXPECT_EQ(whole.bottom, 200);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.right, 200 - c.left - c.right);
    EXPECT_EQ(client.bottom, 150 - c.top - c.bottom);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, 70 + c.left);
    EXPECT_EQ(origin.y, 50 + c.top);
    POINT back = origin;
    ScreenToClient(w, &back);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    DestroyWindow(w);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), kCaption);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), kFrame);
  EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), kFrame);
  EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSIZE), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYSIZE), 14);
}

TEST_F(NonClientTest, ChildrenAndPointsFollowTheClientAreaAndAClickArrivesInClientCoordinates) {
  HWND w = child(kChildStyle);
  HWND inner = CreateWindowEx(0, "NonClientTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 0, 0, nullptr);
  RECT r;
  GetWindowRect(inner, &r);
  EXPECT_EQ(r.left, 74);
  EXPECT_EQ(r.top, 72);
  // The inner window covers 74 to 83 across and 72 to 81 down on the screen. The caption has rows
  // 54 to 71 and the left frame columns 70 to 73.
  EXPECT_EQ(WindowFromPoint(POINT{75, 73}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{100, 55}), w) << "the caption is the window's";
  EXPECT_EQ(WindowFromPoint(POINT{71, 150}), w) << "so is the frame";

  seen.clear();
  // Client point (30, 40) is clear of the 10 x 10 inner window, so the press goes to w.
  click(POINT{74 + 30, 72 + 40});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(seen.back().lParam)), 30);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(seen.back().lParam)), 40);

  // A press on the caption or the frame is the window's non-client input, at the screen point.
  struct Hit {
    POINT at;
    // The right frame covers columns 266 to 269 and the bottom frame rows 196 to 199, so 268 and
    // 198 fall inside them.
    int code;
  } hits[] = {{{100, 55}, HTCAPTION}, {{71, 150}, HTBORDER}, {{268, 150}, HTBORDER}, {{100, 198}, HTBORDER}};
  for (const Hit& h : hits) {
    seen.clear();
    click(h.at);
    // Only w's messages are compared, since the top level shares this procedure and may record
    // messages of its own.
    std::vector<UINT> messages;
    for (const Seen& s : seen)
      if (s.hwnd == w) messages.push_back(s.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN})) << h.at.x << "," << h.at.y;
    EXPECT_EQ(seen.back().wParam, static_cast<WPARAM>(h.code));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(seen.back().lParam)), h.at.x);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(seen.back().lParam)), h.at.y);
  }
  DestroyWindow(w);
}

TEST_F(NonClientTest, TheCaptionTakesTheActiveColoursAndRepaintsWithItsText) {
  HWND w = child(kChildStyle);
  RECT minimise, maximise, close;
  ASSERT_TRUE(platform::CaptionPartRect(w, HTMINBUTTON, &minimise));
  ASSERT_TRUE(platform::CaptionPartRect(w, HTMAXBUTTON, &maximise));
  ASSERT_TRUE(platform::CaptionPartRect(w, HTCLOSE, &close));
  // 16 x 14 buttons, two pixels in from the band's right and centred on it, close set apart.
  EXPECT_EQ(close.right, 200 - kFrame - 2);
  EXPECT_EQ(close.top, kFrame + 2);
  EXPECT_EQ(close.right - close.left, 16);
  EXPECT_EQ(close.bottom - close.top, 14);
  EXPECT_EQ(maximise.right, close.left - 2);
  EXPECT_EQ(minimise.right, maximise.left);

  // The title is drawn from 4 pixels inside the frame; the plain band starts one pixel past its
  // end, so no glyph can reach into the exact count.
  int textEnd = kFrame + 4 + textWidth("Chart 1");
  RECT plain{textEnd + 1, kFrame, minimise.left, kFrame + kCaption};  // the band past the text
  RECT text{kFrame + 4, kFrame, textEnd, kFrame + kCaption};
  EXPECT_EQ(countColour(w, plain, kInactive), area(plain)) << "a child starts inactive";
  // Glyph shapes are left open, so text is only checked for some pixels of its colour and none of
  // the other, while the plain band must match in full.
  EXPECT_GT(countColour(w, text, kFace), 0) << "inactive text";
  EXPECT_EQ(countColour(w, text, kWhite), 0);

  SendMessage(w, WM_NCACTIVATE, TRUE, 0);
  EXPECT_TRUE(platform::CaptionIsActive(w));
  EXPECT_EQ(countColour(w, plain, kActive), area(plain));
  EXPECT_GT(countColour(w, text, kWhite), 0) << "active text";
  // Row 22 is the first one below the caption, and 196 is where the right frame begins.
  EXPECT_EQ(countColour(w, RECT{kFrame, kFrame + kCaption, 196, kFrame + kCaption + 1}, kActive), 0)
      << "the caption's 18 rows and no more";
  RECT button = close;
  // Taking 2 pixels off each side keeps the button's own edge out of the count, so black can only
  // come from the glyph.
  EXPECT_GT(countColour(w, RECT{button.left + 2, button.top + 2, button.right - 2, button.bottom - 2}, kBlack), 0)
      << "the close glyph";

  // A longer title reaches into the band that was plain.
  SetWindowText(w, "Chart 1 with a much longer title");
  // Nothing was invalidated by hand, so SetWindowText itself has to repaint the caption.
  EXPECT_GT(countColour(w, plain, kWhite), 0);
  SendMessage(w, WM_NCACTIVATE, FALSE, 0);
  // One pixel in the band's top row is enough here, because the longer title now runs through the
  // rest of the rectangle.
  EXPECT_EQ(countColour(w, RECT{plain.left, kFrame, plain.left + 1, kFrame + 1}, kInactive), 1);
  DestroyWindow(w);
}

TEST_F(NonClientTest, TheSizingFrameIsARaisedEdgeAndABorderIsOneBlackLine) {
  // Going inwards, the left and top sides are face, white, face, face, and the right and bottom
  // sides start with black and shadow. Row 146 is the innermost row of the bottom frame.
  HWND w = child(kChildStyle);
  struct Px {
    int x, y;
    COLORREF colour;
  } framed[] = {{0, 60, kFace},  {1, 60, kWhite},   {2, 60, kFace},   {3, 60, kFace},  {199, 60, kBlack},
                {198, 60, kShadow}, {197, 60, kFace}, {100, 0, kFace}, {100, 1, kWhite}, {100, 3, kFace},
                {100, 149, kBlack}, {100, 148, kShadow}, {100, 146, kFace}};
  for (const Px& p : framed) EXPECT_EQ(pixel(w, p.x, p.y), p.colour) << p.x << "," << p.y;

  // A client painting far past its edges leaves the frame and the caption as they were.
  paintEverywhere = true;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  for (const Px& p : framed) EXPECT_EQ(pixel(w, p.x, p.y), p.colour) << p.x << "," << p.y;
  // The first and last client pixels, (4, 22) and (195, 145), are red: the paint did take place
  // and was cut exactly at the client's edges.
  EXPECT_EQ(pixel(w, kFrame, kFrame + kCaption), kRed);
  EXPECT_EQ(pixel(w, 200 - kFrame - 1, 150 - kFrame - 1), kRed);
  EXPECT_EQ(pixel(w, kFrame + 1, kFrame + 1), kInactive);
  DestroyWindow(w);

  // Without WS_THICKFRAME both styles draw a one-pixel line. Row 1 is then the caption's first row
  // for WS_CAPTION and the client's first row for WS_BORDER.
  for (DWORD style : {WS_CAPTION, WS_BORDER}) {
    paintEverywhere = true;
    HWND lined = child(WS_CHILD | WS_VISIBLE | style);
    InvalidateRect(lined, nullptr, FALSE);
    UpdateWindow(lined);
    for (Px p : {Px{0, 60, kBlack}, Px{199, 60, kBlack}, Px{100, 149, kBlack}, Px{100, 0, kBlack}})
      EXPECT_EQ(pixel(lined, p.x, p.y), p.colour) << style << " at " << p.x << "," << p.y;
    EXPECT_EQ(pixel(lined, 100, 1), style == WS_CAPTION ? kInactive : kRed) << "the caption or the client under the line";
    RECT none;
    EXPECT_FALSE(platform::CaptionPartRect(lined, HTCLOSE, &none)) << "no buttons without a system menu";
    DestroyWindow(lined);
  }
}

TEST_F(NonClientTest, CaptionButtonsSendTheirSystemCommandsAsTheyAreLetGo) {
  HWND w = child(kChildStyle);
  auto commands = [] {
    std::vector<WPARAM> out;
    for (const Seen& s : seen)
      if (s.message == WM_SYSCOMMAND) out.push_back(s.wParam);
    return out;
  };
  seen.clear();
  // The centre is worked out anew for every click, because the buttons move when the window is
  // maximised or restored. The maximise button sends SC_RESTORE while the window is zoomed.
  click(screenCentre(w, HTMAXBUTTON));
  EXPECT_TRUE(IsZoomed(w));
  click(screenCentre(w, HTMAXBUTTON));
  EXPECT_FALSE(IsZoomed(w));
  click(screenCentre(w, HTMINBUTTON));
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(commands(), (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE}));
  // Two clicks on the caption itself maximise; two more restore.
  seen.clear();
  // Exactly two commands must result from the four clicks, so the third click has to start a new
  // pair and not count as a double click with the second.
  for (int twice = 0; twice < 2; ++twice) {
    click(screenCentre(w, HTCAPTION));
    click(screenCentre(w, HTCAPTION));
    EXPECT_EQ(IsZoomed(w) != FALSE, twice == 0);
  }
  EXPECT_EQ(commands(), (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE}));

  // Let go elsewhere, the press does nothing; let go over it, close ends the window.
  seen.clear();
  platform::InjectMouse(screenCentre(w, HTCLOSE), MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(screenCentre(w, HTCAPTION), MK_LBUTTON, platform::MouseKind::Release);
  drain();
  EXPECT_TRUE(commands().empty());
  // The close command destroys the window, so this test has no DestroyWindow of its own.
  click(screenCentre(w, HTCLOSE));
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
